/*
 * Builds an in-memory table of EmbeddedAsset records from path and content pairs. Each content is
 * compressed with Brotli at the default quality and window. Each record refers to the compressed
 * bytes, which the fixture owns, and carries the uncompressed size. Copying is deleted because the
 * table refers into this object's own entries_ storage.
 */
#pragma once

#include <brotli/encode.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace sevaro::testing {

// An asset table built in memory the way the build compresses the UI.
class AssetFixture {
 public:
  AssetFixture(std::initializer_list<std::pair<const std::string, std::string>> files)
      : AssetFixture(std::map<std::string, std::string>(files)) {}
  explicit AssetFixture(const std::map<std::string, std::string>& files) {
    for (const auto& [path, content] : files) {
      // The buffer is sized for the largest possible output. The encoder writes the real size back
      // into size, and resize trims the buffer to it.
      std::string compressed(BrotliEncoderMaxCompressedSize(content.size()), '\0');
      std::size_t size = compressed.size();
      BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            content.size(), reinterpret_cast<const uint8_t*>(content.data()), &size,
                            reinterpret_cast<uint8_t*>(compressed.data()));
      compressed.resize(size);
      entries_.push_back({path, std::move(compressed), content.size()});
    }
    // The table is filled only after every entry is pushed. An earlier push could reallocate
    // entries_ and move its strings, and short strings keep their bytes inline, so pointers taken
    // earlier could go stale.
    for (const auto& entry : entries_) {  // std::map keeps them sorted by path
      table_.push_back({entry.path,
                        {reinterpret_cast<const unsigned char*>(entry.compressed.data()),
                         entry.compressed.size()},
                        entry.size});
    }
  }
  AssetFixture(const AssetFixture&) = delete;

  std::span<const assets::EmbeddedAsset> table() const { return table_; }
  // Lets a test change records after building. The spans still refer to the fixture's entries_.
  std::vector<assets::EmbeddedAsset>& mutableTable() { return table_; }

 private:
  struct Entry {
    std::string path;
    std::string compressed;
    std::size_t size;
  };
  std::vector<Entry> entries_;
  std::vector<assets::EmbeddedAsset> table_;
};

}  // namespace sevaro::testing
