// The desktop program's entry: creates the process-wide state, starts the
// editor bridge thread, the plug-ins and the configuration, then runs the
// GTK main loop until the application quits.
#pragma once

namespace tb::desktop {

// Returns the process exit status once the main loop has ended.
int start_app(int argc, char** argv);

}  // namespace tb::desktop
