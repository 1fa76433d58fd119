// Writes JSON text directly, for the large table answers where building a
// document first would cost most of the request's time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sevaro {

class JsonWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // Names the object member whose value comes next.
  void key(std::string_view name);
  void string(std::string_view value);
  void integer(std::int64_t value);
  void boolean(bool value);
  void null();

  void member(std::string_view name, std::string_view value) {
    key(name);
    string(value);
  }
  void member(std::string_view name, std::int64_t value) {
    key(name);
    integer(value);
  }

  std::string take() { return std::move(out_); }

 private:
  // Puts a comma before every element but the first of its object or array.
  void separate();
  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace sevaro
