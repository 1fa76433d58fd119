/*
 * Builds JSON text by appending straight onto one string as the calls come, with no document in
 * between. The caller must pair each begin with its end and put a key before each object member,
 * since nothing here checks either. Two flags decide the punctuation: first_ means the open
 * container has no element yet, and afterKey_ means a value follows a key.
 */
#include "transport/json_writer.hpp"

#include <charconv>

namespace sevaro {

// For beginObject, member("a",1), member("b",2): key "a" finds first_ set, so no comma; the 1
// finds afterKey_ set, so none; key "b" finds first_ clear and writes one. The result is
// {"a":1,"b":2}.
void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
  } else if (!first_) {
    out_ += ',';
  }
  first_ = false;
}

void JsonWriter::beginObject() {
  separate();
  out_ += '{';
  first_ = true;
}

// Clearing first_ makes the next sibling of the closed object get its comma.
void JsonWriter::endObject() {
  out_ += '}';
  first_ = false;
}

void JsonWriter::beginArray() {
  separate();
  out_ += '[';
  first_ = true;
}

void JsonWriter::endArray() {
  out_ += ']';
  first_ = false;
}

void JsonWriter::key(std::string_view name) {
  string(name);
  out_ += ':';
  afterKey_ = true;
}

void JsonWriter::string(std::string_view value) {
  separate();
  out_ += '"';
  for (const char c : value) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[(c >> 4) & 0xf];
          out_ += kHex[c & 0xf];
        } else {
          out_ += c;  // UTF-8 passes through; stored text is valid UTF-8
        }
    }
  }
  out_ += '"';
}

void JsonWriter::integer(std::int64_t value) {
  separate();
  // 24 bytes hold the longest int64, the 20 characters of its minimum with the sign.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

}  // namespace sevaro
