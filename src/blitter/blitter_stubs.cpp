// Placeholder definitions until the blitter lands.
#include "blitter/blitter.h"

uint32_t blitter_frame_cycles;
uint32_t BlitterRegRead(uint32_t) { return 0; }
void BlitterRegWrite(uint32_t, uint32_t) {}
void initialise_blitter() { blitter_frame_cycles = 0; }
void blitter_busy_tick(int32_t) {}
