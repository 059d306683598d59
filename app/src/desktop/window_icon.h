// The window's default icon, compiled in: 32 x 32 straight RGBA rows made
// from the application icon at build time.
#pragma once

namespace tb::desktop {

inline constexpr int kDefaultWindowIconSize = 32;
extern const unsigned char kDefaultWindowIcon[kDefaultWindowIconSize * kDefaultWindowIconSize * 4];

// Makes the compiled-in icon the default of every window of the process.
void install_default_window_icon();

}  // namespace tb::desktop
