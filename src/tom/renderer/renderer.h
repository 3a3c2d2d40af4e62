// Entry points of the object-processor renderer.
#pragma once

#include <cstdint>

#include "tom/tom_record.h"

// The second core's picture: the record, main RAM (2 MB) and the output
// (239 lines of 320 pixels) as the second core sees them in the memory it
// shares with the main core. Messages go nowhere, as on the handheld.
void second_arm_render_object_list(tom_struct* record, uint8_t* ram, uint16_t* output);

// The main core's copy: the record through `tom`, RAM through `jaguar_ram`,
// the output through `op_output_pointer` (219 lines; none while it is null);
// messages are printed, and a BITMAP with DWIDTH bit 9 ends the process.
extern uint16_t* op_output_pointer;
void set_op_output_pointer(uint16_t* address);
void render_object_list();
