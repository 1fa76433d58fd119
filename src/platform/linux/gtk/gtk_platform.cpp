#include "platform/linux/gtk/gtk_platform.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include "app/identity.h"
#include "build_config.h"
#include "platform/linux/glib/glib_ptr.h"
#include "platform/linux/gtk/stack_thread.h"
#include "platform/platform_factory.h"

namespace sevaro::platform::linux_os::gtk {

namespace {

// Where the WebKitGTK package installs its helper processes.
constexpr std::string_view kWebKitExecDir = SEVARO_WEBKIT_EXEC_DIR;
constexpr std::string_view kWebKitHelpers[] = {"WebKitWebProcess", "WebKitNetworkProcess"};

// WebKitWebDriver starts the browser it drives with this argument.
constexpr std::string_view kAutomationArgument = "--automation";

constexpr std::string_view kMissingRuntimeMessage =
    "Sevaro 无法启动：缺少网页视图组件 WebKitGTK 4.1。\n"
    "请安装软件包 libwebkit2gtk-4.1-0（例如：sudo apt install libwebkit2gtk-4.1-0）后重新打开。";

// Development and test builds trust the local service's certificate for its
// host, as the web view does; release builds trust the system's authorities.
std::optional<update::PinnedCertificate> servicePin() {
  if (build::kDevTrustCertPem.empty()) return std::nullopt;
  return update::PinnedCertificate{std::string(build::kServiceHost),
                                   std::string(build::kDevTrustCertPem)};
}

// An empty path when the program cannot be found: installing then fails with
// a clear error, and nothing else needs it.
std::filesystem::path findExecutable() {
  auto path = update::runningExecutable();
  return path ? *path : std::filesystem::path();
}

// Notification services show a picture at about 48 pixels; a bigger one only weighs on the bus.
constexpr int kNoticeImagePixels = 64;

// The default window icon's picture nearest kNoticeImagePixels, as the
// notification's image-data hint carries it; empty without one.
notifications::NoticeImage noticeImage() {
  GList* icons = gtk_window_get_default_icon_list();
  GdkPixbuf* best = nullptr;
  for (GList* entry = icons; entry; entry = entry->next) {
    auto* pixbuf = GDK_PIXBUF(entry->data);
    const int width = gdk_pixbuf_get_width(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || width > kNoticeImagePixels) continue;
    if (!best || width > gdk_pixbuf_get_width(best)) best = pixbuf;
  }
  notifications::NoticeImage image;
  if (best) {
    image.width = gdk_pixbuf_get_width(best);
    image.height = gdk_pixbuf_get_height(best);
    image.rowStride = gdk_pixbuf_get_rowstride(best);
    image.hasAlpha = gdk_pixbuf_get_has_alpha(best) != FALSE;
    const gsize length = gdk_pixbuf_get_byte_length(best);
    const guint8* pixels = gdk_pixbuf_read_pixels(best);
    image.pixels.assign(pixels, pixels + length);
  }
  g_list_free(icons);
  return image;
}

}  // namespace

GtkPlatform::GtkPlatform(int argc, char** argv)
    : arguments_(argv, argv + argc),
      executable_(findExecutable()),
      updateClient_(servicePin()),
      updateInstaller_(executable_),
      notifier_(std::string(app::kProductName), std::string(app::kIdentifier)),
      saveDialog_([this] { return mainWindow_.get(); }),
      printer_([this] { return mainWindow_.get(); },
               [this](std::function<void()> task) { postToEventLoop(std::move(task)); }) {
  // Only test builds listen to WebDriver; the program has no options of its own.
  drivenByWebDriver_ = build::kTestAutomation &&
                       std::ranges::find(arguments_, kAutomationArgument) != arguments_.end();
}

GtkPlatform::~GtkPlatform() {
  tray_.reset();
  mainWindow_.reset();
  content_.reset();
}

std::expected<void, std::string> GtkPlatform::runOnThreadWithStack(
    std::size_t stackBytes, const std::function<void()>& work) {
  return gtk::runOnThreadWithStack(stackBytes, work);
}

std::expected<void, std::string> GtkPlatform::createEventLoop() {
  g_set_prgname(std::string(app::kIdentifier).c_str());
  g_set_application_name(std::string(app::kProductName).c_str());
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected(std::string("cannot open the display"));
  // The window's class names the desktop entry (com.kelvantor.sevarodesk.desktop);
  // GTK's initialisation would capitalise it.
  gdk_set_program_class(std::string(app::kIdentifier).c_str());
  return {};
}

int GtkPlatform::runEventLoop(const std::function<void()>& onReady) {
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer ready) {
        (*static_cast<const std::function<void()>*>(ready))();
        return G_SOURCE_REMOVE;
      },
      const_cast<std::function<void()>*>(&onReady), nullptr);
  gtk_main();
  // The icon, the window and its web view go while the host they call back is still there.
  tray_.reset();
  mainWindow_.reset();
  content_.reset();
  // Ended: a start from now on becomes the instance rather than waiting for
  // what remains of this process's exit.
  instanceGuard_.release();
  return exitCode_;
}

