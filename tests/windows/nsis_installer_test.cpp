// Our NSIS setup program (built around record_arguments as the program):
// a silent install, an update with a restart, and a silent uninstall.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/update/update_target.h"
#include "windows_test_support.h"

namespace sevaro::platform::windows::update {
namespace {

using namespace std::chrono_literals;

// The uninstall entry lives under HKEY_CURRENT_USER, which is how these tests tell that the
// installation is per user.
constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.kelvantor.sevarodesk";

// Returns an empty path when the variable is unset or does not fit in MAX_PATH characters, since a
// buffer that is too small makes GetEnvironmentVariableW return the size it needs.
std::filesystem::path environmentFolder(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::filesystem::path(value) : std::filesystem::path();
}

// size is in bytes, as RegGetValueW expects. Any failure, such as a missing value, a non-string
// type or a value too long for the buffer, gives nullopt.
std::optional<std::wstring> uninstallValue(const wchar_t* name) {
  wchar_t value[1024];
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

bool uninstallKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// Wraps a path in double quotes so that a folder with spaces stays one argument on a command line.
std::wstring quoted(const std::filesystem::path& path) { return L"\"" + path.wstring() + L"\""; }

class NsisInstaller : public ::testing::Test {
 protected:
  // Refuses to run over an existing installation, because the tests check that the uninstall key
  // and folder appear and later disappear.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(setup_)) << setup_ << " was not built";
    ASSERT_FALSE(localAppData_.empty());
    ASSERT_FALSE(uninstallKeyExists()) << "an earlier copy is installed in this Wine prefix";
  }

  // Members are built in declaration order, so localAppData_ is ready before folder_ and records_
  // before record_.
  const std::filesystem::path setup_ = testing::buildPath(SEVARO_TEST_SETUP);
  const std::filesystem::path localAppData_ = environmentFolder(L"LOCALAPPDATA");
  const std::filesystem::path folder_ = localAppData_ / "Programs" / "Sevaro";
  const std::filesystem::path shortcut_ = environmentFolder(L"APPDATA") / "Microsoft" / "Windows" /
                                          "Start Menu" / "Programs" / "Sevaro.lnk";
  testing::ScratchFolder records_;
  const std::filesystem::path record_ = records_.path() / "record.txt";
  // Pairs SEVARO_TEST_RECORD with record_ for the fixture's lifetime. The installed program writes
  // its path and arguments there, so the file existing shows that the program ran.
  const testing::ScopedEnvironment recordTo_{L"SEVARO_TEST_RECORD", record_.wstring()};
};

// One story, as the steps depend on each other: install, update, uninstall.
TEST_F(NsisInstaller, InstallsPerUserUpdatesWithRestartAndUninstalls) {
  // /S runs the setup program silently; without /R the program must not start, as checked below.
  ASSERT_EQ(testing::runAndWait(quoted(setup_) + L" /S", 120s), 0ul);

  const auto program = folder_ / "sevaro.exe";
  EXPECT_TRUE(std::filesystem::is_regular_file(program));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / kUninstallerName));
  EXPECT_TRUE(std::filesystem::is_regular_file(shortcut_)) << shortcut_;
  EXPECT_EQ(uninstallValue(L"DisplayName"), L"Sevaro");
  EXPECT_EQ(uninstallValue(L"DisplayVersion"), L"0.1.0");
  EXPECT_EQ(uninstallValue(L"UninstallString"), quoted(folder_ / kUninstallerName));
  ASSERT_TRUE(uninstallValue(L"InstallLocation").has_value());
  EXPECT_TRUE(std::filesystem::equivalent(*uninstallValue(L"InstallLocation"), folder_));
  EXPECT_FALSE(uninstallValue(L"Publisher").has_value());
  EXPECT_EQ(updateTarget(program).bundleType, kNsisBundleType);
  EXPECT_FALSE(std::filesystem::exists(record_))
      << "a silent install without /R started the program";

  // What the update service passes: the program starts again with its arguments.
  ASSERT_EQ(testing::runAndWait(quoted(setup_) + L" /S /UPDATE /R /ARGS \"two words\" \"/S\" plain",
                                120s),
            0ul);
  // The first recorded line is the path the program ran from and the rest are its arguments; "/S"
  // among them shows that the setup program passed it on rather than taking it.
  const auto lines = testing::waitForRecord(record_, 30s);
  ASSERT_TRUE(lines.has_value()) << "/R did not start the program";
  ASSERT_FALSE(lines->empty());
  EXPECT_TRUE(std::filesystem::equivalent((*lines)[0], program));
  EXPECT_EQ(std::vector<std::string>(lines->begin() + 1, lines->end()),
            (std::vector<std::string>{"two words", "/S", "plain"}));

  // The uninstaller runs from a copy of itself in the temp folder and returns
  // at once: wait for its work.
  ASSERT_EQ(testing::runAndWait(quoted(folder_ / kUninstallerName) + L" /S", 120s), 0ul);
  // Polls every 200 ms for up to a minute until the folder and the uninstall key are both gone;
  // the checks below then report whatever is left.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while ((std::filesystem::exists(folder_) || uninstallKeyExists()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_));
  EXPECT_FALSE(std::filesystem::exists(shortcut_));
  EXPECT_FALSE(uninstallKeyExists());
}

// An installation over a running copy closes it before the files are replaced.
TEST_F(NsisInstaller, ClosesARunningCopyBeforeReplacingIt) {
  ASSERT_EQ(testing::runAndWait(quoted(setup_) + L" /S", 120s), 0ul);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION running{};
  // CreateProcessW may write into its command line, so it gets a mutable buffer and not a literal.
  std::wstring commandLine = quoted(folder_ / "sevaro.exe") + L" --stay";
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &running));
  CloseHandle(running.hThread);
  // The copy writes its record before it sleeps, so a record means it is running when the setup
  // program starts.
  ASSERT_TRUE(testing::waitForRecord(record_, 30s).has_value());

  const auto reinstalled = testing::runAndWait(quoted(setup_) + L" /S", 120s);

  // A zero timeout only asks whether the copy has already ended, without waiting; a copy still
  // alive is terminated so that it does not outlast the test.
  const bool ended = WaitForSingleObject(running.hProcess, 0) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(running.hProcess, 1);
  CloseHandle(running.hProcess);
  EXPECT_EQ(reinstalled, 0ul);
  EXPECT_TRUE(ended) << "the running copy was left running";
  // Uninstalls and waits for the key to go, so the next test's SetUp finds no earlier
  // installation.
  testing::runAndWait(quoted(folder_ / kUninstallerName) + L" /S", 120s);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (uninstallKeyExists() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
}

}  // namespace
}  // namespace sevaro::platform::windows::update
