// Build tool: compresses every file of a UI build folder with Brotli and writes a
// C++ source holding the asset table and the entry page's inline-script hashes.
// Usage: sevaro-embed-assets <ui-dir> <output.cpp>

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/content_type.h"
#include "assets/inline_scripts.h"

namespace fs = std::filesystem;

namespace {

struct Asset {
  std::string path;  // with the leading slash
  std::string data;
  std::string compressed;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + file.string());
  return out.str();
}

bool isText(const std::string& path) {
  const auto type = sevaro::assets::contentTypeFor(path);
  return type.starts_with("text/") || type == "image/svg+xml" || type == "application/json";
}

std::string compress(const std::string& data, bool text) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                             text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A C++ string literal for a path: printable ASCII kept, everything else escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

void writeBytes(std::ostream& out, const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
    if (i % 32 == 31) out << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <ui-dir> <output.cpp>\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<Asset> assets;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    Asset asset;
    asset.path = "/" + entry.path().lexically_relative(root).generic_string();
    asset.data = readFile(entry.path());
    asset.compressed = compress(asset.data, isText(asset.path));
    assets.push_back(std::move(asset));
  }
  std::sort(assets.begin(), assets.end(),
            [](const Asset& a, const Asset& b) { return a.path < b.path; });
  auto entry = std::find_if(assets.begin(), assets.end(),
                            [](const Asset& a) { return a.path == "/index.html"; });
  if (entry == assets.end()) {
    std::cerr << root.string() << " has no index.html\n";
    return 1;
  }

  std::ostringstream out;
  out << "// Generated from the UI build output; do not edit.\n"
         "#include \"assets/embedded.h\"\n\nnamespace sevaro::assets {\nnamespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "// " << assets[i].path << "\nconstexpr unsigned char kAsset" << i << "[] = {\n";
    writeBytes(out, assets[i].compressed);
    out << "};\n\n";
  }
  out << "constexpr EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "    {" << quoted(assets[i].path) << ", kAsset" << i << ", " << assets[i].data.size()
        << "},\n";
  }
  out << "};\n\n";
  const auto scripts = sevaro::assets::inlineScriptsOf(entry->data);
  out << "constexpr std::string_view kInlineScriptHashes[] = {\n";
  for (auto script : scripts)
    out << "    " << quoted(sevaro::assets::cspHashSource(script)) << ",\n";
  // An empty array is not valid C++; a span over no element stands in for it.
  out << (scripts.empty() ? "    \"\",\n" : "") << "};\n\n}  // namespace\n\n";
  out << "std::span<const EmbeddedAsset> embeddedAssets() { return kAssets; }\n\n"
         "std::span<const std::string_view> embeddedInlineScriptHashes() {\n"
      << (scripts.empty() ? "  return std::span(kInlineScriptHashes).first(0);\n"
                          : "  return kInlineScriptHashes;\n")
      << "}\n\n}  // namespace sevaro::assets\n";

  // Written only when it changed, so that an unchanged UI rebuilds nothing.
  const fs::path output = argv[2];
  const std::string text = out.str();
  if (!fs::exists(output) || readFile(output) != text) {
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + output.string());
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << "sevaro-embed-assets: " << e.what() << '\n';
  return 1;
}
