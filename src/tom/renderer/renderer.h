// The object-processor renderer built for this host in the second core's
// place (the handheld's second core runs the ARM program of arm/), and the
// main-core copy's output pointer.
#pragma once

#include <cstdint>

#include "tom/tom_record.h"

// What the second core draws from and into: the Tom record, main RAM (2 MB,
// host-order words) and the output (up to 239 lines of 320 RGB565 pixels).
struct second_arm_view {
  tom_struct* record;
  uint8_t* ram;
  uint16_t* output;
};
using second_arm_renderer = void (*)(const second_arm_view& view);

// Draws one picture as the second core's program does, on a host thread
// that runs beside the main core.
void second_arm_render(const second_arm_view& view);

// The main-core copy's output pointer.
void set_op_output_pointer(uint16_t* address);
