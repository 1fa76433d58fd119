/*
 * Checks and normalizes request values with plain byte scans over UTF-8 text.
 */
#include "validation.hpp"

namespace sevaro::validation {

bool isMobilePhone(std::string_view text) {
  if (text.size() != 11 || text.front() != '1') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Continuation bytes (10xxxxxx) are skipped, so the three bytes of 名 count once.
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
  }
  return count;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // When nothing but blanks is found, the text becomes empty.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace sevaro::validation
