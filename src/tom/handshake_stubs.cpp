// Placeholder definitions until the shared Tom record lands.
#include "tom/tom.h"

tom_struct* tom = nullptr;
int initialise_tom_common_memory() { return -1; }
int map_anonymous_tom(uintptr_t) { return -1; }
void wait_second_arm_idle() {}
void request_second_arm_render() {}
