#pragma once

// A later start's side of the single-instance guard, without GLib: the guard's
// paths, the hand-over wire and the client that sends a hand-over. The
// launcher uses it before any desktop library is loaded, the guard after.

#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace sevaro::platform::linux_os::instance_client {

// Hand-over wire on the socket: this header, then `length` bytes of payload;
// the receiver answers one byte once it has taken the hand-over.
struct FrameHeader {
  std::uint32_t kind;    // single_instance::kHandoverKind or kLegacyHandoverKind
  std::uint32_t length;  // payload bytes, at most single_instance::kMaxHandoverBytes
};
inline constexpr std::size_t kFrameHeaderBytes = 8;  // both fields little-endian
inline constexpr char kTakenReply = 1;

// Where the guard keeps its lock file and socket: the per-user, per-session
// runtime folder.
struct GuardPaths {
  std::string lock;
  std::string endpoint;
};

// The paths for `identifier` under `runtimeDir` ($XDG_RUNTIME_DIR), which must be a
// folder of this user that nobody else may enter.
std::expected<GuardPaths, std::string> guardPaths(const char* runtimeDir,
                                                  std::string_view identifier);

std::expected<sockaddr_un, std::string> socketAddress(const std::string& path);
// Whether the process at the other end of the socket `fd` runs as this user.
bool peerIsThisUser(int fd);
std::uint32_t readLittleEndian(const char* bytes);

// Why a hand-over did not happen.
enum class HandoverFailure {
  NoAnswer,       // nothing listens on the socket (yet)
  OtherUser,      // the socket is served by another user's process
  NotTaken,       // the instance was reached but did not take the hand-over
  Closed,         // the instance closed the connection unanswered: it is ending
  NotSendable,    // the socket path or the payload is unusable
};
struct HandoverError {
  HandoverFailure failure;
  std::string reason;  // in words for standard error
};

// Hands `payload` over to the instance listening at `endpoint` and waits for
// it to be taken, at most kSendTimeout.
std::expected<void, HandoverError> handOver(const std::string& endpoint, std::uint32_t kind,
                                            std::string_view payload);

// Says on standard error that the instance holding `lock` was not handed this
// start, and why; the start ends all the same.
void reportFailedHandover(const std::string& lock, const std::string& reason);

}  // namespace sevaro::platform::linux_os::instance_client
