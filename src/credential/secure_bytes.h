#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sevaro::credential {

// Overwrites memory in a way the optimiser may not drop.
void secureZero(void* data, std::size_t size);
inline void secureZero(std::string& text) { secureZero(text.data(), text.size()); }

// A byte buffer that is zeroed before its memory is released. Sized once at
// construction so that no copy is left behind by a reallocation.
class SecureBytes {
 public:
  SecureBytes() = default;
  explicit SecureBytes(std::size_t size) : bytes_(size) {}
  SecureBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecureBytes(SecureBytes&&) noexcept = default;
  SecureBytes& operator=(SecureBytes&& other) noexcept;
  SecureBytes(const SecureBytes&) = delete;
  SecureBytes& operator=(const SecureBytes&) = delete;
  ~SecureBytes();

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> view() const { return bytes_; }
  std::span<std::uint8_t> view() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace sevaro::credential
