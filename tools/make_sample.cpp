// Writes the built-in example file (examples/sample.mirl). A stand-alone
// program, not part of the build:
//   g++ -std=c++17 -I. tools/make_sample.cpp -lz -o make_sample
//   ./make_sample examples/sample.mirl
#include <cstdio>

#include "tests/support/SampleFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.mirl\n", argv[0]);
    return 2;
  }
  const mirelle::testing::Bytes bytes = mirelle::testing::SampleFileBytes();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr ||
      std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[1], bytes.size());
  return 0;
}
