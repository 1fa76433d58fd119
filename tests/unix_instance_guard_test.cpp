/*
 * Tests UnixInstanceGuard, which lets one process be the running instance. A start takes a flock
 * on a lock file and serves a Unix socket. A later start that finds the lock held sends its
 * working folder and arguments over that socket as a hand-over. The guard reads hand-overs on the
 * GLib main context, so the tests pump that context while a peer in another thread or process
 * connects. Each test gets a fresh owner-only folder from mkdtemp, the paths guardPaths derives
 * from it, and a list that collects every hand-over the running guard accepts.
 */
#include "platform/linux/instance/unix_instance_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace sevaro::platform::linux_os::instance {
namespace {

using namespace std::string_literals;
namespace si = single_instance;
namespace fs = std::filesystem;

// Identifier the lock and socket file names are formed from, as the GuardPaths test shows.
constexpr std::string_view kIdentifier = "com.example.guardtest";

// Builds a wire frame: kind, then length, each as four bytes with the least significant byte
// first, then the payload as given, whatever the length says. For example, frame(7, 2, "/w") is 07
// 00 00 00 02 00 00 00 followed by the two characters.
std::string frame(std::uint32_t kind, std::uint32_t length, std::string_view payload) {
  std::string bytes;
  for (std::uint32_t value : {kind, length}) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
  }
  return bytes + std::string(payload);
}

