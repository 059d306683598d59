// The report of a failed exec from a freshly forked child to its parent.
//
// The parent makes a close-on-exec pipe before fork. The child writes the
// errno of a failed exec into it before it exits; a successful exec closes
// it with nothing written. So the parent's read ends either with the errno or
// with the end of the pipe, and never waits longer than the exec takes.
#pragma once

#include <optional>

namespace tb::sidecar {

// In the child, after exec failed: writes `error`. Only async-signal-safe
// calls, as between fork and exec.
void write_exec_report(int fd, int error);

// In the parent: reads the report and closes `fd`. The exec's errno when it
// failed, nothing when the program started.
std::optional<int> read_exec_report(int fd);

}  // namespace tb::sidecar
