#include "platform/windows/runtime_search/runtime_search.h"

#include <array>
#include <cwctype>
#include <vector>

namespace sevaro::platform::windows::runtime_search {

namespace {

// Edge Update's client ids of the channels that carry the runtime, most stable
// first; the internal channel is searched last whatever the order.
constexpr std::array<const wchar_t*, 4> kPublicChannels{
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // stable
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // beta
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // dev
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // canary
};
constexpr const wchar_t* kInternalChannel = L"{BE59E8FD-089A-411B-A3B0-051D9E417818}";

constexpr const wchar_t* kEdgeUpdate = L"Software\\Microsoft\\EdgeUpdate";
constexpr const wchar_t* kPolicies = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";
constexpr const wchar_t* kClientDll = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// Every policy may name this program or, with the value name *, every program.
constexpr const wchar_t* kAnyProgram = L"*";

// An override from the environment wins over the same setting as a policy;
// machine policies win over the user's.
std::optional<std::wstring> setting(const Sources& sources, const Program& program,
                                    const wchar_t* variable, const wchar_t* policy) {
  if (auto value = sources.environment(variable); value && !value->empty()) return value;
  const std::wstring key = std::wstring(kPolicies) + policy;
  for (const Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
    for (const std::wstring& name : {program.exeName, std::wstring(kAnyProgram)}) {
      if (name.empty()) continue;
      if (auto value = sources.registryString(hive, key, name); value && !value->empty()) {
        return value;
      }
    }
  }
  return std::nullopt;
}

bool isAbsolute(const std::wstring& path) {
  const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' &&
                     (path[2] == L'\\' || path[2] == L'/');
  return drive || path.starts_with(L"\\\\");
}

std::wstring withoutTrailingSeparator(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// The last part of a folder when it reads as a version (1 to 4 numbers).
std::optional<std::wstring> versionOfFolder(const std::wstring& folder) {
  const auto slash = folder.find_last_of(L"\\/");
  std::wstring last = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
  if (last.empty() || !std::iswdigit(last.front()) || !std::iswdigit(last.back())) {
    return std::nullopt;
  }
  for (const wchar_t c : last) {
    if (!std::iswdigit(c) && c != L'.') return std::nullopt;
  }
  return last;
}

// An installation at `folder` whose client DLL is on disk.
std::optional<Runtime> installationAt(const Sources& sources, std::wstring folder,
                                      std::optional<std::wstring> version) {
  folder = withoutTrailingSeparator(std::move(folder));
  // Only an absolute folder: a relative one would load a DLL from wherever we run.
  if (!isAbsolute(folder)) return std::nullopt;
  std::wstring dll = folder + kClientDll;
  if (!sources.fileExists(dll)) return std::nullopt;
  if (!version) version = versionOfFolder(folder);
  // Edge Update writes 0.0.0.0 while a channel is being removed.
  if (!version || compareVersions(*version, L"0.0.0.0") <= 0) return std::nullopt;
  return Runtime{.kind = RuntimeKind::Installed,
                 .folder = std::move(folder),
                 .version = std::move(*version),
                 .clientDll = std::move(dll)};
}

// The records of one channel in the order the documented loader reads them:
// ClientState's EBWebView (the version folder itself) per user, then per
// machine; then the Clients record of older installations (pv and location).
std::vector<Runtime> installationsOf(const Sources& sources, const wchar_t* channel) {
  std::vector<Runtime> found;
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    const std::wstring key = std::wstring(kEdgeUpdate) + L"\\ClientState\\" + channel;
    if (auto folder = sources.registryString(hive, key, L"EBWebView")) {
      if (auto runtime = installationAt(sources, *folder, std::nullopt)) {
        found.push_back(std::move(*runtime));
      }
    }
  }
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    const std::wstring key = std::wstring(kEdgeUpdate) + L"\\Clients\\" + channel;
    auto version = sources.registryString(hive, key, L"pv");
    auto location = sources.registryString(hive, key, L"location");
    if (!version || !location || version->empty()) continue;
    if (auto runtime = installationAt(
            sources, withoutTrailingSeparator(*location) + L"\\" + *version, version)) {
      found.push_back(std::move(*runtime));
    }
  }
  return found;
}

std::expected<Runtime, NotFound> fixedVersionRuntime(const Sources& sources, const Program& program,
                                                     std::wstring folder,
                                                     const std::wstring& minimumVersion) {
  if (!isAbsolute(folder)) folder = withoutTrailingSeparator(program.exeFolder) + L"\\" + folder;
  folder = withoutTrailingSeparator(std::move(folder));
  std::wstring dll = folder + kClientDll;
  if (!sources.fileExists(dll)) return std::unexpected(NotFound{});
  std::wstring version = sources.fileVersion(dll).value_or(versionOfFolder(folder).value_or(L""));
  if (!version.empty() && compareVersions(version, minimumVersion) < 0) {
    return std::unexpected(NotFound{.reason = Refusal::TooOld, .version = version});
  }
  return Runtime{.kind = RuntimeKind::FixedVersion,
                 .folder = std::move(folder),
                 .version = std::move(version),
                 .clientDll = std::move(dll)};
}

std::vector<unsigned long> versionParts(std::wstring_view version) {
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

int compareVersions(std::wstring_view a, std::wstring_view b) {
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

std::expected<Runtime, NotFound> findRuntime(const Sources& sources, const Program& program,
                                             const std::wstring& minimumVersion) {
  if (auto folder = setting(sources, program, L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",
                            L"BrowserExecutableFolder")) {
    return fixedVersionRuntime(sources, program, *folder, minimumVersion);
  }
  std::vector<const wchar_t*> channels(kPublicChannels.begin(), kPublicChannels.end());
  const auto preference = setting(sources, program, L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
                                  L"ReleaseChannelPreference");
  if (preference == L"1") channels.assign(kPublicChannels.rbegin(), kPublicChannels.rend());
  channels.push_back(kInternalChannel);

  // Like the loader, a channel too old for this program is passed over.
  std::optional<std::wstring> newestTooOld;
  for (const wchar_t* channel : channels) {
    for (auto& runtime : installationsOf(sources, channel)) {
      if (compareVersions(runtime.version, minimumVersion) >= 0) return std::move(runtime);
      if (!newestTooOld || compareVersions(runtime.version, *newestTooOld) > 0) {
        newestTooOld = runtime.version;
      }
    }
  }
  if (newestTooOld)
    return std::unexpected(NotFound{.reason = Refusal::TooOld, .version = *newestTooOld});
  return std::unexpected(NotFound{});
}

std::optional<std::wstring> userDataFolderOverride(const Sources& sources, const Program& program) {
  return setting(sources, program, L"WEBVIEW2_USER_DATA_FOLDER", L"UserDataFolder");
}

}  // namespace sevaro::platform::windows::runtime_search
