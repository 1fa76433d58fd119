// Typed reading of request bodies and query parameters. Every problem comes
// back as a 400 ApiError that names the member, never as an exception.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/api_error.hpp"
#include "transport/http_message.hpp"

namespace sevaro::input {

using nlohmann::json;

// The body as a JSON object.
Result<json> parseObject(std::string_view body);

// Ids are positive integers, sent as JSON numbers or as numeric strings.
Result<std::int64_t> requiredId(const json& object, const char* field);
// One id or a non-empty array of ids; duplicates are dropped, order is kept.
Result<std::vector<std::int64_t>> requiredIdList(const json& object, const char* field);

// A member that is absent or null counts as missing.
Result<std::string> requiredString(const json& object, const char* field);
Result<std::optional<std::string>> optionalString(const json& object, const char* field);
Result<std::int64_t> requiredInteger(const json& object, const char* field);
Result<std::optional<std::int64_t>> optionalInteger(const json& object, const char* field);
Result<std::optional<bool>> optionalBool(const json& object, const char* field);

// Query parameters; an empty value counts as absent.
Result<std::int64_t> requiredQueryId(const Request& request, const char* name);
Result<std::optional<std::int64_t>> optionalQueryId(const Request& request, const char* name);
// A date key of a real calendar date.
Result<std::string> requiredQueryDate(const Request& request, const char* name);

// The path segment captured by a route's pattern, as an id.
Result<std::int64_t> pathId(std::string_view segment, const char* name);

}  // namespace sevaro::input
