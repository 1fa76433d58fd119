#pragma once

// Finds the installed Evergreen WebView2 runtime and creates its environment
// through the runtime's own client DLL, as the documented loader does.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {

// The runtime's release channels, most stable first.
enum class Channel { Stable, Beta, Dev, Canary };

// Which channel wins when several are installed; the documented loader takes
// the most stable one unless told otherwise.
enum class ChannelOrder { MostStableFirst, LeastStableFirst };

// Where Edge Update records installations: a key that holds Clients\{guid}.
struct RegistryRoot {
  HKEY key = nullptr;
  std::wstring path;  // e.g. SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate
};

struct InstalledRuntime {
  Channel channel = Channel::Stable;
  std::wstring version;  // e.g. 120.0.2210.91
  std::wstring folder;   // the version's folder, which holds EBWebView
  std::wstring clientDll;
};

// Per machine (32-bit and 64-bit registry views) and per user.
std::vector<RegistryRoot> installationRoots();

// The installation to use: the first channel in `order` that has one; within a
// channel the highest version found under any root. An entry without a version
// or location, or whose client DLL is not on disk, is skipped.
std::optional<InstalledRuntime> findInstalledRuntime(std::span<const RegistryRoot> roots,
                                                     ChannelOrder order);

// findInstalledRuntime over installationRoots(), most stable first; the error
// is the message shown to the user when no runtime is installed.
std::expected<InstalledRuntime, std::string> findWebRuntime();

// The message shown to the user when no runtime is installed.
std::string missingRuntimeMessage();

// -1, 0 or 1 as dotted version `a` is lower than, equal to or higher than `b`.
int compareVersions(const std::wstring& a, const std::wstring& b);

// Loads the runtime's client DLL (kept loaded for the process) and starts
// creating an environment with `userDataFolder` and `options`; `completed` runs
// later on this thread, which must be a single-threaded COM apartment with a
// message loop.
std::expected<void, std::string> createEnvironment(
    const InstalledRuntime& runtime, const std::wstring& userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

}  // namespace sevaro::platform::windows::webview2
