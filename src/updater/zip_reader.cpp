/*
 * Parses a ZIP archive held in memory in two steps. Archive::open finds the
 * end-of-central-directory record by scanning backward from the end of the bytes, refuses ZIP64
 * and multi-disk archives, and walks the central directory into a list of Entry records.
 * Archive::read takes one of those entries and checks its flags, method and declared size against
 * the limit. It then finds the data through the entry's local header, copies or inflates it into a
 * buffer of exactly the declared size, and checks the CRC-32. Archive keeps only a span over the
 * caller's bytes, so those bytes must stay alive while read is called.
 */
#include "updater/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <optional>

namespace sevaro::updater::zip {
namespace {

// Little-endian, with no bounds check: callers must already know that at + 1 is inside the span.
// For example, bytes 0x50 0x4b give 0x4b50.
std::uint16_t read16(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                    std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

// Joins two little-endian halves, low half first, so the four bytes at `at` through at + 3 must
// lie inside the span.
std::uint32_t read32(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(read16(bytes, at)) |
         static_cast<std::uint32_t>(read16(bytes, at + 2)) << 16;
}

// Whether [at, at + length) lies inside [0, size).
bool fits(std::size_t size, std::uint64_t at, std::uint64_t length) {
  // Testing at <= size first keeps size - at from wrapping, and at + length is never summed, so it
  // cannot overflow. For example, size 100, at 90 and length 20 fail because 20 > 10.
  return at <= size && length <= size - at;
}

// The offset of the end-of-central-directory record: the last signature from
// which the record and its comment reach exactly to the end of the archive.
std::optional<std::size_t> findEndOfCentralDirectory(std::span<const std::byte> bytes) {
  // An archive shorter than one 22-byte record cannot hold the record at all.
  if (bytes.size() < kEndOfCentralDirectoryBytes) return std::nullopt;
  const std::size_t last = bytes.size() - kEndOfCentralDirectoryBytes;
  // The comment length is a 16-bit field, so the record starts at most 0xFFFF bytes before the
  // last possible start. The bound is clamped to 0 for short archives.
  const std::size_t first = last > kMaxCommentBytes ? last - kMaxCommentBytes : 0;
  // Counts down from last to first inclusive. The post-decrement test visits `last` first and
  // stops cleanly when first is 0, where at >= 0 would never become false.
  for (std::size_t at = last + 1; at-- > first;) {
    // The comment-length check at offset 20 rejects signature-like bytes that do not end the
    // archive exactly. For example, in a 122-byte archive with no comment, a record at 100 passes
    // because 100 + 22 + 0 == 122.
    if (read32(bytes, at) == kEndOfCentralDirectorySignature &&
        at + kEndOfCentralDirectoryBytes + read16(bytes, at + 20) == bytes.size()) {
      return at;
    }
  }
  return std::nullopt;
}

// Owns a raw-deflate stream for the duration of one inflation.
class Inflater {
 public:
  // A negative window size selects raw deflate without a zlib header, which is the form ZIP
  // entries use. ready_ lets the destructor end only a stream that actually started.
  Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  // Copying is forbidden because two copies would each end the same stream.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

std::expected<Archive, std::string> Archive::open(std::span<const std::byte> bytes) {
  const auto end = findEndOfCentralDirectory(bytes);
  if (!end) return std::unexpected("the ZIP archive has no end-of-central-directory record");
  const std::size_t at = *end;
  const std::uint16_t disk = read16(bytes, at + 4);
  const std::uint16_t directoryDisk = read16(bytes, at + 6);
  const std::uint16_t entriesOnDisk = read16(bytes, at + 8);
  const std::uint16_t entryCount = read16(bytes, at + 10);
  const std::uint32_t directorySize = read32(bytes, at + 12);
  const std::uint32_t directoryOffset = read32(bytes, at + 16);

  // A ZIP64 locator sits directly before the record. Its presence, or any field at its maximum,
  // means the real values live in records this reader does not parse.
  const bool zip64Locator = at >= kZip64EndLocatorBytes &&
                            read32(bytes, at - kZip64EndLocatorBytes) == kZip64EndLocatorSignature;
  if (zip64Locator || entryCount == kZip64Marker16 || directorySize == kZip64Marker32 ||
      directoryOffset == kZip64Marker32) {
    return std::unexpected("ZIP64 archives are not supported");
  }
  // Only a single-part archive passes, with both disk numbers 0 and this disk's entries equal to
  // the total.
  if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entryCount) {
    return std::unexpected("multi-part ZIP archives are not supported");
  }
  // Using `at` as the size requires the directory to end at or before the end record. For example,
  // offset 80 with size 20 fits a record at 100.
  if (!fits(at, directoryOffset, directorySize)) {
    return std::unexpected("the ZIP archive's central directory lies outside the archive");
  }

  std::vector<Entry> entries;
  // Capping the reservation by how many 46-byte headers the directory can hold keeps an inflated
  // count from allocating. For example, a count of 65535 with a size of 92 reserves 2.
  entries.reserve(std::min<std::size_t>(entryCount, directorySize / kCentralHeaderBytes));
  std::size_t cursor = directoryOffset;
  const std::size_t directoryEnd = std::size_t{directoryOffset} + directorySize;
  // Each header is bounded by the end of the directory, not by the archive, so no record can run
  // into the end record.
  for (std::uint16_t i = 0; i < entryCount; ++i) {
    if (!fits(directoryEnd, cursor, kCentralHeaderBytes) ||
        read32(bytes, cursor) != kCentralHeaderSignature) {
      return std::unexpected("the ZIP archive's central directory is damaged");
    }
    const std::uint16_t nameLength = read16(bytes, cursor + 28);
    // A record is the 46 fixed bytes plus the name, extra-field and comment lengths found at
    // offsets 28, 30 and 32.
    const std::size_t recordLength =
        kCentralHeaderBytes + nameLength + read16(bytes, cursor + 30) + read16(bytes, cursor + 32);
    if (!fits(directoryEnd, cursor, recordLength)) {
      return std::unexpected("the ZIP archive's central directory is damaged");
    }
    Entry entry;
    entry.flags = read16(bytes, cursor + 8);
    entry.method = read16(bytes, cursor + 10);
    entry.crc32 = read32(bytes, cursor + 16);
    entry.compressedSize = read32(bytes, cursor + 20);
    entry.uncompressedSize = read32(bytes, cursor + 24);
    entry.localHeaderOffset = read32(bytes, cursor + 42);
    if (entry.compressedSize == kZip64Marker32 || entry.uncompressedSize == kZip64Marker32 ||
        entry.localHeaderOffset == kZip64Marker32) {
      return std::unexpected("ZIP64 archives are not supported");
    }
    // The name is copied byte for byte, with no decoding.
    const auto* name = reinterpret_cast<const char*>(bytes.data() + cursor + kCentralHeaderBytes);
    entry.name.assign(name, nameLength);
    entries.push_back(std::move(entry));
    cursor += recordLength;
  }
  return Archive(bytes, directoryOffset, std::move(entries));
}

std::expected<std::vector<std::byte>, std::string> Archive::read(const Entry& entry,
                                                                 std::uint64_t maxBytes) const {
  const std::string which = "the ZIP entry \"" + entry.name + "\"";
  if (entry.flags & (kFlagEncrypted | kFlagStrongEncryption)) {
    return std::unexpected(which + " is encrypted, which is not supported");
  }
  if (entry.method != kStored && entry.method != kDeflated) {
    return std::unexpected(which + " uses compression method " + std::to_string(entry.method) +
                           ", which is not supported");
  }
  if (entry.uncompressedSize > maxBytes) {
    return std::unexpected(which + " is larger than " + std::to_string(maxBytes) + " bytes");
  }
  const std::size_t header = entry.localHeaderOffset;
  // The local header must lie before the central directory and carry its own signature; the offset
  // alone is not trusted.
  if (!fits(centralDirectoryOffset_, header, kLocalHeaderBytes) ||
      read32(bytes_, header) != kLocalHeaderSignature) {
    return std::unexpected(which + " has no valid local header");
  }
  // The local header has its own name and extra lengths, at offsets 26 and 28, which may differ
  // from the central copy. The sum is done in 64 bits so it cannot wrap. For example, header 0
  // with a 12-byte name gives 30 + 12 = 42.
  const std::uint64_t dataOffset = std::uint64_t{header} + kLocalHeaderBytes +
                                   read16(bytes_, header + 26) + read16(bytes_, header + 28);
  // Entry data must end before the central directory begins.
  if (!fits(centralDirectoryOffset_, dataOffset, entry.compressedSize)) {
    return std::unexpected(which + " reaches beyond the archive's data");
  }
  const auto data = bytes_.subspan(static_cast<std::size_t>(dataOffset), entry.compressedSize);

  // The buffer has the declared size, which is already checked against maxBytes, so neither the
  // copy nor inflate can write past it.
  std::vector<std::byte> out(entry.uncompressedSize);
  if (entry.method == kStored) {
    // Equal sizes make the copy fill `out` exactly.
    if (entry.compressedSize != entry.uncompressedSize) {
      return std::unexpected(which + " is stored with two different sizes");
    }
    std::copy(data.begin(), data.end(), out.begin());
  } else {
    Inflater inflater;
    if (!inflater.ready()) return std::unexpected("the decompressor could not start");
    std::byte spare{};  // inflate wants somewhere to write even when nothing is expected
    z_stream& stream = inflater.stream();
    // zlib's input pointer is non-const, but inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.empty() ? &spare : out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // One Z_FINISH call is enough because all input and all output room are given. A stream that
    // would exceed `out` or ends short of it fails the status or total_out check.
    const int status = inflate(&stream, Z_FINISH);
    if (status != Z_STREAM_END || stream.total_out != out.size()) {
      return std::unexpected(which + " does not inflate to its declared size");
    }
  }
  const auto* raw = reinterpret_cast<const Bytef*>(out.data());
  // The inner call yields zlib's initial CRC value. An empty buffer is passed as a null pointer
  // with length 0.
  if (crc32_z(crc32_z(0, nullptr, 0), out.empty() ? nullptr : raw, out.size()) != entry.crc32) {
    return std::unexpected(which + " fails its CRC-32 check");
  }
  return out;
}

}  // namespace sevaro::updater::zip
