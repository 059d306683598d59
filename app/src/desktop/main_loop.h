// Handing work to the GTK main loop from any thread. GTK and WebKit are
// touched only on the main thread; everything else posts here.
#pragma once

#include <functional>

namespace tb::desktop {

void run_on_main_loop(std::function<void()> work);

}  // namespace tb::desktop
