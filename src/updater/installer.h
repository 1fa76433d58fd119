#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>

#include "updater/error.h"

namespace sevaro::updater {

// What the app does once an installation has succeeded.
struct InstallOutcome {
  enum class Next {
    // The program file was replaced: start `executable` with the same
    // arguments, then end this process with status 0.
    StartNewCopy,
    // An installer was started that puts the new version in place and starts
    // it: end this process with status 0 at once.
    Exit,
  };
  Next next = Next::Exit;
  std::filesystem::path executable;  // StartNewCopy only
};

// Puts a downloaded package in place; one implementation per operating
// system. Called on a worker thread, and only with bytes whose signature has
// been verified. A failure leaves the running program as it was.
class Installer {
 public:
  virtual ~Installer() = default;
  virtual std::expected<InstallOutcome, Error> install(std::span<const std::byte> package) = 0;
};

}  // namespace sevaro::updater
