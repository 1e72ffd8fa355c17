// Warnings on standard error, counted by kind: the first few of each kind
// are shown ("mirelle: warning: ..."), the rest only counted, and one line
// at the end says how many of each kind were left out, so that a file of a
// hundred thousand odd layers gives a few lines, not a hundred thousand.
// With --quiet nothing is shown.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace mirelle::tool {

class Progress;

class Warnings {
 public:
  static constexpr int64_t ShownPerKind = 5;

  // `progress`, when given, is cleared before each line.
  Warnings(std::ostream& err, bool quiet, Progress* progress = nullptr);
  ~Warnings();  // Finish()
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  // `kind` groups warnings that say the same of different things (a short
  // phrase, shown in the line of those left out); `text` is the warning.
  void Warn(const std::string& kind, const std::string& text);
  // The lines of warnings left out, one per kind, in the order the kinds
  // first came; once.
  void Finish();

  int64_t Count(const std::string& kind) const;
  int64_t Total() const { return m_total; }

 private:
  std::ostream& m_err;
  bool m_quiet;
  Progress* m_progress;
  std::map<std::string, int64_t> m_counts;
  std::vector<std::string> m_kinds;  // in order of first appearance
  int64_t m_total = 0;
  bool m_finished = false;
};

}  // namespace mirelle::tool
