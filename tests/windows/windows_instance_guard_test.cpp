/*
 * Tests WindowsInstanceGuard, which keeps one running instance per identifier and has later starts
 * hand their directory and arguments to it. The first claim holds a named mutex and a message
 * window. A later start finds the window and sends its handover as WM_COPYDATA, and the running
 * side decodes it into its callback. Tests that need a true second process restart this program
 * with kSecondInstanceFlag. main then only claims, and reports the role as its exit status. The
 * waiting side pumps messages, since the handover arrives as a message sent to its window.
 */
#include "platform/windows/instance/windows_instance_guard.h"

#include <gtest/gtest.h>
#include <windows.h>
// Declared on the types of <windows.h>.
#include <shellapi.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/text/wide_text.h"

namespace sevaro::platform::windows::instance {
namespace {

namespace si = single_instance;

// The test program started again as a second instance of the identifier that
// follows this flag; it ends with status 0 when it handed over, kDidNotHandOver
// when it became the instance.
constexpr std::wstring_view kSecondInstanceFlag = L"--second-instance=";
// Differs from 0 so the parent can tell the two outcomes apart.
constexpr int kDidNotHandOver = 3;

using text::toUtf8;

// Test texts are valid UTF-8.
std::wstring wide(std::string_view utf8) { return text::toWideReplacing(utf8); }

// Adds the process id and a per-call counter, so each test and each concurrent run gets its own
// window and mutex names.
std::string uniqueIdentifier() {
  static int count = 0;
  return "com.example.guardtest." + std::to_string(GetCurrentProcessId()) + "." +
         std::to_string(++count);
}

class Guard : public ::testing::Test {
 protected:
  si::Role claim(WindowsInstanceGuard& instance) {
    // The running instance's own handover; every handover it receives is appended to received.
    return instance.claim(identifier, {"C:\\first", {"first.exe"}},
                          [this](const si::Handover& handover) { received.push_back(handover); });
  }

  HWND messageWindow() const {
    // Finds the window by class identifier plus kWindowClassSuffix and by title identifier plus
    // kEndpointSuffix.
    return FindWindowW(wide(identifier + std::string(kWindowClassSuffix)).c_str(),
                       wide(identifier + std::string(si::kEndpointSuffix)).c_str());
  }

  // Answers window messages until `process` ends; its exit status.
  static DWORD waitPumping(HANDLE process) {
    for (;;) {
      // Wakes on process exit (WAIT_OBJECT_0) or queued input (+1). A timeout or failure returns
      // WAIT_TIMEOUT as the status, which matches neither 0 nor kDidNotHandOver.
      const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, 30000, QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0) break;
      if (woke != WAIT_OBJECT_0 + 1) return WAIT_TIMEOUT;
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    return status;
  }

  std::string identifier = uniqueIdentifier();
  std::vector<si::Handover> received;
  WindowsInstanceGuard guard;
};

TEST_F(Guard, ASecondStartHandsItsDirectoryAndArgumentsToTheFirst) {
  ASSERT_EQ(claim(guard), si::Role::Running);
  ASSERT_NE(messageWindow(), nullptr);

  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // Non-ASCII characters in the directory test the wide-to-UTF-8 conversion of the handed-over
  // path.
  const std::wstring directory =
      std::wstring(temp) + L"sevaro-目录-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(directory.c_str(), nullptr);
  wchar_t program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  const std::wstring flag = std::wstring(kSecondInstanceFlag) + wide(identifier);
  std::wstring commandLine =
      L"\"" + std::wstring(program) + L"\" " + flag + L" \"an argument\" 预订";

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The child starts in directory, which it must report as its working directory.
  ASSERT_TRUE(CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             directory.c_str(), &startup, &process));
  CloseHandle(process.hThread);
  const DWORD status = waitPumping(process.hProcess);
  CloseHandle(process.hProcess);
  RemoveDirectoryW(directory.c_str());

  EXPECT_EQ(status, 0u);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].workingDirectory, toUtf8(directory));
  const std::vector<std::string> arguments{toUtf8(program), toUtf8(flag), "an argument", "预订"};
  EXPECT_EQ(received[0].arguments, arguments);
}

