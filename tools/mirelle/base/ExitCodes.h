// The tool's exit statuses, one per kind of outcome.
#pragma once

namespace mirelle::tool {

enum ExitCode : int {
  ExitSuccess = 0,
  ExitRefused = 1,      // the file is damaged or the module refused it
  ExitUsage = 2,        // the command line is wrong
  ExitCannotWrite = 3,  // an output could not be written
};

}  // namespace mirelle::tool
