// libFuzzer target: the ZIP reader, from the central directory to inflating
// the entries.
#include <cstddef>
#include <cstdint>
#include <span>

#include "updater/zip_reader.h"

namespace {

// Large enough for the corpus, small enough to keep runs fast.
constexpr std::uint64_t kMaxEntryBytes = 1 << 20;
constexpr std::size_t kMaxEntriesRead = 16;

}  // namespace

// Results land here so that the calls are kept.
static volatile bool sink = false;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sevaro::updater;
  auto archive = zip::Archive::open(std::as_bytes(std::span(data, size)));
  if (!archive) return 0;
  std::size_t read = 0;
  for (const auto& entry : archive->entries()) {
    if (read++ == kMaxEntriesRead) break;
    sink = entry.isDirectory();
    sink = archive->read(entry, kMaxEntryBytes).has_value();
  }
  return 0;
}
