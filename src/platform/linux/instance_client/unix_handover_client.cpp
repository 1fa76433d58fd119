/*
 * Implements the later start's half of the single-instance hand-over with plain sockets and no
 * GLib. guardPaths checks the runtime folder and builds the lock and socket paths. handOver
 * connects to the socket and checks that the peer runs as this user. It then writes one frame of
 * kind, length and payload and waits for a one-byte reply, all within kSendTimeout. Failures are
 * sorted into HandoverFailure kinds, so callers can tell an empty or closing socket, which is
 * worth another look, from an instance that would not take the start.
 */
#include "platform/linux/instance_client/unix_handover_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>

#include "single_instance/handover.h"

namespace sevaro::platform::linux_os::instance_client {

namespace {

using Clock = std::chrono::steady_clock;
namespace si = single_instance;

// Appends value lowest byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void putLittleEndian(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// Floors the time left at 0, so poll returns at once instead of waiting forever on a negative
// timeout.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// Waits for `events` on `fd` until `deadline`.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    // After each EINTR the loop recomputes the time left, so interruptions never stretch the wait
    // past the deadline.
    const int ready = poll(&entry, 1, remainingMs(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// What became of a hand-over sent to the instance.
enum class Reply { Taken, Closed, Silent };

// Sends all of bytes, then reads one reply byte, both under the same deadline. A hard send error
// means the peer went away (Closed), and running out of time means Silent.
Reply sendAndAwaitReply(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!waitFor(fd, POLLOUT, deadline)) return Reply::Silent;
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Reply::Closed;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  if (!waitFor(fd, POLLIN, deadline)) return Reply::Silent;
  char reply = 0;
  const ssize_t got = recv(fd, &reply, 1, MSG_DONTWAIT);
  // Any byte other than kTakenReply counts as Silent, not Taken.
  if (got == 1) return reply == kTakenReply ? Reply::Taken : Reply::Silent;
  // A read of 0 is end of stream: the instance closed without answering. EAGAIN or EINTR after
  // poll reported the socket readable counts as Silent.
  return got == 0 || (errno != EAGAIN && errno != EINTR) ? Reply::Closed : Reply::Silent;
}

// A connected socket to the instance that listens at `address`, run by this user.
std::expected<int, HandoverFailure> connectToRunning(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A failure to create the socket reports NoAnswer, the same as a failed connect, so the guard
  // looks again.
  if (fd < 0) return std::unexpected(HandoverFailure::NoAnswer);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return std::unexpected(HandoverFailure::NoAnswer);
  }
  // Checked before any byte is sent, so a hand-over never goes to a socket served by another user.
  if (!peerIsThisUser(fd)) {
    ::close(fd);
    return std::unexpected(HandoverFailure::OtherUser);
  }
  return fd;
}

}  // namespace

std::expected<sockaddr_un, std::string> socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminating null: with Linux's 108-byte sun_path, a 107-character
  // path fits and a 108-character one fails.
  if (path.size() >= sizeof(address.sun_path)) {
    return std::unexpected("the socket path " + path + " is too long");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// SO_PEERCRED reports the credentials that the peer had when the connection was made.
bool peerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Inverse of putLittleEndian: it reads bytes[3] down to bytes[0], so 04 03 02 01 gives 0x01020304.
// It needs four readable bytes, and the unsigned char cast keeps high bytes from sign-extending.
std::uint32_t readLittleEndian(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

std::expected<GuardPaths, std::string> guardPaths(const char* runtimeDir,
                                                  std::string_view identifier) {
  // A null or relative runtime folder is refused with the same message as an unset variable.
  if (!runtimeDir || runtimeDir[0] != '/') {
    return std::unexpected(std::string("XDG_RUNTIME_DIR is not set"));
  }
  const std::string folder = runtimeDir;
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) {
    return std::unexpected(folder + ": " + std::strerror(errno));
  }
  // The folder must be a directory owned by this user with no group or other permission bits, so
  // mode 0700 passes and 0750 fails.
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
    return std::unexpected(folder + " is not a private folder of this user");
  }
  const std::string stem = folder + "/" + std::string(identifier);
  GuardPaths paths{stem + std::string(si::kLockSuffix), stem + std::string(si::kEndpointSuffix)};
  // The socket path's length is checked here, so an overlong path fails before any lock or socket
  // is touched.
  if (auto address = socketAddress(paths.endpoint); !address) {
    return std::unexpected(address.error());
  }
  return paths;
}

// Address and size problems come back as NotSendable before any connection is made. After connect,
// the socket is closed on every path before the reply is sorted.
std::expected<void, HandoverError> handOver(const std::string& endpoint, std::uint32_t kind,
                                            std::string_view payload) {
  const auto address = socketAddress(endpoint);
  if (!address) return std::unexpected(HandoverError{HandoverFailure::NotSendable, address.error()});
  if (payload.size() > si::kMaxHandoverBytes) {
    return std::unexpected(
        HandoverError{HandoverFailure::NotSendable, "the hand-over is too large to send"});
  }
  const auto fd = connectToRunning(*address);
  if (!fd) {
    return std::unexpected(
        fd.error() == HandoverFailure::OtherUser
            ? HandoverError{fd.error(),
                            "its socket " + endpoint + " is served by another user's process"}
            : HandoverError{fd.error(), "nothing answers on its socket " + endpoint});
  }
  // The frame is a 4-byte kind, a 4-byte payload length and then the payload, so a 10-byte payload
  // makes an 18-byte frame.
  std::string frame;
  putLittleEndian(frame, kind);
  putLittleEndian(frame, static_cast<std::uint32_t>(payload.size()));
  frame.append(payload);
  // One deadline covers both the sending and the wait for the reply.
  const Reply reply = sendAndAwaitReply(*fd, frame, Clock::now() + si::kSendTimeout);
  ::close(*fd);
  switch (reply) {
    case Reply::Taken:
      return {};
    case Reply::Closed:
      return std::unexpected(
          HandoverError{HandoverFailure::Closed, "it closed the connection without taking the hand-over"});
    case Reply::Silent:
      break;
  }
  // Silent, meaning no reply byte in time or a wrong byte, ends as NotTaken, which callers do not
  // retry.
  return std::unexpected(HandoverError{HandoverFailure::NotTaken, "it did not take the hand-over"});
}

void reportFailedHandover(const std::string& lock, const std::string& reason) {
  std::cerr << "sevaro: another instance holds " << lock << ", but " << reason
            << "; this start ends without showing it\n";
}

}  // namespace sevaro::platform::linux_os::instance_client
