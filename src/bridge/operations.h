#pragma once

#include <span>
#include <string_view>

namespace sevaro::bridge {

enum class ArgType { String, Number, Integer, Boolean, Any };

struct ArgSpec {
  std::string_view name;
  ArgType type;
  bool required;
  bool nullable;  // JSON null accepted in place of the value
};

struct OperationSpec {
  std::string_view name;
  bool allowed;  // in the permission set of the page (the host's own commands always are)
  std::span<const ArgSpec> args;
};

// Every operation the host knows: its own commands, the platform's operations the
// page may call, and platform operations that are refused.
std::span<const OperationSpec> operationTable();

const OperationSpec* findOperation(std::string_view name);

}  // namespace sevaro::bridge
