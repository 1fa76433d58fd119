/*
 * Checks a JSON argument object against an ArgRule. Each spec is looked up by name: absence is
 * allowed unless the spec is Required, and null is allowed only for OptionalOrNull; any other
 * value must have the spec's type. The first failure returns a message prefixed with the operation
 * name. Arguments that the rule does not list are not checked.
 */
#include "bridge/arguments.h"

namespace sevaro::bridge {

namespace {

// The wording used in error messages; Any reads as "a value".
std::string_view typeName(ArgType type) {
  switch (type) {
    case ArgType::String:
      return "a string";
    case ArgType::Number:
      return "a number";
    case ArgType::Integer:
      return "an integer";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::Any:
      break;
  }
  return "a value";
}

bool hasType(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::String:
      return value.is_string();
    case ArgType::Number:
      return value.is_number();
    case ArgType::Integer:
      // Only JSON integers pass, so 2.0 stored as a floating-point number fails.
      return value.is_number_integer();
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::Any:
      break;
  }
  // Any accepts every value, including null.
  return true;
}

}  // namespace

std::expected<void, std::string> checkArguments(std::string_view operation, const ArgRule& rule,
                                                const Json& args) {
  const std::string name(operation);
  if (!args.is_object()) return std::unexpected(name + ": arguments must be a JSON object");
  for (const auto& spec : rule) {
    const auto it = args.find(spec.name);
    if (it == args.end()) {
      if (spec.need == Need::Required) {
        return std::unexpected(name + ": missing required argument " + std::string(spec.name));
      }
      continue;
    }
    // For any other Need, null reaches the type check and fails unless the type is Any.
    if (it->is_null() && spec.need == Need::OptionalOrNull) continue;
    if (!hasType(*it, spec.type)) {
      return std::unexpected(name + ": argument " + std::string(spec.name) + " must be " +
                             std::string(typeName(spec.type)) + ", got " + it->type_name());
    }
  }
  // An empty expected means every spec passed.
  return {};
}

}  // namespace sevaro::bridge
