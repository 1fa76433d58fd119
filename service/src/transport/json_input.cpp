/*
 * Reads request input (JSON members, query parameters and path segments) into typed values,
 * turning each failure into a 400 ApiError that names the field. A JSON null member and an empty
 * query value both count as absent, so optional readers give none and required ones report the
 * field as missing. IDs follow one rule throughout: a positive integer that fits in int64, sent
 * either as a number or as decimal text.
 */
#include "transport/json_input.hpp"

#include <algorithm>
#include <charconv>

#include "domain/clock.hpp"

namespace sevaro::input {
namespace {

std::string quoted(const char* field) { return std::string("“") + field + "”"; }

ApiError missing(const char* field) { return badRequest("缺少参数" + quoted(field), field); }

ApiError wrongType(const char* field, const char* expected) {
  return badRequest("参数" + quoted(field) + "应为" + expected, field);
}

ApiError badId(const char* field) {
  return badRequest("参数" + quoted(field) + "应为正整数 ID", field);
}

// from_chars must use the whole text and the value must fit in int64: "12" gives 12, while "12a",
// "", "0", "-3", "+5" and a 20-digit number give none.
std::optional<std::int64_t> idFromText(std::string_view text) {
  std::int64_t value = 0;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const auto [next, status] = std::from_chars(begin, end, value);
  if (text.empty() || status != std::errc() || next != end || text.front() == '-' || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// Zero, negatives and unsigned numbers above INT64_MAX are refused. A string goes through the text
// rule, so "7" and 7 both give 7, while 7.5, true or an array give none.
std::optional<std::int64_t> idFromJson(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number == 0 || number > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    return number > 0 ? std::optional(number) : std::nullopt;
  }
  if (value.is_string()) return idFromText(value.get_ref<const std::string&>());
  return std::nullopt;
}

// The pointer points into object and is valid only while object is.
const json* member(const json& object, const char* field) {
  const auto found = object.find(field);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

std::optional<std::string> queryValue(const Request& request, const char* name) {
  if (!request.hasParam(name)) return std::nullopt;
  std::string value = request.param(name);
  // "?id=" counts as not sent, so the required readers report the name as missing.
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

Result<json> parseObject(std::string_view body) {
  // Parsing never throws: invalid JSON comes back discarded, and valid JSON other than an object,
  // such as an array, is refused next.
  json parsed = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return std::unexpected(badRequest("请求体不是有效的 JSON"));
  if (!parsed.is_object()) return std::unexpected(badRequest("请求体应为 JSON 对象"));
  return parsed;
}

Result<std::int64_t> requiredId(const json& object, const char* field) {
  const json* value = member(object, field);
  if (!value) return std::unexpected(missing(field));
  const auto id = idFromJson(*value);
  if (!id) return std::unexpected(badId(field));
  return *id;
}

Result<std::vector<std::int64_t>> requiredIdList(const json& object, const char* field) {
  const json* value = member(object, field);
  if (!value) return std::unexpected(missing(field));
  std::vector<std::int64_t> ids;
  // Adds one ID and skips repeats, keeping first-seen order: [3, 1, 3] gives [3, 1]. Returns false
  // when the item is not a valid ID.
  const auto add = [&](const json& item) -> bool {
    const auto id = idFromJson(item);
    if (!id) return false;
    if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    return true;
  };
  if (value->is_array()) {
    // An empty array is reported as missing; a lone value outside an array is read as a list of
    // one.
    if (value->empty()) return std::unexpected(missing(field));
    for (const auto& item : *value) {
      if (!add(item)) return std::unexpected(badId(field));
    }
  } else if (!add(*value)) {
    return std::unexpected(badId(field));
  }
  return ids;
}

Result<std::string> requiredString(const json& object, const char* field) {
  const json* value = member(object, field);
  if (!value) return std::unexpected(missing(field));
  if (!value->is_string()) return std::unexpected(wrongType(field, "字符串"));
  return value->get<std::string>();
}

Result<std::optional<std::string>> optionalString(const json& object, const char* field) {
  const json* value = member(object, field);
  if (!value) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(wrongType(field, "字符串"));
  return std::optional(value->get<std::string>());
}

Result<std::int64_t> requiredInteger(const json& object, const char* field) {
  const json* value = member(object, field);
  if (!value) return std::unexpected(missing(field));
  // Floats and strings are refused. The integer test also accepts unsigned values, so those above
  // INT64_MAX are refused next instead of being read as a wrapped negative.
  if (!value->is_number_integer()) return std::unexpected(wrongType(field, "整数"));
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX) {
    return std::unexpected(wrongType(field, "整数"));
  }
  return value->get<std::int64_t>();
}

Result<std::optional<std::int64_t>> optionalInteger(const json& object, const char* field) {
  if (!member(object, field)) return std::optional<std::int64_t>();
  auto value = requiredInteger(object, field);
  if (!value) return std::unexpected(value.error());
  return std::optional(*value);
}

Result<std::optional<bool>> optionalBool(const json& object, const char* field) {
  const json* value = member(object, field);
  if (!value) return std::optional<bool>();
  if (!value->is_boolean()) return std::unexpected(wrongType(field, "布尔值"));
  return std::optional(value->get<bool>());
}

Result<std::int64_t> requiredQueryId(const Request& request, const char* name) {
  const auto text = queryValue(request, name);
  if (!text) return std::unexpected(missing(name));
  const auto id = idFromText(*text);
  if (!id) return std::unexpected(badId(name));
  return *id;
}

Result<std::optional<std::int64_t>> optionalQueryId(const Request& request,
                                                    const char* name) {
  // A parameter that is present but empty gives none, while a non-empty value that is not a valid
  // ID is an error.
  if (!queryValue(request, name)) return std::optional<std::int64_t>();
  auto id = requiredQueryId(request, name);
  if (!id) return std::unexpected(id.error());
  return std::optional(*id);
}

Result<std::string> requiredQueryDate(const Request& request, const char* name) {
  auto text = queryValue(request, name);
  if (!text) return std::unexpected(missing(name));
  // The text is only checked by clock::parseDateKey and is returned as sent.
  if (!clock::parseDateKey(*text)) {
    return std::unexpected(badRequest("参数" + quoted(name) + "应为 YYYY-MM-DD 格式的日期", name));
  }
  return std::move(*text);
}

// Follows the same text rule as query IDs, and leading zeros pass: "042" gives 42, while "4x" is
// an error.
Result<std::int64_t> pathId(std::string_view segment, const char* name) {
  const auto id = idFromText(segment);
  if (!id) return std::unexpected(badId(name));
  return *id;
}

}  // namespace sevaro::input
