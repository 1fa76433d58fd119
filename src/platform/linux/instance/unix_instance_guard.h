#pragma once

#include <glib.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/instance_client/unix_handover_client.h"
#include "single_instance/handover.h"

namespace sevaro::platform::linux_os::instance {

// Hand-overs read at the same time; more are turned away.
inline constexpr std::size_t kMaxPendingHandovers = 8;

using instance_client::GuardPaths;
using instance_client::guardPaths;

// One instance per runtime folder: an exclusive lock on the lock file marks the
// running instance (the kernel drops it when the process ends, however it ends),
// and its Unix socket takes the hand-overs of later starts.
class UnixInstanceGuard {
 public:
  using OnHandover = std::function<void(const single_instance::Handover&)>;

  UnixInstanceGuard() = default;
  ~UnixInstanceGuard();
  UnixInstanceGuard(const UnixInstanceGuard&) = delete;
  UnixInstanceGuard& operator=(const UnixInstanceGuard&) = delete;

  // Takes the lock and listens on the default GLib main context, or, when another
  // process holds the lock, hands `own` over to it. A guard that cannot be set up
  // says why on standard error and lets this process run.
  single_instance::Role claim(const GuardPaths& paths, const single_instance::Handover& own,
                              OnHandover onHandover);
  // Stops being the running instance, so that a copy started now by this
  // process runs instead of handing its start back to this one.
  void release();

 private:
  // One hand-over being read.
  struct Connection {
    UnixInstanceGuard* guard;
    int fd;
    guint readSource = 0;
    guint timeoutSource = 0;
    std::string bytes;
  };

  single_instance::Role listen(const GuardPaths& paths);
  static gboolean onListenReady(gint fd, GIOCondition condition, gpointer self);
  static gboolean onConnectionReady(gint fd, GIOCondition condition, gpointer connection);
  static gboolean onConnectionTimeout(gpointer connection);
  void accept();
  void finish(Connection* connection);

  int lockFd_ = -1;
  int listenFd_ = -1;
  guint listenSource_ = 0;
  std::string endpoint_;
  OnHandover onHandover_;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace sevaro::platform::linux_os::instance
