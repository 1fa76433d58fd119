/*
 * Keeps pending captchas in a mutex-guarded map from random id to code and expiry. Issue draws and
 * encodes the picture outside the lock, then prunes expired entries and stores the new one.
 * Consume removes the entry under the lock before judging it, so each id answers once.
 */
#include "sign_in/captcha_issuer.hpp"

#include <cctype>

#include "sign_in/captcha_image.hpp"
#include "sign_in/crypto.hpp"

namespace sevaro::captcha {
namespace {

constexpr std::size_t kCaptchaIdBytes = 16;
// Bounds memory when a client keeps asking for captchas without answering.
constexpr std::size_t kMaxPendingCaptchas = 10000;

std::string randomCode() {
  std::string code;
  for (std::size_t i = 0; i < kCodeLength; ++i) {
    // Four characters from the 31-character alphabet give 31^4 = 923521 possible codes.
    code += kCodeAlphabet[crypto::randomBelow(static_cast<std::uint32_t>(kCodeAlphabet.size()))];
  }
  return code;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

Issuer::Issuer(std::optional<std::string> fixedCode) : fixedCode_(std::move(fixedCode)) {}

Issued Issuer::issue() {
  const std::string code = fixedCode_ ? *fixedCode_ : randomCode();
  const auto png = png::encode(draw(code));
  Issued issued{crypto::randomHex(kCaptchaIdBytes), "data:image/png;base64," + crypto::base64(png)};

  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  forgetExpired(now);
  // erase(begin()) drops whichever entry the unordered map iterates first, which is not
  // necessarily the oldest.
  if (pending_.size() >= kMaxPendingCaptchas) pending_.erase(pending_.begin());
  pending_.emplace(issued.id, Pending{code, now + kCaptchaLifetime});
  return issued;
}

Verdict Issuer::consume(const std::string& id, std::string_view answer) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(id);
    if (found == pending_.end()) return Verdict::Unknown;
    pending = std::move(found->second);
    pending_.erase(found);
  }
  // Checked after removal and outside the lock. An entry already pruned by a later issue reports
  // Unknown rather than Expired.
  if (std::chrono::steady_clock::now() >= pending.expiresAt) return Verdict::Expired;
  return sameIgnoringCase(pending.code, answer) ? Verdict::Accepted : Verdict::Wrong;
}

void Issuer::forgetExpired(std::chrono::steady_clock::time_point now) {
  std::erase_if(pending_, [now](const auto& entry) { return entry.second.expiresAt <= now; });
}

}  // namespace sevaro::captcha
