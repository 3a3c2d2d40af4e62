// The main core's copy of the renderer: the record through `tom`, RAM
// through `jaguar_ram` and the output through `op_output_pointer` (219
// lines; none while it is null). Messages are printed, and a BITMAP with
// DWIDTH bit 9 ends the process. Nothing calls it.
#pragma once

#include <cstdint>

#include "tom/renderer/renderer.h"

extern uint16_t* op_output_pointer;
void render_object_list();
