/*
 * Carries an errno through a pipe as the raw bytes of one int.
 */
#include "tavelbrook/exec_report.h"

#include <unistd.h>

#include <cerrno>

namespace tb::sidecar {

void write_exec_report(int fd, int error) { (void)!::write(fd, &error, sizeof error); }

std::optional<int> read_exec_report(int fd) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(fd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  // A closed pipe gives 0 bytes, which becomes nullopt.
  if (got == static_cast<ssize_t>(sizeof error)) return error;
  return std::nullopt;
}

}  // namespace tb::sidecar
