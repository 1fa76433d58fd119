/*
 * Tests recognising package kinds by their first bytes and reading ZIP archives, stored, deflated
 * and malformed. It also tests preparing a Windows installer, which writes a setup program or MSI
 * package into a fresh temporary folder under a fixed name. Finally it checks the quoting of
 * Windows command-line arguments and the parameter strings built for setup programs and msiexec.
 * Archives come from buildZip, whose extra entry values set compression, flag bits, method and CRC
 * for the refusal cases.
 */
#include <gtest/gtest.h>

#include "updater/package.h"
#include "updater/windows_installer.h"
#include "updater/zip_reader.h"
#include "updater_test_support.h"

namespace sevaro::updater {
namespace {

using testing::buildZip;
using testing::bytesOf;
using testing::listFiles;
using testing::readFile;
using testing::Scratch;

// kSetup begins with MZ and is padded so deflating it shrinks it; kMsi begins with the four bytes
// sniffPackage maps to MsiPackage.
const std::string kSetup = "MZ\x90 an NSIS setup program " + std::string(3000, 'x');
const std::string kMsi = "\xD0\xCF\x11\xE0 an MSI package";

// A kind needs its full magic: the shorter prefixes "\x7fEL", "P" and "\xD0\xCF\x11" are unknown,
// as are empty input and a shell script.
TEST(UpdaterPackage, TellsTheKindByTheFirstBytes) {
  struct Case {
    std::string bytes;
    std::optional<PackageKind> kind;
  } cases[] = {
      {"PK\x03\x04...", PackageKind::ZipArchive},
      {"MZ\x90", PackageKind::WindowsProgram},
      {kMsi, PackageKind::MsiPackage},
      {"\x7f"
       "ELF\x02\x01\x01",
       PackageKind::ElfExecutable},
      {"\x7f"
       "EL",
       std::nullopt},
      {"P", std::nullopt},
      {"", std::nullopt},
      {"#!/bin/sh\n", std::nullopt},
      {"\xD0\xCF\x11", std::nullopt},
  };
  for (const auto& c : cases) {
    auto kind = sniffPackage(bytesOf(c.bytes));
    // Turns the result into an optional so failures compare against nullopt; each failure must
    // name an unknown binary format.
    EXPECT_EQ(kind ? std::optional(*kind) : std::nullopt, c.kind) << c.bytes;
    if (!kind) {
      EXPECT_NE(kind.error().find("unknown binary format"), std::string::npos);
    }
  }
}

// Entries keep their archive order, and an empty deflated entry must read back as empty.
TEST(UpdaterZip, ReadsStoredAndDeflatedEntries) {
  const std::string text = "readme " + std::string(5000, 'r');
  const std::string zip = buildZip({{"docs/", "", false},
                                    {"docs/readme.txt", text, true},
                                    {"setup.exe", kSetup, false},
                                    {"empty", "", true}});
  auto archive = zip::Archive::open(bytesOf(zip));
  ASSERT_TRUE(archive) << archive.error();
  ASSERT_EQ(archive->entries().size(), 4u);
  EXPECT_TRUE(archive->entries()[0].isDirectory());
  for (std::size_t i : {1u, 2u, 3u}) {
    const auto& entry = archive->entries()[i];
    // kMaxPackageBytes caps how many bytes an entry may inflate to.
    auto data = archive->read(entry, kMaxPackageBytes);
    ASSERT_TRUE(data) << entry.name << ": " << data.error();
    const std::string expected = i == 1 ? text : i == 2 ? kSetup : "";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->data()), data->size()), expected)
        << entry.name;
  }
}

