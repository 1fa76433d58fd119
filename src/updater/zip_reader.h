#pragma once

// A reader of ZIP archives held in memory: the central directory and the
// stored and deflated entries it lists. Multi-disk, ZIP64 and encrypted
// archives are refused with an error.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace sevaro::updater::zip {

// Record signatures and fixed sizes of the format.
inline constexpr std::uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndLocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::size_t kEndOfCentralDirectoryBytes = 22;
inline constexpr std::size_t kZip64EndLocatorBytes = 20;
inline constexpr std::size_t kCentralHeaderBytes = 46;
inline constexpr std::size_t kLocalHeaderBytes = 30;
inline constexpr std::size_t kMaxCommentBytes = 0xFFFF;
inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
// A 16- or 32-bit field at its maximum means that the value lives in a ZIP64 record.
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;

struct Entry {
  std::string name;  // as stored; never used as a path
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint32_t localHeaderOffset = 0;

  bool isDirectory() const { return name.ends_with('/'); }
};

class Archive {
 public:
  // Reads the central directory; `bytes` must outlive the archive.
  static std::expected<Archive, std::string> open(std::span<const std::byte> bytes);

  const std::vector<Entry>& entries() const { return entries_; }

  // The entry's contents, checked against its size and CRC-32; an entry that
  // would be larger than `maxBytes` is refused before anything is inflated.
  std::expected<std::vector<std::byte>, std::string> read(const Entry& entry,
                                                          std::uint64_t maxBytes) const;

 private:
  Archive(std::span<const std::byte> bytes, std::size_t centralDirectoryOffset,
          std::vector<Entry> entries)
      : bytes_(bytes),
        centralDirectoryOffset_(centralDirectoryOffset),
        entries_(std::move(entries)) {}

  std::span<const std::byte> bytes_;
  std::size_t centralDirectoryOffset_;  // entry data ends before it
  std::vector<Entry> entries_;
};

}  // namespace sevaro::updater::zip
