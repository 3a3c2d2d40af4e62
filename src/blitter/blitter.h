// Tom's blitter.
#pragma once

#include <cstdint>

uint32_t BlitterRegRead(uint32_t address);
void BlitterRegWrite(uint32_t address, uint32_t value);
void initialise_blitter();
void blitter_busy_tick(int32_t cycles);

// Blitter cycles charged in the current frame (cleared by the scheduler).
extern uint32_t blitter_frame_cycles;
