// Placeholder definitions until the renderer lands.
#include "tom/renderer/renderer.h"

void second_arm_render(const second_arm_view&) {}
void set_op_output_pointer(uint16_t*) {}
