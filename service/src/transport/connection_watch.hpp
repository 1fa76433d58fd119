// Watches the service's TLS connections so that a slow client cannot hold a
// worker: each request must arrive whole (header and body) within a time
// limit, counted from the start of the connection's handshake or from the
// answer to its previous request; a connection that takes longer is shut
// down. httplib only limits the wait for each single read, so a client that
// sends a byte now and then would keep a worker for as long as it likes.
//
// The static functions take the connection as httplib's Request names it
// (Request::ssl); they do nothing for a connection that is not watched.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace sevaro {

class ConnectionWatch {
 public:
  explicit ConnectionWatch(std::chrono::milliseconds requestLimit);
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;
  ~ConnectionWatch();

  // Watches every connection of the context from now on; once, before the
  // server starts. The watch must outlive the context's connections. False
  // when OpenSSL refuses.
  bool watch(SSL_CTX* context);

  // The connection's request has arrived whole: its clock stops.
  static void requestRead(const SSL* connection);
  // Its answer has been sent: the clock of the next request starts, or the
  // connection ends when endAfterAnswer was called for it.
  static void answerSent(const SSL* connection);
  // The rest of its request stays unread, so nothing more may be read from
  // the connection: it ends once the answer is out.
  static void endAfterAnswer(const SSL* connection);

 private:
  struct Watched {
    int socket = -1;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool ending = false;
  };

  // OpenSSL's callbacks: a handshake starts; an SSL object is freed.
  static void onHandshake(const SSL* ssl, int where, int result);
  static void onFree(void* ssl, void* watch, CRYPTO_EX_DATA* data, int index, long argument,
                     void* unused);

  void track(const SSL* ssl, int socket);
  void untrack(const SSL* ssl);
  void stopClock(const SSL* ssl);
  void nextRequest(const SSL* ssl);
  void markEnding(const SSL* ssl);
  // Sets a deadline and wakes the watchdog only when it would sleep past it
  // (each wake-up would cost every request a thread switch). Under mutex_.
  void setDeadline(Watched& watched);
  void run();

  std::chrono::milliseconds requestLimit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<const SSL*, Watched> connections_;
  std::chrono::steady_clock::time_point wakeUp_ = std::chrono::steady_clock::time_point::max();
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace sevaro
