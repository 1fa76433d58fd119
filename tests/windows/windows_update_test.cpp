// The Windows installer start and the update target.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/update/shell_installer.h"
#include "platform/windows/update/update_target.h"
#include "windows_test_support.h"

namespace sevaro::platform::windows::update {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnvironment;
using testing::ScratchFolder;

// Copies the characters of text into bytes one for one, so package contents can be written as
// string literals.
std::vector<std::byte> bytesOf(std::string_view text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  return {data, data + text.size()};
}

bool isEmptyFolder(const std::filesystem::path& folder) {
  return std::filesystem::is_empty(folder);
}

TEST(ShellInstaller, StartsTheSetupProgramWithTheUpdateParametersAndOurArguments) {
  ScratchFolder temp;
  ScratchFolder records;
  const auto record = records.path() / "record.txt";
  // Names the record file in a variable that the setup program started by the installer inherits.
  const ScopedEnvironment recordTo(L"SEVARO_TEST_RECORD", record.wstring());
  // The arguments cover spaces, embedded quotes, a trailing backslash and non-ASCII text, each of
  // which must survive quoting onto the command line unchanged.
  const std::vector<std::string> arguments{"plain", "two words", "say \"hi\"", "C:\\ends in\\",
                                           "门店"};
  ShellInstaller installer(arguments, temp.path());

  // The recorder program from the build tree serves as the setup program.
  const auto outcome =
      installer.install(testing::readBytes(testing::buildPath(SEVARO_TEST_RECORDER)));

  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  // Exit means the running program is to end after starting the setup program.
  EXPECT_EQ(outcome->next, updater::InstallOutcome::Next::Exit);
  // The setup program runs on its own, so the test polls up to 30 s for its record.
  const auto lines = testing::waitForRecord(record, 30s);
  ASSERT_TRUE(lines.has_value()) << "the setup program did not run";
  ASSERT_FALSE(lines->empty());
  // It ran from its own folder under the temp folder, which stays for it.
  const std::filesystem::path program((*lines)[0]);
  EXPECT_EQ(program.filename(), updater::kSetupProgramName);
  EXPECT_TRUE(std::filesystem::equivalent(program.parent_path().parent_path(), temp.path()));
  EXPECT_TRUE(program.parent_path().filename().string().starts_with(updater::kTempFolderPrefix));
  const std::vector<std::string> expected{
      "/P", "/UPDATE", "/R", "/ARGS", "plain", "two words", "say \"hi\"", "C:\\ends in\\", "门店"};
  // The first record line is the program path; the rest are its arguments, with the fixed update
  // parameters first and ours after them.
  EXPECT_EQ(std::vector<std::string>(lines->begin() + 1, lines->end()), expected);
}

struct MsiCase {
  const char* name;
  std::optional<std::wstring> systemRoot;
  std::string program;
};

class ShellInstallerMsi : public ::testing::TestWithParam<MsiCase> {};

TEST_P(ShellInstallerMsi, StartsMsiexecFromTheSystemFolderWithThePackage) {
  ScratchFolder temp;
  // The Unset case removes SYSTEMROOT for this test, and the variable is put back afterwards.
  const ScopedEnvironment systemRoot(L"SYSTEMROOT", GetParam().systemRoot);
  std::optional<updater::Command> started;
  // The launcher given here only keeps the command, so nothing is started.
  ShellInstaller installer(
      {"--x", "a b"}, temp.path(), updater::InstallMode::Passive,
      [&](const updater::Command& command) -> std::expected<void, std::string> {
        started = command;
        return {};
      });
  // These are bytes the installer takes as an MSI package rather than as a program.
  const auto package = bytesOf("\xD0\xCF\x11\xE0 an MSI package");

  const auto outcome = installer.install(package);

  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  EXPECT_EQ(outcome->next, updater::InstallOutcome::Next::Exit);
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->program, GetParam().program);
  const std::string prefix = "/i \"";
  ASSERT_TRUE(started->parameters.starts_with(prefix)) << started->parameters;
  // The package path is the text between the quote after /i and the next quote.
  const auto pathEnd = started->parameters.find('"', prefix.size());
  const std::filesystem::path msi(
      started->parameters.substr(prefix.size(), pathEnd - prefix.size()));
  EXPECT_EQ(msi.filename(), updater::kMsiPackageName);
  // The package was written to that path with exactly the bytes passed in.
  EXPECT_EQ(testing::readBytes(msi), package);
  // Tracing LAUNCHAPPARGS: the arguments, quoted and joined, give "--x" "a b". Each quote in that
  // is doubled and the whole is wrapped in quotes, which gives """--x"" ""a b""".
  EXPECT_EQ(
      started->parameters.substr(pathEnd + 1),
      " /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"\"--x\"\" \"\"a b\"\"\"");
}

