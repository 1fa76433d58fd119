#pragma once

#include <nlohmann/json.hpp>

namespace sevaro::bridge {
using Json = nlohmann::json;
}
