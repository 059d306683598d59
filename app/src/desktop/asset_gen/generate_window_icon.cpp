// Build step: turns the 32 x 32 rendering of the application icon into the
// window's compiled-in default icon, straight (not premultiplied) RGBA rows,
// so the window has its icon even when no icon theme on the machine knows
// the program.
//
// usage: tavelbrook-window-icon-gen ICON_32.png OUT.cpp
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ICON_32.png OUT.cpp\n", argv[0]);
    return 2;
  }
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_file(argv[1], &error);
  if (icon == nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error->message);
    return 1;
  }
  const int width = gdk_pixbuf_get_width(icon);
  const int height = gdk_pixbuf_get_height(icon);
  if (width != 32 || height != 32 || !gdk_pixbuf_get_has_alpha(icon) || gdk_pixbuf_get_n_channels(icon) != 4 ||
      gdk_pixbuf_get_bits_per_sample(icon) != 8) {
    std::fprintf(stderr, "%s: expected a 32 x 32 RGBA image, got %d x %d\n", argv[1], width, height);
    return 1;
  }
  const int stride = gdk_pixbuf_get_rowstride(icon);
  const guchar* pixels = gdk_pixbuf_read_pixels(icon);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "// Generated from the application icon by tavelbrook-window-icon-gen.\n"
         "#include \"desktop/window_icon.h\"\n\nnamespace tb::desktop {\n\n"
         "const unsigned char kDefaultWindowIcon[kDefaultWindowIconSize * kDefaultWindowIconSize * 4] = {";
  int n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width * 4; ++x) {
      out << (n++ % 16 == 0 ? "\n  " : " ") << static_cast<int>(pixels[y * stride + x]) << ',';
    }
  }
  out << "\n};\n\n}  // namespace tb::desktop\n";
  g_object_unref(icon);
  return out.good() ? 0 : 1;
}
