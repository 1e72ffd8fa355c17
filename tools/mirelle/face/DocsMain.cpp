// mirelle-docs: writes the man page or the bash completion made from the
// tool's option table, for the build and the packages.
#include <fstream>
#include <iostream>
#include <string>

#include "tools/mirelle/face/Completion.h"
#include "tools/mirelle/face/ManPage.h"

int main(int argc, char** argv) {
  using namespace mirelle::tool;
  if (argc != 4 ||
      (std::string(argv[1]) != "man" && std::string(argv[1]) != "completion")) {
    std::cerr << "usage: mirelle-docs man|completion VERSION OUT\n";
    return 2;
  }
  const std::string text =
      std::string(argv[1]) == "man" ? ManPageText(argv[2]) : BashCompletion();
  std::ofstream out(argv[3], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "mirelle-docs: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
