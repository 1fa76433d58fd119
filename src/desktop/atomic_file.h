#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace sevaro::desktop {

// Writes `bytes` to `path` as a whole or not at all: into a new file beside it,
// then renamed over it. On failure the old file (if any) is as it was and no
// temporary file is left. The error names the path and the reason.
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path,
                                                     std::string_view bytes);

}  // namespace sevaro::desktop
