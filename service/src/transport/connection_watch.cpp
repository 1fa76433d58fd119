#include "transport/connection_watch.hpp"

#include <sys/socket.h>

namespace sevaro {
namespace {

using Clock = std::chrono::steady_clock;

// Each watched SSL holds its watch here, which also makes OpenSSL call
// onFree for it; each watched context holds its watch too.
int sslIndex = -1;
int contextIndex = -1;

ConnectionWatch* watchOf(const SSL* connection) {
  if (!connection || sslIndex < 0) return nullptr;
  return static_cast<ConnectionWatch*>(SSL_get_ex_data(connection, sslIndex));
}

}  // namespace

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds requestLimit)
    : requestLimit_(requestLimit), watchdog_([this] { run(); }) {}

ConnectionWatch::~ConnectionWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  watchdog_.join();
}

bool ConnectionWatch::watch(SSL_CTX* context) {
  sslIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &ConnectionWatch::onFree);
  contextIndex = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  if (sslIndex < 0 || contextIndex < 0 || SSL_CTX_set_ex_data(context, contextIndex, this) != 1) {
    return false;
  }
  SSL_CTX_set_info_callback(context, &ConnectionWatch::onHandshake);
  return true;
}

void ConnectionWatch::onHandshake(const SSL* ssl, int where, int /*result*/) {
  // TLS 1.3 starts a "handshake" for each message after the first one too.
  if ((where & SSL_CB_HANDSHAKE_START) == 0 || SSL_get_ex_data(ssl, sslIndex)) return;
  auto* watch =
      static_cast<ConnectionWatch*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex));
  if (!watch) return;
  // OpenSSL hands this callback a const SSL, but the object is the server's own.
  SSL_set_ex_data(const_cast<SSL*>(ssl), sslIndex, watch);
  watch->track(ssl, SSL_get_fd(ssl));
}

void ConnectionWatch::onFree(void* ssl, void* watch, CRYPTO_EX_DATA* /*data*/, int /*index*/,
                             long /*argument*/, void* /*unused*/) {
  if (!watch) return;
  // httplib frees the SSL before it closes the socket, so the watchdog never
  // shuts down a socket number that has been handed out again.
  static_cast<ConnectionWatch*>(watch)->untrack(static_cast<const SSL*>(ssl));
}

void ConnectionWatch::requestRead(const SSL* connection) {
  if (auto* watch = watchOf(connection)) watch->stopClock(connection);
}

void ConnectionWatch::answerSent(const SSL* connection) {
  if (auto* watch = watchOf(connection)) watch->nextRequest(connection);
}

void ConnectionWatch::endAfterAnswer(const SSL* connection) {
  if (auto* watch = watchOf(connection)) watch->markEnding(connection);
}

void ConnectionWatch::track(const SSL* ssl, int socket) {
  std::lock_guard lock(mutex_);
  Watched& watched = connections_[ssl];
  watched.socket = socket;
  setDeadline(watched);
}

void ConnectionWatch::untrack(const SSL* ssl) {
  std::lock_guard lock(mutex_);
  connections_.erase(ssl);
}

void ConnectionWatch::stopClock(const SSL* ssl) {
  std::lock_guard lock(mutex_);
  if (const auto found = connections_.find(ssl); found != connections_.end()) {
    found->second.deadline.reset();
  }
}

void ConnectionWatch::nextRequest(const SSL* ssl) {
  std::lock_guard lock(mutex_);
  const auto found = connections_.find(ssl);
  if (found == connections_.end()) return;
  if (found->second.ending) {
    // httplib's next read sees the end of the stream and closes the
    // connection. Not earlier: httplib writes an answer only to a socket
    // that it can still read from.
    ::shutdown(found->second.socket, SHUT_RD);
    return;
  }
  setDeadline(found->second);
}

void ConnectionWatch::setDeadline(Watched& watched) {
  const auto deadline = Clock::now() + requestLimit_;
  watched.deadline = deadline;
  if (deadline < wakeUp_) {
    wakeUp_ = deadline;
    changed_.notify_one();
  }
}

void ConnectionWatch::markEnding(const SSL* ssl) {
  std::lock_guard lock(mutex_);
  if (const auto found = connections_.find(ssl); found != connections_.end()) {
    found->second.ending = true;
  }
}

void ConnectionWatch::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto next = Clock::time_point::max();
    const auto now = Clock::now();
    for (auto& [ssl, watched] : connections_) {
      if (!watched.deadline) continue;
      if (*watched.deadline <= now) {
        // Wakes the worker from its read; it then ends the connection itself.
        ::shutdown(watched.socket, SHUT_RDWR);
        watched.deadline.reset();
      } else {
        next = std::min(next, *watched.deadline);
      }
    }
    wakeUp_ = next;
    if (next == Clock::time_point::max()) {
      changed_.wait(lock);
    } else {
      changed_.wait_until(lock, next);
    }
  }
}

}  // namespace sevaro
