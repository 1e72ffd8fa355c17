/*
 * Counts each warning by kind and prints the first few at once; Finish, called by hand or by the
 * destructor, sums up the others. Both clear the progress line first, so that no warning is
 * appended to it.
 */
#include "tools/mirelle/base/Warnings.h"

#include <ostream>

#include "tools/mirelle/base/Progress.h"

namespace mirelle::tool {

Warnings::Warnings(std::ostream& err, bool quiet, Progress* progress)
    : m_err(err), m_quiet(quiet), m_progress(progress) {}

Warnings::~Warnings() { Finish(); }

void Warnings::Warn(const std::string& kind, const std::string& text) {
  int64_t& count = m_counts[kind];
  // operator[] starts a new kind at 0, so a kind is listed once, also when quiet.
  if (count == 0) m_kinds.push_back(kind);
  ++count;
  ++m_total;
  if (m_quiet || count > ShownPerKind) return;
  if (m_progress != nullptr) m_progress->Clear();
  m_err << "mirelle: warning: " << text << "\n";
}

void Warnings::Finish() {
  if (m_finished) return;
  m_finished = true;
  if (m_quiet) return;
  for (const std::string& kind : m_kinds) {
    // Eight of a kind leave 8 - 5 = 3 to report; five or fewer leave nothing.
    const int64_t left = m_counts[kind] - ShownPerKind;
    if (left <= 0) continue;
    if (m_progress != nullptr) m_progress->Clear();
    m_err << "mirelle: warning: " << left << " more warning"
          << (left == 1 ? "" : "s") << " of this kind (" << kind
          << ") left out\n";
  }
}

int64_t Warnings::Count(const std::string& kind) const {
  const auto found = m_counts.find(kind);
  return found == m_counts.end() ? 0 : found->second;
}

}  // namespace mirelle::tool
