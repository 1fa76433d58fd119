#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "desktop/desktop_services.h"
#include "platform/linux/glib/glib_ptr.h"

namespace sevaro::platform::linux_os::gtk {

class GtkMainWindow;

// The save dialog: GtkFileChooserNative (the desktop portal's dialog where one
// runs, GTK's own otherwise), modal over the main window, one at a time.
class GtkSaveDialog : public desktop::SaveDialog {
 public:
  // `mainWindow` gives the window the dialog belongs to; may give null.
  explicit GtkSaveDialog(std::function<GtkMainWindow*()> mainWindow);
  ~GtkSaveDialog() override;
  GtkSaveDialog(const GtkSaveDialog&) = delete;
  GtkSaveDialog& operator=(const GtkSaveDialog&) = delete;

  void ask(std::string_view suggestedName, std::function<void(desktop::ChosenPath)> done) override;

 private:
  static void onResponse(GtkNativeDialog* dialog, gint response, gpointer self);

  std::function<GtkMainWindow*()> mainWindow_;
  glib::GObjectPtr<GtkFileChooserNative> open_;
  std::function<void(desktop::ChosenPath)> done_;
};

// Printing: WebKitGTK's print operation on the main window's web view, through
// GTK's print dialog.
class WebViewPrinter : public desktop::PagePrinter {
 public:
  // `post` runs a task on the event loop soon.
  WebViewPrinter(std::function<GtkMainWindow*()> mainWindow,
                 std::function<void(std::function<void()>)> post);

  void print(std::function<void(desktop::PrintResult)> done) override;

 private:
  std::function<GtkMainWindow*()> mainWindow_;
  std::function<void(std::function<void()>)> post_;
  bool open_ = false;
};

}  // namespace sevaro::platform::linux_os::gtk
