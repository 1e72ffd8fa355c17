// mirelle: the command-line tool for Mirelle files, on the module's own code.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/face/Arguments.h"
#include "tools/mirelle/files/StandardOutput.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/sequences/ModuleSession.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

int Run(const std::vector<std::string>& args, std::ostream& out) {
  using namespace mirelle::tool;
  try {
    const ParsedArguments parsed = ParseArguments(args, out, std::cerr);
    // The version was printed, saying that the module is missing; without
    // it nothing the tool is for can work.
    if (parsed.versionShown && ModuleSession::ModuleMissing()) {
      std::cerr << "mirelle: " << ModuleSession::LoadFailure() << "\n";
      return ExitRefused;
    }
    if (!parsed.proceed) return parsed.exitCode;
    CommandLine line = parsed.commandLine;
    line.errorIsTerminal = StandardErrorIsTerminal();
    line.outputIsTerminal = StandardOutputIsTerminal();
    return RunCommand(line, out, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "mirelle: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "mirelle: " << error.what() << "\n";
  }
  return ExitRefused;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, whatever the ANSI code page, taken to UTF-8:
// inside the tool every name is UTF-8.
int wmain(int argc, wchar_t** argv) {
  using namespace mirelle::tool;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  // Names are printed as UTF-8; the console's own code page comes back at
  // the end, for the programs that share the console.
  const UINT consolePage = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdin), _O_BINARY);  // "-" reads files byte for byte
#else
int main(int argc, char** argv) {
  using namespace mirelle::tool;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
  StandardOutputBuffer buffer;
  std::ostream out(&buffer);
  int status = Run(args, out);
  // A report that did not reach its reader is a failed output.
  out.flush();
  const std::string failure = buffer.Finish();
  // (A command that wrote its output there has said so already.)
  if (!failure.empty() && status != ExitCannotWrite) {
    std::cerr << "mirelle: cannot write standard output: " << failure << "\n";
    status = std::max(status, int(ExitCannotWrite));
  }
#ifdef _WIN32
  std::cerr.flush();
  if (consolePage != 0) SetConsoleOutputCP(consolePage);
#endif
  return status;
}
