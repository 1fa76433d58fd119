// Benchmark floor: a bare WebKitGTK window loading a trivial page from a custom
// scheme, shown once the page has loaded (as the host shows its window after the
// page's first layout). Usage: sevaro-webkit-floor [--no-acceleration]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr char kPage[] =
    "<!doctype html><html><head><title>floor</title></head>"
    "<body><p>Sevaro floor</p></body></html>";

void servePage(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

void showWhenLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
  if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(GTK_WIDGET(window));
}

}  // namespace

int main(int argc, char** argv) {
  const bool accelerated = !(argc > 1 && std::strcmp(argv[1], "--no-acceleration") == 0);
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", servePage, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Sevaro floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 580);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (!accelerated) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(showWhenLoaded), window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://page/");
  gtk_main();
  return 0;
}
