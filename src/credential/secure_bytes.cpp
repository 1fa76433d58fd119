/*
 * Zeroes a SecureBytes buffer whenever it is overwritten or destroyed.
 */
#include "credential/secure_bytes.h"

namespace sevaro::credential {

void secureZero(void* data, std::size_t size) {
  // Writing through a volatile pointer makes each store observable, so the optimiser cannot remove
  // them.
  auto* volatile bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  if (this != &other) {
    secureZero(bytes_.data(), bytes_.size());
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

SecureBytes::~SecureBytes() { secureZero(bytes_.data(), bytes_.size()); }

}  // namespace sevaro::credential
