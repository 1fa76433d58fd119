// sevaro-service: the reference reservation service (HTTPS on loopback).
#include <sodium.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/service_app.hpp"

// Help is looked for before any parsing, so "--help" or "-h" prints the usage and exits with
// status 0 even when required options are missing or others are wrong.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (sevaro::wantsHelp(arguments)) {
    std::fputs(sevaro::usageText().c_str(), stdout);
    return sevaro::kExitOk;
  }
  auto options = sevaro::parseOptions(arguments);
  if (!options) {
    std::fprintf(stderr, "sevaro-service: %s\n%s", options.error().c_str(),
                 sevaro::usageText().c_str());
    return sevaro::kExitBadOptions;
  }
  // sodium_init returns a negative value only when libsodium cannot start; the service refuses to
  // run without it.
  if (sodium_init() < 0) {
    std::fputs("sevaro-service: libsodium cannot start\n", stderr);
    return sevaro::kExitFailure;
  }
  return sevaro::runService(*options);
}
