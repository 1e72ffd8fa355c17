// mirelle: the command-line tool for Mirelle files, on the module's own code.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/mirelle/Arguments.h"
#include "tools/mirelle/Commands.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/Progress.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  using namespace mirelle::tool;
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);  // layer names are printed as UTF-8
#endif
  // Skips the program name. With argc 3 this gives two arguments; with argc 0 there is no name to
  // skip and the list is empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedArguments parsed = ParseArguments(args, std::cout, std::cerr);
  if (!parsed.proceed) return parsed.exitCode;
  CommandLine line = parsed.commandLine;
  // Set after parsing and before the command runs, because the commands' progress display depends
  // on it.
  line.errorIsTerminal = StandardErrorIsTerminal();
  try {
    return RunCommand(line, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "mirelle: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "mirelle: " << error.what() << "\n";
  }
  // Reached only after a caught exception.
  return ExitRefused;
}
