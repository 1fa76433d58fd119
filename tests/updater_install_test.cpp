/*
 * Tests the Linux installer that swaps the running executable for new bytes. A successful swap
 * keeps the file's permission bits, writes through a symbolic link to the real file and leaves
 * nothing else in the folder. Refused packages and bad targets leave the old program as it was. A
 * forked child process checks the error given when the folder cannot be written. A table checks
 * which bundle type follows from the program's path, and a package-manager path is refused before
 * any file is touched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/update/executable_installer.h"
#include "updater_test_support.h"

namespace sevaro::platform::linux_os::update {
namespace {

using updater::ErrorKind;
using updater::testing::bytesOf;
using updater::testing::listFiles;
using updater::testing::readFile;
using updater::testing::Scratch;
using updater::testing::writeFile;

// Both contents begin with the ELF magic, so the installer accepts them as Linux programs; kNew is
// padded to over 100000 bytes so the swap writes far more than the old file held.
const std::string kOld =
    "\x7f"
    "ELF the running program";
const std::string kNew =
    "\x7f"
    "ELF the new program " +
    std::string(100000, 'n');

// Masks with 07777 to keep only permission, setuid, setgid and sticky bits, dropping the file-type
// bits so the result compares directly with a chmod mode; a failing stat is recorded by EXPECT_EQ
// and yields 0.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(UpdaterLinuxInstall, ReplacesTheProgramKeepingItsPermissions) {
  // Each mode gets its own Scratch, so files left by an earlier round cannot affect the folder
  // listing checked below.
  for (const mode_t mode : {0755, 0700, 0775}) {
    Scratch scratch;
    const auto program = scratch.path() / "sevaro";
    writeFile(program, kOld);
    ASSERT_EQ(::chmod(program.c_str(), mode), 0);
    ExecutableInstaller installer(program);
    auto outcome = installer.install(bytesOf(kNew));
    ASSERT_TRUE(outcome) << outcome.error().message;
    // On success the caller is told to start the new copy, and it is found at the same path as
    // before.
    EXPECT_EQ(outcome->next, updater::InstallOutcome::Next::StartNewCopy);
    EXPECT_EQ(outcome->executable, program);
    EXPECT_EQ(readFile(program), kNew);
    EXPECT_EQ(modeOf(program), mode);
    // Only the program may remain: any temporary file made during the swap must be gone once
    // install returns.
    EXPECT_EQ(listFiles(scratch.path()), std::vector<std::string>{"sevaro"});
  }
}

TEST(UpdaterLinuxInstall, ReplacesTheFileALinkPointsTo) {
  Scratch scratch;
  std::filesystem::create_directories(scratch.path() / "opt" / "sevaro");
  const auto real = scratch.path() / "opt" / "sevaro" / "sevaro";
  const auto link = scratch.path() / "sevaro";
  writeFile(real, kOld);
  ::chmod(real.c_str(), 0755);
  std::filesystem::create_symlink(real, link);
  // Called with the link path; afterwards the link must still be a link and the file it points to
  // must hold the new bytes.
  auto replaced = replaceExecutable(link, bytesOf(kNew));
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(real), kNew);
}

TEST(UpdaterLinuxInstall, FailuresLeaveTheRunningProgramUntouched) {
  Scratch scratch;
  const auto program = scratch.path() / "sevaro";
  writeFile(program, kOld);
  ::chmod(program.c_str(), 0755);
  // A ZIP archive is refused with the same "Windows installer" wording as an MZ program; a missing
  // file and a folder are Install errors rather than Package errors.
  struct Case {
    const char* name;
    std::filesystem::path executable;
    std::string package;
    ErrorKind kind;
    const char* error;
  } cases[] = {
      {"a Windows installer", program, "MZ setup", ErrorKind::Package, "Windows installer"},
      {"a ZIP archive", program, "PK\x03\x04", ErrorKind::Package, "Windows installer"},
      {"unknown bytes", program, "#!/bin/sh\nrm -rf /\n", ErrorKind::Package,
       "unknown binary format"},
      {"no program there", scratch.path() / "missing", kNew, ErrorKind::Install, "cannot update"},
      {"a folder, not a program", scratch.path(), kNew, ErrorKind::Install, "not a regular file"},
  };
  // Every case shares one program file, so after each failure it must still hold kOld and the
  // folder must hold nothing else.
  for (const auto& c : cases) {
    ExecutableInstaller installer(c.executable);
    auto outcome = installer.install(bytesOf(c.package));
    ASSERT_FALSE(outcome) << c.name;
    EXPECT_EQ(outcome.error().kind, c.kind) << c.name;
    EXPECT_NE(outcome.error().message.find(c.error), std::string::npos)
        << c.name << ": " << outcome.error().message;
    EXPECT_EQ(readFile(program), kOld) << c.name;
    EXPECT_EQ(listFiles(scratch.path()), std::vector<std::string>{"sevaro"}) << c.name;
  }
}

// Runs `work` as a user who may not write to the folder: a child process that
// gives up root when the tests run as root, else the calling user after the
// folder was made read-only. Returns the error kind and message, or "" on success.
std::string replaceAsUnprivilegedUser(const std::filesystem::path& folder,
                                      const std::filesystem::path& program) {
  // The pipe carries the child's report to the parent; the child ends with _exit so none of the
  // test framework's teardown runs in the forked copy.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string report;
    // Root ignores folder permissions, so a root child drops to the nobody ids; setgid comes
    // before setuid because after setuid the process may no longer change its group.
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) report = "cannot drop root";
    } else if (::chmod(folder.c_str(), 0555) != 0) {
      report = "cannot make the folder read-only";
    }
    if (report.empty()) {
      auto replaced = replaceExecutable(program, bytesOf(kNew));
      // The prefix tells NotWritable apart from any other error kind, which the caller checks with
      // starts_with.
      report = replaced ? ""
                        : (replaced.error().kind == ErrorKind::NotWritable ? "NotWritable: "
                                                                           : "other: ") +
                              replaced.error().message;
    }
    (void)!::write(pipeEnds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  // The parent closed its write end first; otherwise read would never see end of file once the
  // child exits.
  std::string report;
  char buffer[512];
  for (ssize_t n = 0; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, n);
  ::close(pipeEnds[0]);
  // The child is reaped, then the folder is made writable again whatever the child did, so the
  // scratch area can be cleared afterwards.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(folder.c_str(), 0755);
  return report;
}

TEST(UpdaterLinuxInstall, AFolderTheUserMayNotWriteIsNamedAsSuch) {
  Scratch scratch;
  const auto folder = scratch.path() / "system";
  std::filesystem::create_directories(folder);
  const auto program = folder / "sevaro";
  writeFile(program, kOld);
  ::chmod(program.c_str(), 0755);
  ::chmod(scratch.path().c_str(), 0755);  // the unprivileged user must reach the folder

  // Expects the specific NotWritable message naming a system-wide install, and an unchanged
  // program with no leftover files.
  const std::string report = replaceAsUnprivilegedUser(folder, program);
  EXPECT_TRUE(report.starts_with("NotWritable: ")) << report;
  EXPECT_NE(report.find("is not writable by this user (the program is installed system-wide)"),
            std::string::npos)
      << report;
  EXPECT_EQ(readFile(program), kOld);
  EXPECT_EQ(listFiles(folder), std::vector<std::string>{"sevaro"});
}

// Only paths under /usr but outside /usr/local give the deb bundle type, after ".." is resolved;
// "/usrlocal" is not taken as /usr, and relative or empty paths get the default type.
TEST(UpdaterLinuxInstall, TheBundleKindFollowsWhereTheProgramLies) {
  const struct {
    const char* executable;
    std::string_view bundleType;
  } cases[] = {
      {"/usr/bin/sevaro", kDebBundleType},
      {"/usr/lib/sevaro/sevaro", kDebBundleType},
      {"/usr/bin/../lib/sevaro/sevaro", kDebBundleType},
      {"/usr/local/bin/sevaro", kBundleType},
      {"/usr/bin/../local/bin/sevaro", kBundleType},
      {"/usrlocal/sevaro", kBundleType},
      {"/home/staff/.local/bin/sevaro", kBundleType},
      {"/opt/sevaro/sevaro", kBundleType},
      {"usr/bin/sevaro", kBundleType},
      {"", kBundleType},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bundleTypeOf(c.executable), c.bundleType) << c.executable;
    // updateTarget must report the same bundle type as bundleTypeOf for every path.
    EXPECT_EQ(updateTarget(c.executable).bundleType, c.bundleType) << c.executable;
  }
}

TEST(UpdaterLinuxInstall, AProgramOfThePackageManagerIsNeverReplaced) {
  // Not a real file: were the refusal missing, the install would fail on the
  // missing file instead, with another message.
  ExecutableInstaller installer("/usr/lib/sevaro-absent/sevaro");
  // The refusal is an Install error whose message names the system's package manager.
  auto result = installer.install(bytesOf(kNew));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Install);
  EXPECT_NE(result.error().message.find("installed by the system's package manager"),
            std::string::npos)
      << result.error().message;
}

}  // namespace
}  // namespace sevaro::platform::linux_os::update
