#pragma once

// Finds the web view runtime the way the documented loader does (see
// runtime_search) and creates its environment through the runtime's own client
// DLL.

#include <expected>
#include <optional>
#include <string>

#include "platform/windows/runtime_search/runtime_search.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {

struct InstalledRuntime {
  runtime_search::RuntimeKind kind = runtime_search::RuntimeKind::Installed;
  std::wstring version;  // e.g. 120.0.2210.91; empty when a fixed-version runtime does not say
  std::wstring folder;   // the version's folder, which holds EBWebView
  std::wstring clientDll;
  // The profile folder the environment or a policy imposes instead of ours.
  std::optional<std::wstring> userDataFolder;
};

// The registry (Edge Update's keys in the 32-bit view, policies in the
// system's own), environment and files of this machine.
class SystemSources final : public runtime_search::Sources {
 public:
  std::optional<std::wstring> registryString(runtime_search::Hive hive, const std::wstring& key,
                                             const std::wstring& name) const override;
  std::optional<std::wstring> environment(const std::wstring& name) const override;
  bool fileExists(const std::wstring& path) const override;
  std::optional<std::wstring> fileVersion(const std::wstring& path) const override;
};

// The runtime to start for this program; the error is the message shown to the
// user when there is none or it is too old.
std::expected<InstalledRuntime, std::string> findWebRuntime();

// The messages shown to the user when no runtime is installed, and when the
// one found (`version`) is older than the program needs.
std::string missingRuntimeMessage();
std::string outdatedRuntimeMessage(const std::wstring& version);

// Loads the runtime's client DLL (kept loaded for the process) and starts
// creating an environment with `userDataFolder` (unless the runtime imposes
// another) and `options`; `completed` runs later on this thread, which must be
// a single-threaded COM apartment with a message loop.
std::expected<void, std::string> createEnvironment(
    const InstalledRuntime& runtime, const std::wstring& userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

}  // namespace sevaro::platform::windows::webview2
