/*
 * Reports progress in one of two ways, chosen in Show. Verbose output puts each new message on its
 * own line and adds step timings, while the quiet form rewrites a single terminal line once the
 * delay has passed. Both skip a message equal to the last one shown.
 */
#include "tools/mirelle/base/Progress.h"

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
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Progress::Progress(std::ostream& err, bool enabled, Clock clock)
    : err_(err),
      enabled_(enabled),
      clock_(std::move(clock)),
      start_(enabled_ ? clock_() : 0.0) {}

Progress::Progress(std::ostream& err, ProgressWanted wanted)
    : Progress(err, wanted.shown) {
  // Runs after the delegated constructor, so its clock reading replaces the start time set there.
  SetVerbose(wanted.verbose);
}

Progress::~Progress() { Clear(); }

void Progress::SetVerbose(bool verbose) {
  verbose_ = verbose;
  // The clock is read even if the terminal line is disabled, since StepDone needs a starting
  // point.
  if (verbose_) start_ = stepStart_ = clock_();
}

void Progress::Update(const std::string& step, int64_t done, int64_t total) {
  Show("mirelle: " + step + ": " + std::to_string(done) + " of " +
       std::to_string(total) + " layers done");
}

// `number` is the layer being worked on, whereas Update counts the finished ones.
void Progress::Working(const std::string& step, int64_t number, int64_t total) {
  Show("mirelle: " + step + ": " + std::to_string(number) + " of " +
       std::to_string(total) + " layers");
}

void Progress::StepDone(const std::string& step) {
  if (!verbose_) return;
  const double now = clock_();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", now - stepStart_);
  // Each step is timed from the end of the previous one: calls at 2.0 and 3.5 seconds make the
  // second print 1.500.
  stepStart_ = now;
  err_ << "mirelle: " << step << " took " << seconds << " s\n";
}

void Progress::Show(const std::string& line) {
  // Verbose lines ignore the delay and leave `shownWidth_` alone, so Clear does not blank them.
  if (verbose_) {
    if (line != shown_) err_ << line << "\n";
    shown_ = line;
    return;
  }
  if (!enabled_ || clock_() - start_ <= DelaySeconds) return;
  if (line == shown_) return;
  // Back to the start of the line; blanks cover a longer earlier line.
  err_ << '\r' << line;
  if (line.size() < shownWidth_) {
    err_ << std::string(shownWidth_ - line.size(), ' ') << '\r' << line;
  }
  err_.flush();
  shown_ = line;
  if (line.size() > shownWidth_) shownWidth_ = line.size();
}

void Progress::Clear() {
  // Zero width means no line is on screen, which makes repeated calls harmless.
  if (shownWidth_ == 0) return;
  err_ << '\r' << std::string(shownWidth_, ' ') << '\r';
  err_.flush();
  shownWidth_ = 0;
  shown_.clear();
}

}  // namespace mirelle::tool
