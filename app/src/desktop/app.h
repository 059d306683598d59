// The desktop program's entry: creates the process-wide state, starts the
// editor bridge thread, the plug-ins and the configuration, then runs the
// GTK main loop until the application quits.
#pragma once

namespace tb {
struct BuiltInConfiguration;
}

namespace tb::desktop {

// Changes the built-in configuration once it is built. The shipped program
// passes none; only a test build of the program uses one (its own update
// key), so nothing at run time can change what the program trusts.
using ConfigurationAdjuster = void (*)(BuiltInConfiguration&);

// Returns the process exit status once the main loop has ended.
int start_app(int argc, char** argv, ConfigurationAdjuster adjust = nullptr);

}  // namespace tb::desktop
