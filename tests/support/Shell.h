// A command run by the system's shell (POSIX only), for the tests of the
// built tool in a process of its own.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace mirelle::testing {

// The shell's exit status of `command`, or -1 when it did not exit.
inline int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mirelle::testing
