// The bare start-up floor: one GTK window of 1200 x 800 with one web view
// showing a static page, reporting its first paint exactly as the desktop
// program does under TAVELBROOK_FIRST_PAINT_PROBE=1.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The handler name here, the detail after "::" in the signal name below and the messageHandlers
  // property in the script must be the same text, or the page's message never reaches the
  // callback.
  webkit_user_content_manager_register_script_message_handler(content, "tbFirstPaint");
  g_signal_connect(content, "script-message-received::tbFirstPaint",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) {
                     // Wall-clock time since the epoch, not a steady clock, so that another
                     // process can subtract its own launch time from the printed value.
                     const auto now = std::chrono::system_clock::now().time_since_epoch();
                     std::printf("first-paint %lld\n",
                                 static_cast<long long>(
                                     std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                     // Standard output is fully buffered when it goes to a pipe, and the program
                     // keeps running after the report, so without the flush the line would wait
                     // until exit.
                     std::fflush(stdout);
                   }),
                   nullptr);
  // A frame callback runs before its frame is painted, so the second, nested one runs once the
  // first frame has been handed on for painting.
  WebKitUserScript* script = webkit_user_script_new(
      "addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => "
      "window.webkit.messageHandlers.tbFirstPaint.postMessage(0))));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><html><head><title>bare</title></head>"
                            "<body><div id='root'>TavelBrook</div></body></html>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
