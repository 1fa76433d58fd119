#include "platform/linux/instance/unix_instance_guard.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

namespace sevaro::platform::linux_os::instance {

namespace {

using Clock = std::chrono::steady_clock;
namespace si = single_instance;

std::string systemError(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

void warn(std::string_view message) {
  std::cerr << "sevaro: single instance: " << message << "; this start runs on its own\n";
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::expected<sockaddr_un, std::string> socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    return std::unexpected("the socket path " + path + " is too long");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Whether the process at the other end of `fd` runs as this user.
bool peerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

void putLittleEndian(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

std::uint32_t readLittleEndian(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

// Waits for `events` on `fd` until `deadline`.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, remainingMs(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!waitFor(fd, POLLOUT, deadline)) return false;
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Why connecting to `address` found no instance of this user to hand over to.
enum class ConnectFailure { NoAnswer, OtherUser };

// A connected socket to the instance that listens at `address`, run by this user.
std::expected<int, ConnectFailure> connectToRunning(const sockaddr_un& address) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(ConnectFailure::NoAnswer);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    closeFd(fd);
    return std::unexpected(ConnectFailure::NoAnswer);
  }
  if (!peerIsThisUser(fd)) {
    closeFd(fd);
    return std::unexpected(ConnectFailure::OtherUser);
  }
  return fd;
}

}  // namespace

std::expected<GuardPaths, std::string> guardPaths(const char* runtimeDir,
                                                  std::string_view identifier) {
  if (!runtimeDir || runtimeDir[0] != '/') {
    return std::unexpected(std::string("XDG_RUNTIME_DIR is not set"));
  }
  const std::string folder = runtimeDir;
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return std::unexpected(systemError(folder));
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
    return std::unexpected(folder + " is not a private folder of this user");
  }
  const std::string stem = folder + "/" + std::string(identifier);
  GuardPaths paths{stem + std::string(si::kLockSuffix), stem + std::string(si::kEndpointSuffix)};
  if (auto address = socketAddress(paths.endpoint); !address) {
    return std::unexpected(address.error());
  }
  return paths;
}

UnixInstanceGuard::~UnixInstanceGuard() { release(); }

void UnixInstanceGuard::release() {
  while (!connections_.empty()) finish(connections_.front().get());
  if (listenSource_) g_source_remove(listenSource_);
  listenSource_ = 0;
  if (listenFd_ >= 0) {
    // Only the lock holder gets here, so the socket is ours to remove.
    ::unlink(endpoint_.c_str());
    closeFd(listenFd_);
  }
  closeFd(lockFd_);
}

si::Role UnixInstanceGuard::claim(const GuardPaths& paths, const si::Handover& own,
                                  OnHandover onHandover) {
  onHandover_ = std::move(onHandover);
  lockFd_ = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat info {};
  if (lockFd_ < 0 || fstat(lockFd_, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != getuid()) {
    warn(lockFd_ < 0 ? systemError(paths.lock) : paths.lock + " is not a lock file of this user");
    closeFd(lockFd_);
    return si::Role::Running;
  }
  if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return listen(paths);
  const bool held = errno == EWOULDBLOCK;
  closeFd(lockFd_);
  if (!held) {
    warn(systemError("cannot lock " + paths.lock));
    return si::Role::Running;
  }
  // Whatever became of the hand-over, this start ends: the running instance stays the one.
  if (auto handed = handOver(paths.endpoint, si::kHandoverKind, si::encodeHandover(own)); !handed) {
    std::cerr << "sevaro: another instance holds " << paths.lock << ", but " << handed.error()
              << "; this start ends without showing it\n";
  }
  return si::Role::HandedOver;
}

si::Role UnixInstanceGuard::listen(const GuardPaths& paths) {
  // With the lock held, a socket file left by an instance that crashed is stale:
  // it is replaced, never connected to.
  if (::unlink(paths.endpoint.c_str()) != 0 && errno != ENOENT) {
    warn(systemError("cannot remove the stale " + paths.endpoint));
    return si::Role::Running;
  }
  const auto address = socketAddress(paths.endpoint);
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const mode_t previous = umask(077);
  const bool bound = listenFd_ >= 0 && bind(listenFd_, reinterpret_cast<const sockaddr*>(&*address),
                                            sizeof(*address)) == 0;
  umask(previous);
  if (!bound || ::listen(listenFd_, SOMAXCONN) != 0) {
    warn(systemError("cannot listen on " + paths.endpoint));
    closeFd(listenFd_);
    return si::Role::Running;
  }
  endpoint_ = paths.endpoint;
  listenSource_ = g_unix_fd_add(listenFd_, G_IO_IN, &UnixInstanceGuard::onListenReady, this);
  return si::Role::Running;
}

gboolean UnixInstanceGuard::onListenReady(gint, GIOCondition, gpointer self) {
  static_cast<UnixInstanceGuard*>(self)->accept();
  return G_SOURCE_CONTINUE;
}

void UnixInstanceGuard::accept() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: none left
    // Only this user's processes may raise the window, and only a few at a time.
    if (!peerIsThisUser(fd) || connections_.size() >= kMaxPendingHandovers) {
      closeFd(fd);
      continue;
    }
    auto& connection = connections_.emplace_back(
        std::make_unique<Connection>(Connection{.guard = this, .fd = fd, .bytes = {}}));
    connection->readSource =
        g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      &UnixInstanceGuard::onConnectionReady, connection.get());
    connection->timeoutSource =
        g_timeout_add_seconds(static_cast<guint>(si::kSendTimeout.count()),
                              &UnixInstanceGuard::onConnectionTimeout, connection.get());
  }
}

