#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevaro::single_instance {

// Names of the guard's objects: the application identifier with these suffixes.
inline constexpr std::string_view kLockSuffix = "-sim";
inline constexpr std::string_view kEndpointSuffix = "-siw";

// Kinds of hand-over payload: NUL-separated, and the older "|"-separated form.
inline constexpr std::uint32_t kHandoverKind = 1543;
inline constexpr std::uint32_t kLegacyHandoverKind = 1542;
inline constexpr char kLegacySeparator = '|';

// A second instance looks for the running one this often, this far apart (about
// one second in all), and waits at most this long for its hand-over to be taken.
inline constexpr int kSearchAttempts = 40;
inline constexpr std::chrono::milliseconds kSearchDelay{25};
inline constexpr std::chrono::seconds kSendTimeout{10};

// Largest payload either side handles: far above a real working directory and
// command line, far below what would hurt the running instance.
inline constexpr std::size_t kMaxHandoverBytes = std::size_t{1} << 20;

// What a second start hands to the running instance.
struct Handover {
  std::string workingDirectory;
  std::vector<std::string> arguments;  // the first is the program path
  bool operator==(const Handover&) const = default;
};

enum class Role {
  Running,     // this process is the one instance
  HandedOver,  // another one runs: this process ends with status 0
};

// The current form: the working directory, then NUL and each argument, no
// terminating NUL; every piece as valid UTF-8. Arguments that would take the
// payload over `maxBytes` are left off from the end (the receiver ignores them).
std::string encodeHandover(const Handover& handover, std::size_t maxBytes = kMaxHandoverBytes);

// Reads a payload of either kind, replacing invalid UTF-8. Nothing for another
// kind or a payload over kMaxHandoverBytes.
std::optional<Handover> decodeHandover(std::uint32_t kind, std::string_view payload);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view bytes);

}  // namespace sevaro::single_instance
