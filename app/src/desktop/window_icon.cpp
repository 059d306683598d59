#include "desktop/window_icon.h"

#include <gtk/gtk.h>

namespace tb::desktop {

void install_default_window_icon() {
  // The pixbuf borrows the static rows; nothing needs freeing with them.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(kDefaultWindowIcon, GDK_COLORSPACE_RGB, TRUE, 8,
                                             kDefaultWindowIconSize, kDefaultWindowIconSize,
                                             kDefaultWindowIconSize * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

}  // namespace tb::desktop
