// Result codes written through the editor's result pointer.
#pragma once

#include <cstdint>

namespace mirelle {

using Result = int16_t;

constexpr Result NoError = 0;
constexpr Result ReadFailed = -19;
constexpr Result WriteFailed = -20;
constexpr Result IoFailed = -36;
constexpr Result OutOfMemory = -108;
constexpr Result BadFile = -30501;
constexpr Result ErrorTextSet = -30904;
// An editor suite could not be acquired (or no suite access was given).
constexpr Result SuiteUnavailable = -30900;

}  // namespace mirelle