gboolean UnixInstanceGuard::onConnectionReady(gint fd, GIOCondition, gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  UnixInstanceGuard* guard = connection->guard;
  char chunk[16384];
  for (;;) {
    const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
    if (got <= 0) break;  // the peer stopped before a whole frame: nothing to do
    connection->bytes.append(chunk, static_cast<std::size_t>(got));
    if (connection->bytes.size() < kFrameHeaderBytes) continue;
    const FrameHeader header{readLittleEndian(connection->bytes.data()),
                             readLittleEndian(connection->bytes.data() + 4)};
    if (header.length > si::kMaxHandoverBytes) break;
    const std::size_t total = kFrameHeaderBytes + header.length;
    if (connection->bytes.size() < total) continue;
    if (connection->bytes.size() > total) break;  // more than it announced: not ours
    const auto handover = si::decodeHandover(
        header.kind, std::string_view(connection->bytes).substr(kFrameHeaderBytes));
    // The reply goes first: the window's work must not keep the later start waiting.
    (void)send(fd, &kTakenReply, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    connection->readSource = 0;  // ends with this call
    guard->finish(connection);
    if (handover) guard->onHandover_(*handover);
    return G_SOURCE_REMOVE;
  }
  connection->readSource = 0;
  guard->finish(connection);
  return G_SOURCE_REMOVE;
}

gboolean UnixInstanceGuard::onConnectionTimeout(gpointer data) {
  auto* connection = static_cast<Connection*>(data);
  connection->timeoutSource = 0;
  connection->guard->finish(connection);
  return G_SOURCE_REMOVE;
}

void UnixInstanceGuard::finish(Connection* connection) {
  if (connection->readSource) g_source_remove(connection->readSource);
  if (connection->timeoutSource) g_source_remove(connection->timeoutSource);
  ::close(connection->fd);
  connections_.remove_if([connection](const auto& owned) { return owned.get() == connection; });
}

std::expected<void, std::string> handOver(const std::string& endpoint, std::uint32_t kind,
                                          std::string_view payload) {
  const auto address = socketAddress(endpoint);
  if (!address) return std::unexpected(address.error());
  if (payload.size() > si::kMaxHandoverBytes) {
    return std::unexpected(std::string("the hand-over is too large to send"));
  }
  std::expected<int, ConnectFailure> fd = std::unexpected(ConnectFailure::NoAnswer);
  for (int look = 0; look < si::kSearchAttempts; ++look) {
    if (look > 0) std::this_thread::sleep_for(si::kSearchDelay);
    fd = connectToRunning(*address);
    // Another user's process will not start serving this user: no point in waiting.
    if (fd || fd.error() == ConnectFailure::OtherUser) break;
  }
  if (!fd) {
    return std::unexpected(fd.error() == ConnectFailure::OtherUser
                               ? "its socket " + endpoint + " is served by another user's process"
                               : "nothing answers on its socket " + endpoint);
  }
  const auto deadline = Clock::now() + si::kSendTimeout;
  std::string frame;
  putLittleEndian(frame, kind);
  putLittleEndian(frame, static_cast<std::uint32_t>(payload.size()));
  frame.append(payload);
  char reply = 0;
  const bool taken = sendAll(*fd, frame, deadline) && waitFor(*fd, POLLIN, deadline) &&
                     recv(*fd, &reply, 1, MSG_DONTWAIT) == 1 && reply == kTakenReply;
  ::close(*fd);
  if (!taken) return std::unexpected(std::string("it did not take the hand-over"));
  return {};
}

}  // namespace sevaro::platform::linux_os::instance
