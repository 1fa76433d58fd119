#pragma once

#include <memory>

#include "app/platform.h"

namespace sevaro::platform {

// The platform back end chosen by the build.
std::unique_ptr<app::Platform> makePlatform(int argc, char** argv);

}  // namespace sevaro::platform
