// libFuzzer target: the release manifest parser and the package look-up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/manifest.h"
#include "updater/target.h"

// Results land here so that the calls are kept.
static volatile bool sink = false;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sevaro::updater;
  auto manifest = parseManifest({reinterpret_cast<const char*>(data), size});
  if (!manifest) return 0;
  sink = !manifest->version.text().empty();
  for (const Target& target :
       {Target{"linux", "x86_64", "bin"}, Target{"windows", "x86_64", "nsis"}}) {
    sink = findPackage(*manifest, targetNames(target)).has_value();
  }
  auto current = parseVersion("0.1.0");
  sink = (manifest->version <=> *current) == 0;
  return 0;
}