TEST_F(Guard, TakesBothKindsOfHandOverAndIgnoresOthers) {
  ASSERT_EQ(claim(guard), si::Role::Running);
  HWND window = messageWindow();
  ASSERT_NE(window, nullptr);
  const si::Handover current{"C:\\dir", {"a.exe", "b c"}};
  struct Case {
    const char* name;
    ULONG_PTR kind;
    std::string payload;
    std::optional<si::Handover> expected;
  };
  const Case cases[] = {
      {"current", si::kHandoverKind, si::encodeHandover(current), current},
      {"legacy", si::kLegacyHandoverKind, std::string("C:\\old|a.exe|x\0ignored", 22),
       si::Handover{"C:\\old", {"a.exe", "x"}}},
      {"unknown kind", 7, si::encodeHandover(current), std::nullopt},
      {"over the limit", si::kHandoverKind, std::string(si::kMaxHandoverBytes + 1, 'x'),
       std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    received.clear();
    COPYDATASTRUCT data{};
    data.dwData = testCase.kind;
    data.cbData = static_cast<DWORD>(testCase.payload.size());
    data.lpData = const_cast<char*>(testCase.payload.data());
    // The window answers TRUE even for payloads it ignores.
    EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), TRUE);
    if (testCase.expected) {
      ASSERT_EQ(received.size(), 1u);
      EXPECT_EQ(received[0], *testCase.expected);
    } else {
      EXPECT_TRUE(received.empty());
    }
  }
}

TEST_F(Guard, AStartThatFindsNoWindowEndsWithoutHandingOver) {
  // A running instance, in another thread, that has its mutex but no window yet.
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Mutex ownership belongs to a thread, so a separate thread holds it and later releases it
  // itself.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread instance([&] {
    HANDLE mutex =
        CreateMutexW(nullptr, TRUE, wide(identifier + std::string(si::kLockSuffix)).c_str());
    SetEvent(held);
    WaitForSingleObject(done, INFINITE);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  WaitForSingleObject(held, INFINITE);
  // Finding the lock held is enough to report HandedOver, even though no window took the handover.
  EXPECT_EQ(claim(guard), si::Role::HandedOver);
  // handOver reports false when no window exists for the identifier.
  EXPECT_FALSE(handOver(identifier, si::kHandoverKind, "C:\\x"));
  EXPECT_EQ(messageWindow(), nullptr);
  SetEvent(done);
  instance.join();
  CloseHandle(held);
  CloseHandle(done);
}

TEST_F(Guard, AStartWhileTheInstanceIsEndingRunsInstead) {
  ASSERT_EQ(claim(guard), si::Role::Running);
  // The instance has left its message loop: the later start's hand-over waits
  // unanswered until the instance lets go of its window and mutex.
  wchar_t program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  std::wstring commandLine =
      L"\"" + std::wstring(program) + L"\" " + std::wstring(kSecondInstanceFlag) + wide(identifier);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  CloseHandle(process.hThread);
  // Gives the child time to find the window and send. This thread does not pump meanwhile, so the
  // send waits. release then removes the window and mutex, and the child claims the identifier
  // instead.
  Sleep(500);
  guard.release();
  const DWORD status = waitPumping(process.hProcess);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, static_cast<DWORD>(kDidNotHandOver));
  EXPECT_TRUE(received.empty());
}

TEST_F(Guard, AfterReleaseANewStartRuns) {
  ASSERT_EQ(claim(guard), si::Role::Running);
  guard.release();
  // release takes the message window down.
  EXPECT_EQ(messageWindow(), nullptr);
  WindowsInstanceGuard next;
  // The same identifier can be claimed again by a new guard.
  EXPECT_EQ(claim(next), si::Role::Running);
  EXPECT_NE(messageWindow(), nullptr);
}

TEST(CurrentHandover, IsThisProcessDirectoryAndCommandLine) {
  const si::Handover own = currentHandover();
  wchar_t directory[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, directory), 0u);
  EXPECT_EQ(own.workingDirectory, toUtf8(directory));
  wchar_t program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  ASSERT_FALSE(own.arguments.empty());
  // The first argument is the test program's own path.
  EXPECT_NE(own.arguments[0].find("windows_instance_tests"), std::string::npos) << own.arguments[0];
}

}  // namespace
}  // namespace sevaro::platform::windows::instance

int main(int argc, char** argv) {
  using namespace sevaro::platform::windows::instance;
  int count = 0;
  // Reads the wide command line rather than argv, so non-ASCII arguments arrive intact.
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; arguments && i < count; ++i) {
    const std::wstring_view argument = arguments[i];
    if (argument.starts_with(kSecondInstanceFlag)) {
      const std::string identifier = toUtf8(argument.substr(kSecondInstanceFlag.size()));
      // Freed before claiming, since the identifier has already been copied out.
      LocalFree(static_cast<HLOCAL>(arguments));
      WindowsInstanceGuard guard;
      // No callback: the process ends right after claiming, so it never receives a handover.
      const auto role = guard.claim(identifier, currentHandover(), {});
      return role == sevaro::single_instance::Role::HandedOver ? 0 : kDidNotHandOver;
    }
  }
  // The path without the flag frees the array and runs the tests normally.
  LocalFree(static_cast<HLOCAL>(arguments));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
