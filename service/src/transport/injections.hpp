// Faults injected by the test controls: per path (and optionally method) a
// delay, an HTTP status with a body, or an envelope code with a message.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "transport/api_error.hpp"

namespace sevaro {

struct Injection {
  std::string path;
  std::optional<std::string> method;  // none: every method except OPTIONS
  std::chrono::milliseconds delay{0};
  std::optional<int> status;
  std::optional<nlohmann::json> body;  // a string is sent as text, anything else as JSON
  std::optional<int> code;
  std::string messageMember = "message";  // "message" or "msg"
  std::string message;
  std::optional<int> times;  // none: forever

  // True when it replaces the real answer; false for a delay alone.
  bool answers() const { return status || code; }
};

// Reads the body of POST /__test/inject.
Result<Injection> parseInjection(const nlohmann::json& body);

class Injections {
 public:
  // Replaces an earlier injection for the same path and method.
  void add(Injection injection);
  void clear();
  // The injection that applies to this request, counting one use of it.
  std::optional<Injection> take(const std::string& method, const std::string& path);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Injection> byPathAndMethod_;  // "" = any method
};

}  // namespace sevaro
