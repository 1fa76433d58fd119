/*
 * Tells a package's format from its first bytes, testing ZIP, Windows program, MSI and ELF in that
 * order; the first magic that matches decides.
 */
#include "updater/package.h"

#include <algorithm>

namespace sevaro::updater {
namespace {

// Data shorter than the magic never matches, so empty data falls through to the error. Each char
// is compared as a byte, so the MSI magic's high bytes compare by value.
bool startsWith(std::span<const std::byte> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() &&
         std::ranges::equal(bytes.first(magic.size()), magic,
                            [](std::byte b, char c) { return b == static_cast<std::byte>(c); });
}

}  // namespace

std::expected<PackageKind, std::string> sniffPackage(std::span<const std::byte> bytes) {
  if (startsWith(bytes, kZipMagic)) return PackageKind::ZipArchive;
  if (startsWith(bytes, kWindowsProgramMagic)) return PackageKind::WindowsProgram;
  if (startsWith(bytes, kMsiMagic)) return PackageKind::MsiPackage;
  if (startsWith(bytes, kElfMagic)) return PackageKind::ElfExecutable;
  return std::unexpected(
      "the package is of an unknown binary format (neither a ZIP archive, a setup program, an "
      "MSI package nor a Linux executable)");
}

}  // namespace sevaro::updater
