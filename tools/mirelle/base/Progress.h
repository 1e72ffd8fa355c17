// A progress line on standard error, rewritten in place ("mirelle:
// compositing: 3 of 8 layers done"), for work that takes more than a second:
// nothing is shown before a second has passed, nothing when standard error
// is no terminal or with --quiet, and the line is erased when the work ends.
// With --verbose every step is a line of its own, shown at once, and each
// finished step says how long it took.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace mirelle::tool {

// Whether standard error is a terminal (isatty / _isatty).
bool StandardErrorIsTerminal();

// What the command line asks of the progress line.
struct ProgressWanted {
  bool shown = false;    // a line on a terminal
  bool verbose = false;  // every step on a line of its own, with timings
};

class Progress {
 public:
  // Seconds on a steady clock; tests give their own.
  using Clock = std::function<double()>;
  static double SteadySeconds();

  // `enabled`: standard error is a terminal and --quiet was not given.
  Progress(std::ostream& err, bool enabled, Clock clock = SteadySeconds);
  Progress(std::ostream& err, ProgressWanted wanted);
  ~Progress();  // erases the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // "mirelle: <step>: <done> of <total> layers done", once the work has
  // taken a second.
  void Update(const std::string& step, int64_t done, int64_t total);
  // "mirelle: <step>: <number> of <total> layers": the layer being worked
  // on.
  void Working(const std::string& step, int64_t number, int64_t total);
  // With --verbose: "mirelle: <step> took <seconds> s" since the last one.
  void StepDone(const std::string& step);
  // Every step on a line of its own, with timings (--verbose).
  void SetVerbose(bool verbose);
  // Erases the line if one is shown (before other output on the stream).
  void Clear();
  bool Enabled() const { return enabled_ || verbose_; }

 private:
  std::ostream& err_;
  void Show(const std::string& line);
  bool enabled_;
  bool verbose_ = false;
  Clock clock_;
  double stepStart_ = 0.0;
  double start_;
  size_t shownWidth_ = 0;  // 0: no line on the terminal
  std::string shown_;
};

}  // namespace mirelle::tool
