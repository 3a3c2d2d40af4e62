// The measuring build's run, set by its entry and read by its device calls.
#pragma once

#include <cstdint>

namespace measuring {

// Frames the program runs before L and R end it; the counted frames are
// those after first_counted_frame.
inline uint32_t frames = 0;
inline constexpr uint32_t first_counted_frame = 10;
// The file standing in for /dev/mem.
inline const char* dev_mem_path = nullptr;

}  // namespace measuring
