#pragma once

// What the running copy is and how it was started, for the update service.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "updater/target.h"

namespace sevaro::platform::windows::update {

// The installer kind of a copy installed by our NSIS setup program.
inline constexpr std::string_view kNsisBundleType = "nsis";
// The uninstaller the setup program writes beside the program
// (packaging/windows/sevaro.nsi uses the same name).
inline constexpr std::wstring_view kUninstallerName = L"uninstall.exe";

// The running program's file.
std::expected<std::filesystem::path, std::string> runningExecutable();

// The arguments the program was started with, without the program's name.
std::vector<std::string> programArguments();

// kNsisBundleType when `programFolder` holds our uninstaller, that is when the
// program runs from its NSIS installation; updater::kUnknownBundleType otherwise.
std::string bundleTypeOf(const std::filesystem::path& programFolder);

// This build as the manifest names it: "windows", "x86_64" and the bundle type
// of the folder of `executable`.
updater::Target updateTarget(const std::filesystem::path& executable);

}  // namespace sevaro::platform::windows::update
