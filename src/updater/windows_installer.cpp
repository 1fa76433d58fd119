/*
 * Turns a downloaded package into an installer file on disk and builds the command lines that run
 * it. prepareWindowsInstaller identifies the package by its content: a setup program or MSI is
 * used as is, and a ZIP yields its first .exe or .msi entry. The chosen bytes are written into a
 * new temporary folder under a fixed name per kind, and the returned PreparedInstaller holds the
 * folder together with the path. setupProgramParameters and msiexecCommand both quote extra
 * arguments through quoteWindowsArgument.
 */
#include "updater/windows_installer.h"

#include <algorithm>
#include <cctype>

#include "updater/package.h"
#include "updater/zip_reader.h"

namespace sevaro::updater {
namespace {

// Only the text is lowered, so the suffix must be given in lowercase; "SETUP.EXE" matches ".exe".
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         std::ranges::equal(text.substr(text.size() - suffix.size()), suffix, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

std::optional<InstallerKind> installerKindOf(const zip::Entry& entry) {
  // A directory entry is never chosen, even one whose name ends in ".exe".
  if (entry.isDirectory()) return std::nullopt;
  if (endsWithIgnoringCase(entry.name, ".exe")) return InstallerKind::SetupProgram;
  if (endsWithIgnoringCase(entry.name, ".msi")) return InstallerKind::MsiPackage;
  return std::nullopt;
}

std::string joinQuoted(std::span<const std::string> arguments) {
  std::string out;
  for (const auto& argument : arguments) {
    if (!out.empty()) out += ' ';
    out += quoteWindowsArgument(argument);
  }
  return out;
}

}  // namespace

std::expected<PreparedInstaller, Error> prepareWindowsInstaller(
    std::span<const std::byte> package, const std::filesystem::path& tempRoot,
    std::uint64_t maxBytes) {
  auto kind = sniffPackage(package);
  if (!kind) return std::unexpected(Error{ErrorKind::Package, kind.error()});

  std::span<const std::byte> installer = package;
  std::vector<std::byte> extracted;
  // The default covers WindowsProgram, which falls through the switch unchanged.
  InstallerKind installerKind = InstallerKind::SetupProgram;
  switch (*kind) {
    case PackageKind::WindowsProgram:
      break;
    case PackageKind::MsiPackage:
      installerKind = InstallerKind::MsiPackage;
      break;
    case PackageKind::ElfExecutable:
      return std::unexpected(
          Error{ErrorKind::Package, "the package is a Linux program, not a Windows installer"});
    case PackageKind::ZipArchive: {
      auto archive = zip::Archive::open(package);
      if (!archive) return std::unexpected(Error{ErrorKind::Archive, archive.error()});
      const auto& entries = archive->entries();
      // The first matching entry in archive order wins: if setup.exe comes before app.msi, the
      // setup program is used.
      const auto entry = std::ranges::find_if(
          entries, [](const zip::Entry& e) { return installerKindOf(e).has_value(); });
      if (entry == entries.end()) {
        return std::unexpected(
            Error{ErrorKind::Package, "the ZIP archive holds no installer (.exe or .msi)"});
      }
      // The extracted size is capped at maxBytes.
      auto bytes = archive->read(*entry, maxBytes);
      if (!bytes) return std::unexpected(Error{ErrorKind::Archive, bytes.error()});
      extracted = std::move(*bytes);
      // `installer` now views `extracted`, which lives until the write below.
      installer = extracted;
      installerKind = *installerKindOf(*entry);
      break;
    }
  }

  auto folder = TempFolder::create(tempRoot, kTempFolderPrefix);
  if (!folder) return std::unexpected(Error{ErrorKind::Install, folder.error()});
  const std::string_view name =
      installerKind == InstallerKind::MsiPackage ? kMsiPackageName : kSetupProgramName;
  // The file takes the fixed name for its kind, not the entry's name inside the archive.
  auto path = folder->write(name, installer);
  if (!path) return std::unexpected(Error{ErrorKind::Install, path.error()});
  return PreparedInstaller{std::move(*folder), std::move(*path), installerKind};
}

std::string quoteWindowsArgument(std::string_view argument) {
  // Backslashes are literal unless they precede a quote or the closing quote,
  // where each one is doubled; a quote itself is escaped with a backslash.
  std::string out = "\"";
  std::size_t backslashes = 0;
  // For example, `say "hi"\` becomes `"say \"hi\"\\"`. Each quote gains one backslash, and the
  // trailing backslash is doubled because the closing quote follows it.
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

// Each mode picks its own fixed switch string. The extra arguments, each quoted, follow after
// /ARGS, and nothing is appended when there are none.
std::string setupProgramParameters(InstallMode mode, std::span<const std::string> arguments) {
  std::string out;
  switch (mode) {
    case InstallMode::Passive:
      out = "/P /UPDATE /R /ARGS";
      break;
    case InstallMode::Quiet:
      out = "/S /UPDATE /R /ARGS";
      break;
    case InstallMode::BasicUi:
      out = "/UPDATE /ARGS";
      break;
  }
  if (!arguments.empty()) out += ' ' + joinQuoted(arguments);
  return out;
}

Command msiexecCommand(const std::optional<std::string>& systemRoot, std::string_view packagePath,
                       InstallMode mode, std::span<const std::string> arguments) {
  Command command;
  // When SystemRoot is absent or empty, the bare program name is used.
  command.program = systemRoot && !systemRoot->empty() ? *systemRoot + "\\System32\\msiexec.exe"
                                                       : std::string("msiexec.exe");
  // Passive is the default switch; Quiet and BasicUi replace it.
  std::string_view modeSwitch = "/passive";
  if (mode == InstallMode::Quiet) modeSwitch = "/quiet";
  if (mode == InstallMode::BasicUi) modeSwitch = "/qb+";
  command.parameters = "/i " + quoteWindowsArgument(packagePath) + ' ' + std::string(modeSwitch) +
                       " /promptrestart AUTOLAUNCHAPP=True";
  if (!arguments.empty()) {
    // A quote inside an MSI property value is written twice.
    std::string value;
    // For the single argument `a b`, joinQuoted gives `"a b"`, and doubling the quotes yields
    // LAUNCHAPPARGS="""a b""".
    for (const char c : joinQuoted(arguments)) {
      value += c;
      if (c == '"') value += '"';
    }
    command.parameters += " LAUNCHAPPARGS=\"" + value + '"';
  }
  return command;
}

}  // namespace sevaro::updater
