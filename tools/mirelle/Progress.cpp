/*
 * Keeps one status line on a terminal, rewriting it in place as layers finish and blanking it at
 * the end. `shown_` and `shownWidth_` record what is on screen, so repeats are skipped and
 * leftovers erased.
 */
#include "tools/mirelle/Progress.h"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace mirelle::tool {
namespace {

constexpr double DelaySeconds = 1.0;

}  // namespace

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

double Progress::SteadySeconds() {
  using namespace std::chrono;
  // Only differences between readings matter; a steady clock is unaffected by changes to the
  // system time.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Progress::Progress(std::ostream& err, bool enabled, Clock clock)
    : err_(err),
      enabled_(enabled),
      clock_(std::move(clock)),
      start_(enabled_ ? clock_() : 0.0) {}

Progress::~Progress() { Clear(); }

void Progress::Update(const std::string& step, int64_t done, int64_t total) {
  // Work that ends within the delay prints nothing.
  if (!enabled_ || clock_() - start_ <= DelaySeconds) return;
  const std::string line = "mirelle: " + step + ": " + std::to_string(done) +
                           " of " + std::to_string(total) + " layers done";
  if (line == shown_) return;
  // Back to the start of the line; blanks cover a longer earlier line.
  err_ << '\r' << line;
  // After a 45-column line, a 43-column one is followed by two blanks, then written again so that
  // the cursor ends behind its text.
  if (line.size() < shownWidth_) {
    err_ << std::string(shownWidth_ - line.size(), ' ') << '\r' << line;
  }
  err_.flush();
  shown_ = line;
  if (line.size() > shownWidth_) shownWidth_ = line.size();
}

void Progress::Clear() {
  if (shownWidth_ == 0) return;
  err_ << '\r' << std::string(shownWidth_, ' ') << '\r';
  err_.flush();
  shownWidth_ = 0;
  shown_.clear();
}

}  // namespace mirelle::tool