TEST(UpdaterZip, RefusesArchivesAndEntriesItCannotReadSafely) {
  const std::string good = buildZip({{"setup.exe", kSetup}});
  // The end-of-central-directory record is 22 bytes when there is no archive comment; offsets into
  // it and into the central header follow the ZIP layout.
  const std::size_t end = good.size() - 22;             // end-of-central-directory record
  const std::size_t central = good.find("PK\x01\x02");  // the entry's central header
  // Writes a 32-bit value little-endian at the given offset of a copy of the good archive.
  auto with32 = [&](std::size_t at, std::uint32_t value) {
    std::string out = good;
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
    return out;
  };
  std::string multiDisk = good;
  // Offset 4 of the end record is this disk's number; 1 makes it one part of several.
  multiDisk[end + 4] = 1;
  // With one entry, the central directory runs from its header to the end record.
  const auto directorySize = static_cast<std::uint32_t>(end - central);
  const auto setupSize = static_cast<std::uint32_t>(kSetup.size());
  struct Case {
    const char* name;
    std::string archive;
    const char* error;  // from opening or else from reading the first entry
  } cases[] = {
      {"not an archive", "PK\x03\x04 but nothing else", "no end-of-central-directory"},
      {"truncated", good.substr(0, good.size() - 1), "no end-of-central-directory"},
      {"ZIP64 directory", with32(end + 12, 0xFFFFFFFF), "ZIP64 archives are not supported"},
      {"ZIP64 entry", with32(central + 24, 0xFFFFFFFF), "ZIP64 archives are not supported"},
      {"several disks", multiDisk, "multi-part"},
      {"directory past its end", with32(end + 12, directorySize + 5), "central directory"},
      {"directory before the start", with32(end + 16, 0xFFFFFF00), "central directory"},
      {"encrypted", buildZip({{"setup.exe", kSetup, true, 0x0001}}), "is encrypted"},
      {"strongly encrypted", buildZip({{"setup.exe", kSetup, true, 0x0040}}), "is encrypted"},
      {"bzip2", buildZip({{"setup.exe", kSetup, true, 0, 12}}), "compression method 12"},
      {"bad CRC", buildZip({{"setup.exe", kSetup, true, 0, 0xFFFF, 1}}), "CRC-32"},
      {"stored bytes marked deflated", buildZip({{"setup.exe", kSetup, false, 0, 8}}),
       "does not inflate"},
      {"inflates to more than declared", with32(central + 24, setupSize - 1),
       "does not inflate to its declared size"},
      {"inflates to less than declared", with32(central + 24, setupSize + 1),
       "does not inflate to its declared size"},
      {"data beyond the directory", with32(central + 20, directorySize + 1000), "reaches beyond"},
      {"local header elsewhere", with32(central + 42, 16), "no valid local header"},
  };
  // The error is taken from the first stage that fails: opening, finding an entry, then reading
  // it.
  for (const auto& c : cases) {
    std::string result;
    auto archive = zip::Archive::open(bytesOf(c.archive));
    if (!archive) {
      result = archive.error();
    } else if (archive->entries().empty()) {
      result = "no entries";
    } else if (auto data = archive->read(archive->entries()[0], kMaxPackageBytes); !data) {
      result = data.error();
    }
    EXPECT_NE(result.find(c.error), std::string::npos) << c.name << ": " << result;
  }
  auto archive = zip::Archive::open(bytesOf(good));
  // A cap one byte below the entry's real size is refused with "is larger than".
  auto capped = archive->read(archive->entries()[0], kSetup.size() - 1);
  ASSERT_FALSE(capped);
  EXPECT_NE(capped.error().find("is larger than"), std::string::npos);
}

// Whatever the entry name, even one with ".." or an absolute path, the installer lands in a new
// folder under the given root with the fixed name for its kind.
TEST(UpdaterWindowsInstaller, WritesTheInstallerUnderOurOwnNameIntoAFreshFolder) {
  Scratch scratch;
  const auto root = scratch.path() / "temp";
  std::filesystem::create_directories(root / "a" / "b");
  struct Case {
    const char* name;
    std::string package;
    std::string expected;
    InstallerKind kind;
    std::string_view file;
  } cases[] = {
      {"setup program", kSetup, kSetup, InstallerKind::SetupProgram, kSetupProgramName},
      {"MSI package", kMsi, kMsi, InstallerKind::MsiPackage, kMsiPackageName},
      {"ZIP: first installer entry",
       buildZip({{"README.txt", "hello"},
                 {"bin/", ""},
                 {"Sevaro-Setup.EXE", kSetup},
                 {"other.msi", kMsi}}),
       kSetup, InstallerKind::SetupProgram, kSetupProgramName},
      {"ZIP: MSI first", buildZip({{"x/sevaro.msi", kMsi, false}, {"setup.exe", kSetup}}), kMsi,
       InstallerKind::MsiPackage, kMsiPackageName},
      {"ZIP: entry name escaping the folder", buildZip({{"../../../evil.exe", kSetup}}), kSetup,
       InstallerKind::SetupProgram, kSetupProgramName},
      {"ZIP: absolute entry name", buildZip({{"/tmp/evil.exe", kSetup}}), kSetup,
       InstallerKind::SetupProgram, kSetupProgramName},
  };
  // The snapshot before each case lets the check after the block show that destroying the result
  // also removed its folder.
  for (const auto& c : cases) {
    const auto before = listFiles(scratch.path());
    {
      auto prepared =
          prepareWindowsInstaller(bytesOf(c.package), root / "a" / "b", kMaxPackageBytes);
      ASSERT_TRUE(prepared) << c.name << ": " << prepared.error().message;
      EXPECT_EQ(prepared->kind, c.kind) << c.name;
      EXPECT_EQ(prepared->path.parent_path(), prepared->folder.path()) << c.name;
      EXPECT_EQ(prepared->path.filename(), c.file) << c.name;
      EXPECT_EQ(prepared->folder.path().parent_path(), root / "a" / "b") << c.name;
      EXPECT_TRUE(prepared->folder.path().filename().string().starts_with(kTempFolderPrefix));
      EXPECT_EQ(readFile(prepared->path), c.expected) << c.name;
      EXPECT_EQ(listFiles(prepared->folder.path()), std::vector<std::string>{std::string(c.file)})
          << c.name;
    }
    // Nothing else was written anywhere, and the folder went with the installer.
    EXPECT_EQ(listFiles(scratch.path()), before) << c.name;
  }
}

