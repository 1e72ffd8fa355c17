// The system's text for a Windows error code, for the tool's messages.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <string>

namespace mirelle::tool {

// English text without its trailing full stop and line break, or
// "system error N" when the system has none.
std::string WindowsReason(DWORD error);

}  // namespace mirelle::tool

#endif
