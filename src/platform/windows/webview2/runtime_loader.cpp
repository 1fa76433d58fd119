/*
 * Finds and starts the installed WebView2 runtime by calling its client DLL's export directly.
 * SystemSources gives runtime_search its reads of the registry, the environment, files and file
 * versions. findWebRuntime passes those sources and this program's name and folder to
 * runtime_search::findRuntime, and turns a refusal into a Chinese message for the user.
 * createEnvironment then loads the client DLL found there, looks up its creation export by name
 * and drives it through createEnvironmentWithRetry, so it needs the InstalledRuntime that
 * findWebRuntime returns.
 */
#include "platform/windows/webview2/runtime_loader.h"

#include <bit>
#include <filesystem>
#include <vector>

#include "app/identity.h"
#include "platform/windows/text/wide_text.h"
#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/environment_creation.h"
#include "platform/windows/webview2/text.h"

namespace sevaro::platform::windows::webview2 {

namespace {

// Looked up by name in the client DLL and called with the CreateEnvironmentExport signature below.
constexpr const char* kCreateEnvironmentExport = "CreateWebViewEnvironmentWithOptionsInternal";

// Where users get the Evergreen runtime (the bootstrapper's documented link).
constexpr const char* kRuntimeDownloadUrl = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

using CreateEnvironmentExport = HRESULT(STDAPICALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

HKEY rootOf(runtime_search::Hive hive) {
  // Any hive other than CurrentUser reads from HKEY_LOCAL_MACHINE.
  return hive == runtime_search::Hive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// This program's file name and folder, which the per-application policies and
// a relative fixed-version folder refer to.
runtime_search::Program thisProgram() {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = 0;
  // GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles until
  // the name fits: 260 characters, then 520, and so on.
  while ((length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) ==
         buffer.size()) {
    buffer.resize(buffer.size() * 2);
  }
  const std::filesystem::path path(std::wstring(buffer.data(), length));
  return {.exeName = path.filename().wstring(), .exeFolder = path.parent_path().wstring()};
}

}  // namespace

std::optional<std::wstring> SystemSources::registryString(runtime_search::Hive hive,
                                                          const std::wstring& key,
                                                          const std::wstring& name) const {
  // Edge Update keeps its records in the 32-bit view; policies are read where
  // administrators write them, in the system's own view.
  const REGSAM view = key.starts_with(L"Software\\Policies\\") ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  HKEY opened = nullptr;
  // A missing key, a missing value or a type other than DWORD or string gives nullopt.
  if (RegOpenKeyExW(rootOf(hive), key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::wstring> result;
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
    // A DWORD comes back as decimal text, so 1 becomes "1".
    if (type == REG_DWORD && bytes == sizeof(DWORD)) {
      DWORD number = 0;
      if (RegQueryValueExW(opened, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                           &bytes) == ERROR_SUCCESS) {
        result = std::to_wstring(number);
      }
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // One character beyond the reported size, because a stored string need not end with a null.
      // The value is then cut at the first null within the bytes read; REG_EXPAND_SZ is returned
      // unexpanded.
      std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
      bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
      if (RegQueryValueExW(opened, name.c_str(), nullptr, nullptr,
                           reinterpret_cast<BYTE*>(value.data()), &bytes) == ERROR_SUCCESS) {
        value.resize(wcsnlen(value.c_str(), bytes / sizeof(wchar_t)));
        result = std::move(value);
      }
    }
  }
  // Reached on every path once the key has opened, so the key is always closed.
  RegCloseKey(opened);
  return result;
}

std::optional<std::wstring> SystemSources::environment(const std::wstring& name) const {
  // The sizing call counts the null and the reading call does not. A length not below size means
  // the value grew in between and is treated as absent. An empty variable (size 1, length 0) also
  // gives nullopt.
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

bool SystemSources::fileExists(const std::wstring& path) const {
  std::error_code error;
  // Errors such as a missing path give false rather than throwing.
  return std::filesystem::is_regular_file(path, error);
}

std::optional<std::wstring> SystemSources::fileVersion(const std::wstring& path) const {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  // Four dotted decimal parts: the high then the low word of dwFileVersionMS, then the same for
  // dwFileVersionLS.
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionLS));
}

std::string missingRuntimeMessage() {
  // Both messages name the product and the download link; the outdated one also gives the version
  // found and kMinimumRuntimeVersion.
  return "未找到 Microsoft Edge WebView2 运行时，" + std::string(app::kProductName) +
         " 无法显示界面。\n请安装“WebView2 Evergreen 运行时”（下载地址：" + kRuntimeDownloadUrl +
         "），然后重新启动 " + std::string(app::kProductName) + "。";
}

std::string outdatedRuntimeMessage(const std::wstring& version) {
  return "已安装的 Microsoft Edge WebView2 运行时版本 " + text::toUtf8(version) + " 太旧，" +
         std::string(app::kProductName) + " 无法显示界面。\n需要 " +
         text::toUtf8(std::wstring(runtime_search::kMinimumRuntimeVersion)) +
         " 或更新的版本：请更新“WebView2 Evergreen 运行时”（下载地址：" + kRuntimeDownloadUrl +
         "），然后重新启动 " + std::string(app::kProductName) + "。";
}

std::expected<InstalledRuntime, std::string> findWebRuntime() {
  const SystemSources sources;
  const auto program = thisProgram();
  auto found = runtime_search::findRuntime(sources, program,
                                           std::wstring(runtime_search::kMinimumRuntimeVersion));
  if (!found) {
    // TooOld gets the version message; every other refusal reports the runtime as missing.
    return std::unexpected(found.error().reason == runtime_search::Refusal::TooOld
                               ? outdatedRuntimeMessage(found.error().version)
                               : missingRuntimeMessage());
  }
  return InstalledRuntime{
      .kind = found->kind,
      .version = std::move(found->version),
      .folder = std::move(found->folder),
      .clientDll = std::move(found->clientDll),
      .userDataFolder = runtime_search::userDataFolderOverride(sources, program)};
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
  // The runtime kind's enum value is passed as the export's int runtimeType.
  const int runtimeType = static_cast<int>(runtime.kind);
  const std::wstring folder = runtime.userDataFolder.value_or(userDataFolder);
  // The lambda holds its own ComPtr to options, so they outlive both attempts even if the caller
  // lets go.
  auto optionsHeld = ComPtr<IUnknown>::retain(options);
  const HRESULT result = createEnvironmentWithRetry(
      [create, runtimeType, folder,
       optionsHeld](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
        // true is checkRunningInstance; every attempt passes the same folder, options and runtime
        // type.
        return create(true, runtimeType, folder.c_str(), optionsHeld.get(), handler);
      },
      ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::retain(completed));
  // Only a failure to start becomes an error here; a failure reported through completion goes to
  // completed instead.
  if (FAILED(result)) return std::unexpected("WebView2: " + hresultMessage(result));
  return {};
}

}  // namespace sevaro::platform::windows::webview2
