#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace sevaro::updater {

// Downloads larger than this are refused: a release of the program is a few
// tens of megabytes, and the bytes are held in memory until installed.
inline constexpr std::uint64_t kMaxPackageBytes = 256ull * 1024 * 1024;

// The first bytes of each kind of package.
inline constexpr std::string_view kZipMagic = "PK";
inline constexpr std::string_view kWindowsProgramMagic = "MZ";
inline constexpr std::string_view kMsiMagic = "\xD0\xCF\x11\xE0";  // compound file
inline constexpr std::string_view kElfMagic =
    "\x7F"
    "ELF";

enum class PackageKind {
  ZipArchive,      // holds a Windows installer
  WindowsProgram,  // an NSIS setup program
  MsiPackage,      // a Windows Installer package
  ElfExecutable,   // the program itself, for Linux
};

// Tells the kind from the first bytes; anything else is an error.
std::expected<PackageKind, std::string> sniffPackage(std::span<const std::byte> bytes);

}  // namespace sevaro::updater
