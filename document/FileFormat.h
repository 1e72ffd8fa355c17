// On-disk facts of the Mirelle container, shared by reader and writer.
#pragma once

#include <cstdint>

namespace mirelle::format {

constexpr int32_t TagHeader = 0x4B4E5653;     // "KNVS"
constexpr int32_t TagInfo = 0x494E464F;       // "INFO"
constexpr int32_t TagLayer = 0x4C415952;      // "LAYR"
constexpr int32_t TagSelection = 0x53454C45;  // "SELE"
constexpr int32_t TagThumbnail = 0x54484D42;  // "THMB"

constexpr int32_t HeaderBodyLength = 16;
constexpr int32_t HeaderChunkBytes = 24;  // always, whatever its length says
constexpr int32_t CurrentVersion = 1;
constexpr int32_t HeaderFourthValue = 1;

// The stored image: neither side above MaxStoredSide (larger images are
// scaled down), and none below MinStoredSide, so that a very thin image
// (5000 x 1) is kept as a strip a reader can still open, not as nothing.
constexpr int32_t MaxStoredSide = 1600;
constexpr int32_t MinStoredSide = 1;

}  // namespace mirelle::format
