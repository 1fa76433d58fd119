#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/json.h"

namespace sevaro::bridge {

enum class ArgType { String, Number, Integer, Boolean, Any };

enum class Need {
  Required,
  Optional,        // may be absent
  OptionalOrNull,  // may be absent or JSON null
};

// One named argument of an operation.
struct ArgSpec {
  std::string_view name;
  ArgType type;
  Need need = Need::Required;
};

// The arguments an operation takes; others in a call are ignored.
using ArgRule = std::vector<ArgSpec>;

// Checks the arguments of one call of `operation`; the error names the
// operation and the argument.
std::expected<void, std::string> checkArguments(std::string_view operation, const ArgRule& rule,
                                                const Json& args);

}  // namespace sevaro::bridge
