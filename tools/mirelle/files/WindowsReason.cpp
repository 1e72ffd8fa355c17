/*
 * Asks the system for its English text for an error code and trims the end, falling back to the
 * number.
 */
#ifdef _WIN32

#include "tools/mirelle/files/WindowsReason.h"

namespace mirelle::tool {

std::string WindowsReason(DWORD error) {
  char text[256] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                     text, sizeof text, nullptr);
  // The length is 0 when the call fails, so the reason is empty and the number is shown instead.
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason.empty() ? "system error " + std::to_string(error) : reason;
}

}  // namespace mirelle::tool

#endif