void GtkPlatform::requestExit(int code) {
  if (exitRequested_) return;
  exitRequested_ = true;
  exitCode_ = code;
  gtk_main_quit();
}

void GtkPlatform::postToEventLoop(std::function<void()> task) {
  using Task = std::function<void()>;
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer queued) {
        (*static_cast<Task*>(queued))();
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Task>(std::move(task)).release(),
      [](gpointer queued) { std::unique_ptr<Task>(static_cast<Task*>(queued)).reset(); });
}

std::expected<void, std::string> GtkPlatform::restart() {
  if (executable_.empty())
    return std::unexpected(std::string("cannot find the program to restart"));
  return startNewCopy(executable_);
}

std::expected<void, std::string> GtkPlatform::startNewCopy(
    const std::filesystem::path& executable) {
  std::string program = executable.string();
  std::vector<char*> argv{program.data()};
  for (std::size_t i = 1; i < arguments_.size(); ++i) argv.push_back(arguments_[i].data());
  argv.push_back(nullptr);
  // The new copy must become the running instance, not hand its start back
  // to this process, which is about to end.
  instanceGuard_.release();
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                     &error)) {
    std::string message = error->message;
    g_error_free(error);
    return std::unexpected("cannot start " + program + ": " + message);
  }
  return {};
}

std::expected<std::filesystem::path, std::string> GtkPlatform::logFolder(
    std::string_view identifier) {
  const char* stateHome = g_get_user_state_dir();
  if (stateHome == nullptr || *stateHome == '\0') {
    return std::unexpected(std::string("no state folder: neither XDG_STATE_HOME nor HOME is set"));
  }
  return std::filesystem::path(stateHome) / identifier;
}

app::UpdateBackend GtkPlatform::updateBackend() {
  return {updateClient_, updateInstaller_, update::updateTarget(executable_)};
}

std::expected<void, std::string> GtkPlatform::checkWebRuntime() {
  for (auto helper : kWebKitHelpers) {
    const std::string path = std::string(kWebKitExecDir) + "/" + std::string(helper);
    if (access(path.c_str(), X_OK) != 0)
      return std::unexpected(std::string(kMissingRuntimeMessage));
  }
  return {};
}

void GtkPlatform::showErrorDialog(std::string_view message) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", std::string(message).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(app::kProductName).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

std::expected<app::Window*, std::string> GtkPlatform::createMainWindow(
    const app::WindowConfig& config, const app::PageConfig& page, app::PageHost& host) {
  content_ = std::make_unique<WebContent>(
      page, host,
      WebContent::Hooks{
          .currentPageUri = [this] { return mainWindow_ ? mainWindow_->pageUri() : std::string(); },
          .createAutomationView = [this]() -> WebKitWebView* {
            return mainWindow_ ? mainWindow_->replaceViewForAutomation() : nullptr;
          },
      });
  mainWindow_ = std::make_unique<GtkMainWindow>(config, *content_, host, !drivenByWebDriver_);
  return mainWindow_.get();
}

single_instance::Role GtkPlatform::claimSingleInstance(
    std::string_view identifier, std::function<void(const single_instance::Handover&)> onHandover) {
  const auto paths = instance::guardPaths(std::getenv("XDG_RUNTIME_DIR"), identifier);
  if (!paths) {
    std::cerr << "sevaro: single instance: " << paths.error() << "; this start runs on its own\n";
    return single_instance::Role::Running;
  }
  const glib::GCharPtr directory(g_get_current_dir());
  const single_instance::Handover own{.workingDirectory = directory.get(), .arguments = arguments_};
  return instanceGuard_.claim(*paths, own, std::move(onHandover));
}

void GtkPlatform::setDefaultWindowIcon(app::PngImages images) {
  GList* pictures = nullptr;
  for (const auto& png : images) {
    const glib::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    // A picture that does not decode is left out; the others still make the icon.
    if (!loader || !gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) ||
        !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
      continue;
    }
    if (GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
      pictures = g_list_append(pictures, g_object_ref(picture));
    }
  }
  gtk_window_set_default_icon_list(pictures);
  g_list_free_full(pictures, g_object_unref);
  notifier_.setImage(noticeImage());
}

std::expected<void, std::string> GtkPlatform::createTrayIcon(const tray::IconConfig& config,
                                                             tray::IconEvents& events) {
  tray_ = std::make_unique<tray_icon::LinuxTray>(config, events);
  return {};
}

app::Window* GtkPlatform::findWindow(std::string_view label) {
  return app::findMainWindow(mainWindow_.get(), label);
}

}  // namespace sevaro::platform::linux_os::gtk

namespace sevaro::platform {

std::unique_ptr<app::Platform> makePlatform(int argc, char** argv) {
  return std::make_unique<linux_os::gtk::GtkPlatform>(argc, argv);
}

}  // namespace sevaro::platform