// Copies at most one byte less than sun_path, so the zeroed address keeps its terminator. Returns
// -1 when no socket is made or nobody accepts the connection.
int connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/sevaro-guard-XXXXXX";
    // mkdtemp creates the folder with access for its owner only, which guardPaths requires.
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtimeDir = folder;
    auto found = guardPaths(runtimeDir.c_str(), kIdentifier);
    ASSERT_TRUE(found) << found.error();
    paths = *found;
  }
  void TearDown() override { fs::remove_all(runtimeDir); }

  // Claims as the first instance with its own hand-over; each hand-over the guard accepts later is
  // appended to received.
  si::Role claim(UnixInstanceGuard& guard) {
    return guard.claim(paths, {"/first", {"first"}},
                       [this](const si::Handover& handover) { received.push_back(handover); });
  }

  // Runs the main context until `done` holds or `timeout` passes.
  bool iterateUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each pass dispatches at most one pending source without blocking, so the guard can accept
    // and read while the test waits.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Sends raw bytes as a peer would, from another thread while the guard reads
  // them; true when the guard answered.
  bool sendRaw(const std::string& bytes) {
    auto peer = std::async(std::launch::async, [&] {
      const int fd = connectTo(paths.endpoint);
      if (fd < 0) return false;
      (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      // Shutting down the write side gives the guard end of input, so a frame shorter than
      // announced is not waited on forever. A one-byte reply is the only sign of acceptance.
      shutdown(fd, SHUT_WR);
      char reply = 0;
      const bool answered = recv(fd, &reply, 1, 0) == 1;
      close(fd);
      return answered;
    });
    // The main thread keeps the guard's context running while the peer waits for its reply.
    EXPECT_TRUE(iterateUntil(
        [&] { return peer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return peer.get();
  }

  // A later start in this process: another open file description, so the lock is taken.
  std::future<si::Role> startSecond(const si::Handover& own) {
    return std::async(std::launch::async, [this, own] {
      UnixInstanceGuard second;
      return second.claim(paths, own, [](const si::Handover&) {});
    });
  }

  std::string runtimeDir;
  GuardPaths paths;
  std::vector<si::Handover> received;
};

TEST_F(Guard, ALaterStartHandsOverAndTheRunningOneGetsIt) {
  UnixInstanceGuard first;
  ASSERT_EQ(claim(first), si::Role::Running);
  // The socket file must give no permissions to others.
  EXPECT_EQ(fs::status(paths.endpoint).permissions() & fs::perms::others_all, fs::perms::none);
  // An empty argument and a non-ASCII folder must survive the hand-over unchanged.
  auto second = startSecond({"/w/目录", {"sevaro", "--x", ""}});
  ASSERT_TRUE(iterateUntil(
      [&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(second.get(), si::Role::HandedOver);
  EXPECT_EQ(received, (std::vector<si::Handover>{{"/w/目录", {"sevaro", "--x", ""}}}));
}

TEST_F(Guard, ALaterStartThatFindsNoSocketGivesUpAfterAboutASecond) {
  // The lock is held, but the holder never listens (as one that is still starting).
  const int lock = open(paths.lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const auto started = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  EXPECT_EQ(startSecond({"/w", {}}).get(), si::Role::HandedOver);
  const std::string said = testing::internal::GetCapturedStderr();
  const auto waited = std::chrono::steady_clock::now() - started;
  // The lower bound is 39 × 25 ms, 975 ms, and the upper bound is three seconds. The later start
  // keeps looking for the socket for about a second, prints exactly this message on stderr, and
  // still ends as HandedOver.
  EXPECT_GE(waited, std::chrono::milliseconds(39 * 25));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_EQ(said, "sevaro: another instance holds " + paths.lock +
                      ", but nothing answers on its socket " + paths.endpoint +
                      "; this start ends without showing it\n");
  close(lock);
}

TEST_F(Guard, AStartWhileTheInstanceIsEndingBecomesTheInstance) {
  UnixInstanceGuard first;
  ASSERT_EQ(claim(first), si::Role::Running);
  // The instance has left its event loop: the later start's connection waits
  // unaccepted until the instance lets go of the lock and the socket.
  auto second = startSecond({"/w", {"sevaro"}});
  // The pause lets the later start reach the lock and the socket before release. It must then take
  // over as Running, and no hand-over may reach the first guard.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  first.release();
  EXPECT_EQ(second.get(), si::Role::Running);
  EXPECT_TRUE(received.empty());
}

TEST_F(Guard, ASocketOfAnotherUserEndsTheStartAtOnceAndSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const int lock = open(paths.lock.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  chmod(runtimeDir.c_str(), 0777);  // lets the other user make its socket here
  // Runs only as root. The child switches to another uid and gid, binds and listens at the
  // endpoint, then writes one byte to the pipe. The parent's read blocks until then, or fails if
  // the child exits during setup.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    paths.endpoint.copy(address.sun_path, sizeof(address.sun_path) - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(paths.endpoint.c_str(), 0777) != 0 || listen(fd, 8) != 0) {
      _exit(3);
    }
    (void)write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the other user's socket is not listening";
  close(ready[0]);

  // The hand-over is attempted directly while the lock is held elsewhere. It must be refused with
  // a reason naming the socket as another user's rather than being sent.
  const auto handed =
      instance_client::handOver(paths.endpoint, si::kHandoverKind, "/w");
  // The child is ended and reaped before the assertions, so a failing assertion cannot leave it
  // running.
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  close(lock);
  ASSERT_FALSE(handed);
  EXPECT_EQ(handed.error().reason, "its socket " + paths.endpoint + " is served by another user's process");
  EXPECT_TRUE(received.empty());
}

TEST_F(Guard, PayloadsThatAreNotAHandOverAreIgnored) {
  UnixInstanceGuard first;
  ASSERT_EQ(claim(first), si::Role::Running);
  const std::string big(si::kMaxHandoverBytes + 1, 'a');
  // The cases are a wrong kind, a payload one byte over kMaxHandoverBytes, lengths that disagree
  // with the bytes sent, a two-byte partial header, and an empty connection; none may produce a
  // hand-over.
  const std::pair<const char*, std::string> cases[] = {
      {"another kind", frame(7, 2, "/w")},
      {"over the size limit", frame(si::kHandoverKind, big.size(), big)},
      {"shorter than announced", frame(si::kHandoverKind, 10, "/w")},
      {"longer than announced", frame(si::kHandoverKind, 2, "/w\0extra"s)},
      {"half a header", "\x07\x06"s},
      {"nothing", ""},
  };
  for (const auto& [name, bytes] : cases) {
    // Only a hand-over of another kind is answered (and ignored), as the older senders expect.
    EXPECT_EQ(sendRaw(bytes), name == cases[0].first) << name;
    EXPECT_TRUE(received.empty()) << name;
  }
  // The guard still serves: the older form, then the current one.
  EXPECT_TRUE(sendRaw(frame(si::kLegacyHandoverKind, 11, "/w|a|b\0junk"s)));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], (si::Handover{"/w", {"a", "b"}}));
  // Current payload is folder, NUL, then arguments. The invalid byte 0xFF arrives as the UTF-8
  // replacement character, followed by A.
  EXPECT_TRUE(sendRaw(frame(si::kHandoverKind, 5, "/w\0\xFF\x41"s)));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1], (si::Handover{"/w",
                                       {"\xEF\xBF\xBD"
                                        "A"}}));
}

TEST_F(Guard, ASocketAndLockLeftByACrashAreReplaced) {
  {
    // A lock file with leftover contents and a socket file whose listener is gone, as a crash
    // would leave them; the failed connect confirms nobody serves the socket.
    std::ofstream(paths.lock) << "12345";  // contents are never read
    // A socket file that nobody listens on any more.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(stale, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    paths.endpoint.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(stale);
    ASSERT_EQ(connectTo(paths.endpoint), -1);
  }
  UnixInstanceGuard first;
  // The claim must still succeed over both leftovers, and its new socket must take the later
  // start's hand-over.
  ASSERT_EQ(claim(first), si::Role::Running);
  auto second = startSecond({"/w", {"sevaro"}});
  ASSERT_TRUE(iterateUntil([&] { return received.size() == 1; }));
  EXPECT_EQ(second.get(), si::Role::HandedOver);
}

TEST_F(Guard, APeerOfAnotherUserIsIgnored) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  UnixInstanceGuard first;
  ASSERT_EQ(claim(first), si::Role::Running);
  // Let the other user reach the socket at all; the guard must still turn it away.
  chmod(runtimeDir.c_str(), 0755);
  chmod(paths.endpoint.c_str(), 0777);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = connectTo(paths.endpoint);
    if (fd < 0) _exit(3);
    const std::string bytes = frame(si::kHandoverKind, 2, "/w");
    (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char reply = 0;
    _exit(recv(fd, &reply, 1, 0) == 1 ? 4 : 0);  // no reply: refused
  }
  int status = -1;
  // Polls with WNOHANG while the context runs, since the guard must handle the connection before
  // the child can finish.
  ASSERT_TRUE(iterateUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(received.empty());
}

TEST(GuardPaths, NeedAPrivateRuntimeFolder) {
  // A null, relative or nonexistent folder gives no paths.
  EXPECT_FALSE(guardPaths(nullptr, kIdentifier));
  EXPECT_FALSE(guardPaths("relative/dir", kIdentifier));
  EXPECT_FALSE(guardPaths("/nonexistent-sevaro-folder", kIdentifier));
  char folder[] = "/tmp/sevaro-guard-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // Mode 0755 lets others enter, which guardPaths refuses.
  chmod(folder, 0755);
  EXPECT_FALSE(guardPaths(folder, kIdentifier)) << "others may enter";
  chmod(folder, 0700);
  const auto paths = guardPaths(folder, kIdentifier);
  ASSERT_TRUE(paths);
  // Lock and socket names are the identifier with -sim and -siw appended.
  EXPECT_EQ(paths->lock, std::string(folder) + "/com.example.guardtest-sim");
  EXPECT_EQ(paths->endpoint, std::string(folder) + "/com.example.guardtest-siw");
  EXPECT_FALSE(guardPaths(folder, std::string(120, 'x'))) << "too long for a socket address";
  rmdir(folder);
}

}  // namespace
}  // namespace sevaro::platform::linux_os::instance
