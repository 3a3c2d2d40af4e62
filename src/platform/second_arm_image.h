// The second core's program as the main program carries it. Its length and
// the addresses of its symbols come from the linked program.
#pragma once

#include <cstdint>

#include "second_arm_symbols.h"

inline constexpr uint32_t second_arm_code_length = second_arm_symbols::image_length;
struct second_arm_program {
  uint32_t length;
  uint8_t bytes[second_arm_code_length];
};
// The built-in program image, its length word first.
extern const second_arm_program second_arm_code_array;
