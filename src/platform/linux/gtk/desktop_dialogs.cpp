/*
 * GTK implementations of the save and print services. GtkSaveDialog keeps the open native file
 * chooser in open_ and the pending callback in done_. It refuses a second ask while one is open
 * and returns the chooser's answer through the static response handler. WebViewPrinter posts
 * WebKit's print dialog to the event loop and sets open_ while that blocking dialog runs.
 */
#include "platform/linux/gtk/desktop_dialogs.h"

#include <utility>

#include "platform/linux/gtk/gtk_main_window.h"

namespace sevaro::platform::linux_os::gtk {

namespace {

// Title and button labels of the save dialog.
constexpr const char* kSaveTitle = "保存文件";
constexpr const char* kSaveButton = "保存";
constexpr const char* kCancelButton = "取消";

}  // namespace

GtkSaveDialog::GtkSaveDialog(std::function<GtkMainWindow*()> mainWindow)
    : mainWindow_(std::move(mainWindow)) {}

// The response handler is disconnected first, so it cannot run with this object while the dialog
// is destroyed. A pending done_ is dropped without an answer.
GtkSaveDialog::~GtkSaveDialog() {
  if (open_) {
    g_signal_handlers_disconnect_by_data(open_.get(), this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(open_.get()));
  }
}

void GtkSaveDialog::ask(std::string_view suggestedName,
                        std::function<void(desktop::ChosenPath)> done) {
  // Answers the second request with an error rather than replacing done_, which would lose the
  // first caller's answer.
  if (open_) {
    done(std::unexpected(std::string("a save dialog is open already")));
    return;
  }
  GtkMainWindow* main = mainWindow_();
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(kSaveTitle, main ? main->gtkWindow() : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, kSaveButton, kCancelButton);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // With local_only set, the user picks a local place, which gtk_file_chooser_get_filename can
  // return as a path.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, std::string(suggestedName).c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  open_.reset(dialog);
  done_ = std::move(done);
  g_signal_connect(dialog, "response", G_CALLBACK(&GtkSaveDialog::onResponse), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkSaveDialog::onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* self = static_cast<GtkSaveDialog*>(data);
  // Starts as cancelled, an empty optional. Any response other than accept keeps that value.
  desktop::ChosenPath chosen = std::optional<std::filesystem::path>();
  if (response == GTK_RESPONSE_ACCEPT) {
    const glib::GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (file) {
      chosen = std::optional<std::filesystem::path>(file.get());
    } else {
      chosen = std::unexpected(std::string("the chosen place is not a local file"));
    }
  }
  // The order matters. open_ is moved into a local, so the dialog stays referenced until done
  // returns. done_ is moved out before the call, so done may call ask again and find no dialog
  // open.
  g_signal_handlers_disconnect_by_data(dialog, self);
  const auto keep = std::move(self->open_);  // released once the answer is out
  auto done = std::move(self->done_);
  done(std::move(chosen));
}

WebViewPrinter::WebViewPrinter(std::function<GtkMainWindow*()> mainWindow,
                               std::function<void(std::function<void()>)> post)
    : mainWindow_(std::move(mainWindow)), post_(std::move(post)) {}

void WebViewPrinter::print(std::function<void(desktop::PrintResult)> done) {
  // Checked here so a missing window is answered at once, and checked again in the posted task
  // because the window may be gone by then.
  GtkMainWindow* main = mainWindow_();
  if (!main || !main->webView()) {
    done(std::unexpected(std::string("the main window does not exist")));
    return;
  }
  if (open_) {
    done(std::unexpected(std::string("a print dialog is open already")));
    return;
  }
  // The dialog runs its own loop until it closes: it starts after the call
  // that asked for it has returned to the event loop.
  post_([this, done = std::move(done)] {
    GtkMainWindow* window = mainWindow_();
    if (!window || !window->webView()) {
      done(std::unexpected(std::string("the main window does not exist")));
      return;
    }
    // open_ is true only around the blocking run_dialog, so print calls arriving during that
    // dialog are refused. Only the PRINT response gives true; cancel gives false.
    open_ = true;
    const glib::GObjectPtr<WebKitPrintOperation> operation(
        webkit_print_operation_new(window->webView()));
    const auto response = webkit_print_operation_run_dialog(operation.get(), window->gtkWindow());
    open_ = false;
    done(response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT);
  });
}

}  // namespace sevaro::platform::linux_os::gtk
