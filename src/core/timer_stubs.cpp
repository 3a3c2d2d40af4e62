// Placeholder until the platform layer's timer lands.
#include <cstdint>

uint32_t mmsp2_read_timer() { return 0; }