// Each case takes its test name from its name field; with SYSTEMROOT unset, the program is the
// bare file name.
INSTANTIATE_TEST_SUITE_P(SystemRoot, ShellInstallerMsi,
                         ::testing::Values(MsiCase{"FromTheEnvironment", L"D:\\Win dows",
                                                   "D:\\Win dows\\System32\\msiexec.exe"},
                                           MsiCase{"Unset", std::nullopt, "msiexec.exe"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::string package;
  updater::ErrorKind kind;
  std::string messagePart;
};

class ShellInstallerRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Nothing is left behind and the error says why.
TEST_P(ShellInstallerRefuses, LeavesNothingAndSaysWhy) {
  ScratchFolder temp;
  // The arguments are empty, so only the package decides the outcome.
  ShellInstaller installer({}, temp.path());

  const auto outcome = installer.install(bytesOf(GetParam().package));

  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, GetParam().kind);
  // An empty messagePart matches any message, since finding an empty string returns 0.
  EXPECT_NE(outcome.error().message.find(GetParam().messagePart), std::string::npos)
      << outcome.error().message;
  // The temp folder must be empty again after every refusal.
  EXPECT_TRUE(isEmptyFolder(temp.path()));
}

// A leading MZ marks a Windows program, so a broken one passes the package check and fails only
// when started, as an install error. ELF bytes and unknown bytes are refused as package errors.
INSTANTIATE_TEST_SUITE_P(
    Packages, ShellInstallerRefuses,
    ::testing::Values(
        // "MZ" but no program: the shell cannot start it.
        RefusedCase{"BrokenProgram", std::string("MZ") + std::string(300, '\x01'),
                    updater::ErrorKind::Install, "Windows error"},
        RefusedCase{"LinuxProgram",
                    "\x7F"
                    "ELF",
                    updater::ErrorKind::Package, "Linux"},
        RefusedCase{"UnknownBytes", "plain text", updater::ErrorKind::Package, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellInstaller, AFailedStartNamesTheLauncherError) {
  ScratchFolder temp;
  // The launcher fails, so the installer's error must carry the launcher's message.
  ShellInstaller installer({}, temp.path(), updater::InstallMode::Passive,
                           [](const updater::Command&) -> std::expected<void, std::string> {
                             return std::unexpected("Access is denied (Windows error 5)");
                           });

  const auto outcome = installer.install(bytesOf("\xD0\xCF\x11\xE0 package"));

  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, updater::ErrorKind::Install);
  EXPECT_NE(outcome.error().message.find("Windows error 5"), std::string::npos);
  // The package written before the failed start is removed again.
  EXPECT_TRUE(isEmptyFolder(temp.path()));
}

TEST(UpdateTarget, IsNsisOnlyBesideOurUninstaller) {
  ScratchFolder folder;
  const auto program = folder.path() / "sevaro.exe";
  // Without an uninstaller beside the program, the bundle type is unknown.
  EXPECT_EQ(updateTarget(program).bundleType, updater::kUnknownBundleType);

  // Only the presence of the file matters here, so two bytes are enough.
  std::ofstream(folder.path() / kUninstallerName) << "MZ";
  const auto target = updateTarget(program);
  EXPECT_EQ(target.os, "windows");
  EXPECT_EQ(target.arch, "x86_64");
  EXPECT_EQ(target.bundleType, kNsisBundleType);
}

TEST(UpdateTarget, TheRunningProgramIsThisTestBinary) {
  const auto executable = runningExecutable();
  ASSERT_TRUE(executable.has_value()) << executable.error();
  EXPECT_EQ(executable->filename(), "windows_update_tests.exe");
}

}  // namespace
}  // namespace sevaro::platform::windows::update
