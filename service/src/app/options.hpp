// The command line of sevaro-service.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sign_in/sign_in_limits.hpp"

namespace sevaro {

struct Options {
  int port = 0;  // 0 picks a free port; the chosen one is printed at start
  std::filesystem::path database;
  std::filesystem::path certificate;
  std::filesystem::path privateKey;
  std::optional<std::filesystem::path> seed;
  std::vector<std::string> allowedOrigins;
  std::optional<std::filesystem::path> updatesDir;
  std::optional<std::string> fixedCaptcha;
  bool testControls = false;
  sign_in::Limits signInLimits;
};

// Arguments without the program name. Fails with a message naming the problem.
std::expected<Options, std::string> parseOptions(std::span<const std::string> arguments);

bool wantsHelp(std::span<const std::string> arguments);

std::string usageText();

}  // namespace sevaro