// A folder named setup.exe/ is not an installer; an encrypted entry is an Archive error, while a
// Linux program and unknown bytes are Package errors.
TEST(UpdaterWindowsInstaller, RefusesPackagesWithoutAWindowsInstaller) {
  Scratch scratch;
  struct Case {
    const char* name;
    std::string package;
    ErrorKind kind;
    const char* error;
  } cases[] = {
      {"no installer in the ZIP", buildZip({{"setup.exe/", ""}, {"readme.txt", "x"}}),
       ErrorKind::Package, "holds no installer"},
      {"encrypted installer", buildZip({{"setup.exe", kSetup, true, 1}}), ErrorKind::Archive,
       "encrypted"},
      {"Linux program",
       "\x7f"
       "ELF",
       ErrorKind::Package, "Linux program"},
      {"unknown bytes", "<html>", ErrorKind::Package, "unknown binary format"},
  };
  for (const auto& c : cases) {
    auto prepared = prepareWindowsInstaller(bytesOf(c.package), scratch.path(), kMaxPackageBytes);
    ASSERT_FALSE(prepared) << c.name;
    EXPECT_EQ(prepared.error().kind, c.kind) << c.name;
    EXPECT_NE(prepared.error().message.find(c.error), std::string::npos)
        << c.name << ": " << prepared.error().message;
  }
  // Failed preparations leave no temporary folder behind.
  EXPECT_TRUE(listFiles(scratch.path()).empty());
  // A missing parent folder fails while making the temporary folder.
  auto noFolder =
      prepareWindowsInstaller(bytesOf(kSetup), scratch.path() / "missing", kMaxPackageBytes);
  ASSERT_FALSE(noFolder);
  EXPECT_NE(noFolder.error().message.find("cannot make a temporary folder"), std::string::npos);
}

// Every argument is wrapped in quotes, even when empty or plain; quotes are escaped, and
// backslashes are doubled only before a quote or the closing quote, so "a\\b" is unchanged while a
// trailing backslash and "a\"b" gain extras.
TEST(UpdaterWindowsInstaller, QuotesArgumentsForTheProgramsArgumentParser) {
  struct Case {
    const char* argument;
    const char* quoted;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"two words", R"("two words")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
      {R"(a\\b)", R"("a\\b")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {"座位", "\"座位\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteWindowsArgument(c.argument), c.quoted) << c.argument;
}

// Passive adds /P and Quiet adds /S, both with /R; BasicUi has neither, and /ARGS always ends the
// list, followed by each quoted argument.
TEST(UpdaterWindowsInstaller, BuildsTheInstallerCommandLines) {
  const std::vector<std::string> none;
  const std::vector<std::string> args{"--minimized", "C:\\a b\\"};
  struct SetupCase {
    InstallMode mode;
    const std::vector<std::string>* args;
    const char* parameters;
  } setupCases[] = {
      {InstallMode::Passive, &none, "/P /UPDATE /R /ARGS"},
      {InstallMode::Passive, &args, R"(/P /UPDATE /R /ARGS "--minimized" "C:\a b\\")"},
      {InstallMode::Quiet, &args, R"(/S /UPDATE /R /ARGS "--minimized" "C:\a b\\")"},
      {InstallMode::BasicUi, &none, "/UPDATE /ARGS"},
  };
  for (const auto& c : setupCases) {
    EXPECT_EQ(setupProgramParameters(c.mode, *c.args), c.parameters);
  }

  const std::string msi = R"(C:\Users\x\AppData\Local\Temp\sevaro-update-1\sevaro-setup.msi)";
  struct MsiCase {
    // A missing or empty system root gives a bare msiexec.exe, otherwise the System32 copy under
    // it; modes map to /passive, /quiet and /qb+, and arguments go into LAUNCHAPPARGS with their
    // quotes doubled.
    std::optional<std::string> systemRoot;
    InstallMode mode;
    const std::vector<std::string>* args;
    const char* program;
    std::string parameters;
  } msiCases[] = {
      {R"(C:\Windows)", InstallMode::Passive, &none, R"(C:\Windows\System32\msiexec.exe)",
       "/i \"" + msi + "\" /passive /promptrestart AUTOLAUNCHAPP=True"},
      {std::nullopt, InstallMode::Passive, &none, "msiexec.exe",
       "/i \"" + msi + "\" /passive /promptrestart AUTOLAUNCHAPP=True"},
      {"", InstallMode::Quiet, &none, "msiexec.exe",
       "/i \"" + msi + "\" /quiet /promptrestart AUTOLAUNCHAPP=True"},
      {R"(D:\WIN)", InstallMode::BasicUi, &args, R"(D:\WIN\System32\msiexec.exe)",
       "/i \"" + msi + "\" /qb+ /promptrestart AUTOLAUNCHAPP=True " +
           R"(LAUNCHAPPARGS="""--minimized"" ""C:\a b\\""")"},
  };
  for (const auto& c : msiCases) {
    const Command command = msiexecCommand(c.systemRoot, msi, c.mode, *c.args);
    EXPECT_EQ(command.program, c.program);
    EXPECT_EQ(command.parameters, c.parameters);
  }
}

}  // namespace
}  // namespace sevaro::updater
