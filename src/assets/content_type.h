#pragma once

#include <string_view>

namespace sevaro::assets {

// MIME type by file extension; "application/octet-stream" for anything unknown.
std::string_view contentTypeFor(std::string_view path);

bool isHtml(std::string_view path);

}  // namespace sevaro::assets
