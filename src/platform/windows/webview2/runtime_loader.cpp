#include "platform/windows/webview2/runtime_loader.h"

#include <array>
#include <bit>
#include <cwctype>
#include <filesystem>

#include "app/identity.h"
#include "platform/windows/text/wide_text.h"
#include "platform/windows/webview2/text.h"

namespace sevaro::platform::windows::webview2 {

namespace {

// Edge Update's client ids of the channels that carry the runtime.
struct ChannelClient {
  Channel channel;
  const wchar_t* clientId;
};
constexpr std::array<ChannelClient, 4> kChannelClients{{
    {Channel::Stable, L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {Channel::Beta, L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {Channel::Dev, L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {Channel::Canary, L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
}};

// The client DLL under a version's folder, for this process's architecture.
constexpr const wchar_t* kClientDllPath = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr const char* kCreateEnvironmentExport = "CreateWebViewEnvironmentWithOptionsInternal";
// The runtime kind the export is asked for: an installed (Evergreen) runtime.
constexpr int kRuntimeTypeInstalled = 0;

// Where users get the Evergreen runtime (the bootstrapper's documented link).
constexpr const char* kRuntimeDownloadUrl = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

using CreateEnvironmentExport = HRESULT(STDAPICALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

std::optional<std::wstring> readString(HKEY key, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<InstalledRuntime> readInstallation(const RegistryRoot& root,
                                                 const ChannelClient& client) {
  const std::wstring path = root.path + L"\\Clients\\" + client.clientId;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root.key, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  auto version = readString(key, L"pv");
  auto location = readString(key, L"location");
  RegCloseKey(key);
  // Edge Update writes 0.0.0.0 while a channel is being removed.
  if (!version || !location || compareVersions(*version, L"0.0.0.0") <= 0) return std::nullopt;
  // Only an absolute folder: a relative one would load a DLL from wherever we run.
  const std::filesystem::path folder = std::filesystem::path(*location) / *version;
  if (!folder.is_absolute()) return std::nullopt;
  const std::filesystem::path dll = folder / kClientDllPath;
  std::error_code error;
  if (!std::filesystem::is_regular_file(dll, error)) return std::nullopt;
  return InstalledRuntime{.channel = client.channel,
                          .version = *version,
                          .folder = folder.wstring(),
                          .clientDll = dll.wstring()};
}

std::vector<unsigned long> versionParts(const std::wstring& version) {
  std::vector<unsigned long> parts;
  std::size_t at = 0;
  while (at <= version.size()) {
    const std::size_t end = std::min(version.find(L'.', at), version.size());
    unsigned long part = 0;
    for (std::size_t i = at; i < end; ++i) {
      if (!std::iswdigit(version[i])) break;
      part = part * 10 + static_cast<unsigned long>(version[i] - L'0');
    }
    parts.push_back(part);
    at = end + 1;
  }
  return parts;
}

}  // namespace

int compareVersions(const std::wstring& a, const std::wstring& b) {
  auto left = versionParts(a);
  auto right = versionParts(b);
  const std::size_t size = std::max(left.size(), right.size());
  left.resize(size, 0);
  right.resize(size, 0);
  for (std::size_t i = 0; i < size; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

std::vector<RegistryRoot> installationRoots() {
  return {
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate"},
      {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\EdgeUpdate"},
      {HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate"},
  };
}

std::optional<InstalledRuntime> findInstalledRuntime(std::span<const RegistryRoot> roots,
                                                     ChannelOrder order) {
  auto search = [&](const ChannelClient& client) -> std::optional<InstalledRuntime> {
    std::optional<InstalledRuntime> best;
    for (const auto& root : roots) {
      auto found = readInstallation(root, client);
      if (found && (!best || compareVersions(found->version, best->version) > 0)) {
        best = std::move(found);
      }
    }
    return best;
  };
  if (order == ChannelOrder::MostStableFirst) {
    for (const auto& client : kChannelClients) {
      if (auto found = search(client)) return found;
    }
  } else {
    for (auto it = kChannelClients.rbegin(); it != kChannelClients.rend(); ++it) {
      if (auto found = search(*it)) return found;
    }
  }
  return std::nullopt;
}

std::string missingRuntimeMessage() {
  return "未找到 Microsoft Edge WebView2 运行时，" + std::string(app::kProductName) +
         " 无法显示界面。\n请安装“WebView2 Evergreen 运行时”（下载地址：" + kRuntimeDownloadUrl +
         "），然后重新启动 " + std::string(app::kProductName) + "。";
}

std::expected<InstalledRuntime, std::string> findWebRuntime() {
  const auto roots = installationRoots();
  if (auto found = findInstalledRuntime(roots, ChannelOrder::MostStableFirst)) return *found;
  return std::unexpected(missingRuntimeMessage());
}

std::expected<void, std::string> createEnvironment(
    const InstalledRuntime& runtime, const std::wstring& userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
  // The DLL's own folder first, so that its siblings load from the runtime and
  // never from ours. It stays loaded: the environment lives as long as the process.
  HMODULE dll = LoadLibraryExW(runtime.clientDll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll) {
    return std::unexpected("WebView2: cannot load " + text::toUtf8(runtime.clientDll) + ": " +
                           text::windowsErrorText(GetLastError()));
  }
  const auto create =
      std::bit_cast<CreateEnvironmentExport>(GetProcAddress(dll, kCreateEnvironmentExport));
  if (!create) {
    return std::unexpected("WebView2: " + text::toUtf8(runtime.clientDll) + " has no " +
                           kCreateEnvironmentExport);
  }
  const HRESULT result =
      create(true, kRuntimeTypeInstalled, userDataFolder.c_str(), options, completed);
  if (FAILED(result)) return std::unexpected("WebView2: " + hresultMessage(result));
  return {};
}

}  // namespace sevaro::platform::windows::webview2
