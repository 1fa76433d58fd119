#include "platform/linux/instance/unix_instance_guard.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

namespace sevaro::platform::linux_os::instance {

namespace {

namespace si = single_instance;
namespace client = instance_client;
using client::kFrameHeaderBytes;
using client::kTakenReply;
using client::peerIsThisUser;
using client::readLittleEndian;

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

}  // namespace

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
  // The holder may be starting (no socket yet) or ending (it closes connections
  // unanswered): look again until it answers or lets go of the lock.
  client::HandoverError last{};
  for (int look = 0; look < si::kSearchAttempts; ++look) {
    if (look > 0) std::this_thread::sleep_for(si::kSearchDelay);
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return listen(paths);
    if (errno != EWOULDBLOCK) {
      warn(systemError("cannot lock " + paths.lock));
      closeFd(lockFd_);
      return si::Role::Running;
    }
    const auto handed =
        client::handOver(paths.endpoint, si::kHandoverKind, si::encodeHandover(own));
    if (handed) {
      last = {};
      break;
    }
    last = handed.error();
    if (last.failure != client::HandoverFailure::NoAnswer &&
        last.failure != client::HandoverFailure::Closed) {
      break;
    }
  }
  closeFd(lockFd_);
  // Whatever became of the hand-over, this start ends: the running instance stays the one.
  if (!last.reason.empty()) client::reportFailedHandover(paths.lock, last.reason);
  return si::Role::HandedOver;
}

si::Role UnixInstanceGuard::listen(const GuardPaths& paths) {
  // With the lock held, a socket file left by an instance that crashed is stale:
  // it is replaced, never connected to.
  if (::unlink(paths.endpoint.c_str()) != 0 && errno != ENOENT) {
    warn(systemError("cannot remove the stale " + paths.endpoint));
    return si::Role::Running;
  }
  const auto address = client::socketAddress(paths.endpoint);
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
    const client::FrameHeader header{readLittleEndian(connection->bytes.data()),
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

}  // namespace sevaro::platform::linux_os::instance
