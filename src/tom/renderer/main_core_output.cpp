// The main-core copy's output pointer; the framebuffer set-up clears it on
// every build.
#include "tom/renderer/main_core_renderer.h"

uint16_t* op_output_pointer = nullptr;

void set_op_output_pointer(uint16_t* address) { op_output_pointer = address; }
