// Issues captchas and checks answers. Each captcha is good for one answer
// within five minutes; pending captchas live in memory only.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sevaro::captcha {

inline constexpr std::chrono::minutes kCaptchaLifetime{5};
inline constexpr std::size_t kCodeLength = 4;
// Characters a person cannot confuse with each other (no 0/O, 1/I/L).
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

struct Issued {
  std::string id;
  std::string imageDataUrl;  // data:image/png;base64,...
};

enum class Verdict { Accepted, Wrong, Expired, Unknown };

class Issuer {
 public:
  // With a fixed code every captcha has that answer (test runs only).
  explicit Issuer(std::optional<std::string> fixedCode);

  Issued issue();
  // Checks and uses up the captcha, whatever the answer. Letters match in any case.
  Verdict consume(const std::string& id, std::string_view answer);

 private:
  struct Pending {
    std::string code;
    std::chrono::steady_clock::time_point expiresAt;
  };
  void forgetExpired(std::chrono::steady_clock::time_point now);

  std::optional<std::string> fixedCode_;
  std::mutex mutex_;
  std::unordered_map<std::string, Pending> pending_;
};

}  // namespace sevaro::captcha
