// The format a user would export the layers to instead: libpng encoding
// (default settings: zlib level 6, adaptive filters) and decoding of the
// same 8 layers as 8-bit RGBA images, in memory.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "bench/Painting.h"

namespace mirelle::bench {
namespace {

// libpng's write callback; the io pointer is the vector that Encode passed to png_set_write_fn,
// and it grows with each piece.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but a null flush function would make libpng use its default, which
// takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// Compresses one layer of the painting's size into a PNG in memory; an empty vector means libpng
// reported an error.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here with a nonzero value, so the structures are
  // released in this branch as well as at the normal end.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, PaintingWidth, PaintingHeight, 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(PaintingHeight);
  for (int32_t y = 0; y < PaintingHeight; ++y) {
    // Rows point straight into the layer, 1600 * 4 = 6400 bytes apart, so no pixels are copied;
    // the cast is needed because libpng's row type is not const.
    rows[size_t(y)] =
        const_cast<png_bytep>(&rgba[size_t(y) * PaintingWidth * 4]);
  }
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A read position over bytes it does not own; the vector must outlive the decoding.
struct Reading {
  const std::vector<uint8_t>* data;
  size_t at;
};

void Take(png_structp png, png_bytep out, png_size_t length) {
  auto* reading = static_cast<Reading*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in Decode, so the copy below never runs past
  // the data.
  if (reading->at + length > reading->data->size()) png_error(png, "short");
  std::memcpy(out, reading->data->data() + reading->at, length);
  reading->at += length;
}

// Expects a file from Encode and an rgba buffer already sized to LayerBytes, since the row
// pointers are laid out from the painting's constants.
bool Decode(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgba) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reading reading{&file, 0};
  std::vector<png_bytep> rows(PaintingHeight);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reading, Take);
  png_read_info(png, info);
  for (int32_t y = 0; y < PaintingHeight; ++y) {
    rows[size_t(y)] = &rgba[size_t(y) * PaintingWidth * 4];
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Encoded on first use and kept. PngDecode asks for the files before its timed loop, so encoding
// does not count as decoding time.
const std::vector<std::vector<uint8_t>>& PngFiles() {
  static const std::vector<std::vector<uint8_t>> files = [] {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& layer : ThePainting().rgba) out.push_back(Encode(layer));
    return out;
  }();
  return files;
}

void PngEncode(benchmark::State& state) {
  const Painting& painting = ThePainting();
  size_t total = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counter shows the size of one set of files and not a sum
    // over iterations.
    total = 0;
    for (const auto& layer : painting.rgba) total += Encode(layer).size();
  }
  state.counters["png_MB"] = double(total) / 1e6;
  // Counts raw pixels, not PNG bytes: 8 * 7680000 = 61440000 per iteration, so encode and decode
  // rates compare directly.
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
}
BENCHMARK(PngEncode)
    ->Name("Png/Encode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PngDecode(benchmark::State& state) {
  const auto& files = PngFiles();
  // One buffer serves all files, which keeps allocating the output out of the timing.
  std::vector<uint8_t> rgba(static_cast<size_t>(LayerBytes));
  for (auto _ : state) {
    for (const auto& file : files) {
      if (!Decode(file, rgba)) state.SkipWithError("decoding failed");
      benchmark::DoNotOptimize(rgba.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
}
BENCHMARK(PngDecode)
    ->Name("Png/Decode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace mirelle::bench
