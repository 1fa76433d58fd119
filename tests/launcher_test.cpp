/*
 * Runs handOverToRunning, in a private temporary runtime folder, against each thing a new start
 * can find at the running instance's socket. That is nothing, a stale socket file, or a thread
 * playing an instance that takes, drops or answers the hand-over oddly. For each case it checks
 * whether the start ends or goes on to the desktop program, whether the instance got the exact
 * hand-over, and what was written to standard error. readHandover rebuilds the length-prefixed
 * frame before decoding it.
 */
#include "platform/linux/launcher/launcher.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/instance_client/unix_handover_client.h"

namespace sevaro::platform::linux_os::launcher {
namespace {

namespace si = single_instance;
namespace client = instance_client;

constexpr std::string_view kIdentifier = "com.example.launchertest";

// What stands at the running instance's socket path.
enum class AtSocket {
  Nothing,         // no instance
  StaleFile,       // the socket file of an instance that crashed
  TakingInstance,  // an instance that takes the hand-over
  EndingInstance,  // an instance that reads the hand-over and closes unanswered
  OddInstance,     // an instance that answers something other than "taken"
};

struct Case {
  const char* name;
  AtSocket atSocket;
  Next next;
  bool handedOver;        // the instance received this start's hand-over
  bool saysNotTaken;      // the start says on standard error that it was not taken
};

// The start ends only when the instance answers. "Taken" ends it quietly, and any other answer
// ends it with a message. An instance that closes without answering leaves the start to the
// desktop program.
const Case kCases[] = {
    {"NoInstanceStartsTheDesktopProgram", AtSocket::Nothing, Next::StartDesktop, false, false},
    {"AStaleSocketIsLeftToTheDesktopProgram", AtSocket::StaleFile, Next::StartDesktop, false,
     false},
    {"ARunningInstanceTakesTheStart", AtSocket::TakingInstance, Next::End, true, false},
    {"AnEndingInstanceLeavesTheStartToTheDesktopProgram", AtSocket::EndingInstance,
     Next::StartDesktop, true, false},
    {"AnInstanceThatDoesNotTakeItEndsTheStartAndSaysWhy", AtSocket::OddInstance, Next::End, true,
     true},
};

class Launcher : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char folder[] = "/tmp/sevaro-launcher-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtimeDir = folder;
    // The socket and lock paths inside the temporary folder; any error text is printed if it
    // fails.
    auto found = client::guardPaths(runtimeDir.c_str(), kIdentifier);
    ASSERT_TRUE(found) << found.error();
    paths = *found;
  }
  // Removing the folder also removes any socket file left in it.
  void TearDown() override { std::filesystem::remove_all(runtimeDir); }

  // A socket bound at the instance's path; listening unless `listening` is false.
  int bindEndpoint(bool listening) {
    const auto address = client::socketAddress(paths.endpoint);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)), 0);
    if (listening) {
      // Listening with a backlog of 4; a socket that is bound but not listening refuses
      // connections.
      EXPECT_EQ(listen(fd, 4), 0);
    }
    return fd;
  }

  std::string runtimeDir;
  client::GuardPaths paths;
};

// Reads one whole hand-over frame from `fd` and decodes it.
std::optional<si::Handover> readHandover(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    // The header holds the kind at offset 0 and the payload length at offset 4, both
    // little-endian. The frame is complete when the bytes read equal header plus length.
    if (bytes.size() >= client::kFrameHeaderBytes) {
      const auto kind = client::readLittleEndian(bytes.data());
      const auto length = client::readLittleEndian(bytes.data() + 4);
      if (bytes.size() == client::kFrameHeaderBytes + length) {
        return si::decodeHandover(kind, std::string_view(bytes).substr(client::kFrameHeaderBytes));
      }
    }
    const ssize_t got = recv(fd, chunk, sizeof(chunk), 0);
    // An error, or the peer closing before a whole frame arrived, gives nullopt.
    if (got <= 0) return std::nullopt;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

TEST_P(Launcher, DecidesWhoRunsThisStart) {
  const Case& c = GetParam();
  const si::Handover own{"/home/staff/目录", {"sevaro", "--flag", ""}};
  int listener = -1;
  std::optional<si::Handover> received;
  std::thread instance;
  // Bound but never listened on, then closed: the socket file stays but nothing accepts.
  if (c.atSocket == AtSocket::StaleFile) {
    ::close(bindEndpoint(false));
  } else if (c.atSocket != AtSocket::Nothing) {
    listener = bindEndpoint(true);
    // Accepts a single connection; the case kind is copied into the lambda.
    instance = std::thread([&, at = c.atSocket] {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      received = readHandover(fd);
      // Any byte other than kTakenReply counts as an odd answer.
      const char other = static_cast<char>(client::kTakenReply + 1);
      // MSG_NOSIGNAL keeps a send to a peer that already left from raising SIGPIPE.
      if (at == AtSocket::TakingInstance) (void)send(fd, &client::kTakenReply, 1, MSG_NOSIGNAL);
      if (at == AtSocket::OddInstance) (void)send(fd, &other, 1, MSG_NOSIGNAL);
      ::close(fd);
    });
  }
  testing::internal::CaptureStderr();
  const Next next = handOverToRunning(runtimeDir.c_str(), kIdentifier, own);
  const std::string said = testing::internal::GetCapturedStderr();
  // Joined before `received` is read, since the thread writes it.
  if (instance.joinable()) instance.join();
  if (listener >= 0) ::close(listener);

  EXPECT_EQ(next, c.next);
  EXPECT_EQ(received, c.handedOver ? std::optional(own) : std::nullopt);
  // The message names the lock path held by the other instance.
  EXPECT_EQ(said, c.saysNotTaken ? "sevaro: another instance holds " + paths.lock +
                                       ", but it did not take the hand-over; this start ends "
                                       "without showing it\n"
                                 : "");
}

// Each instance of the test is named after its case.
INSTANTIATE_TEST_SUITE_P(Cases, Launcher, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Launcher, WithoutAPrivateRuntimeFolderTheDesktopProgramDecides) {
  // A null, empty or relative runtime folder always leads to the desktop program.
  for (const char* runtimeDir : {static_cast<const char*>(nullptr), "", "relative/folder"}) {
    EXPECT_EQ(handOverToRunning(runtimeDir, kIdentifier, {"/w", {"sevaro"}}), Next::StartDesktop);
  }
}

TEST(Launcher, TheDesktopProgramIsFoundBesideTheLauncher) {
  // The file name gains "-desktop" and stays in the same folder, even at the root.
  EXPECT_EQ(desktopProgramBeside("/opt/sevaro/bin/sevaro"), "/opt/sevaro/bin/sevaro-desktop");
  EXPECT_EQ(desktopProgramBeside("/sevaro"), "/sevaro-desktop");
}

}  // namespace
}  // namespace sevaro::platform::linux_os::launcher
