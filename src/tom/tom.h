// Tom: registers, palette, video timing, interrupts, timer, the GPU's
// register window, and the render handshake with the second core.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tom/tom_record.h"

void initialise_tom();
uint32_t TomRegRead(uint32_t address);
void TomRegWrite(uint32_t address, uint32_t value);
uint32_t TomClutRead(uint32_t address);
void TomClutWrite(uint32_t address, uint32_t value);
uint32_t TomGpuRegRead(uint32_t address);
void TomGpuRegWrite(uint32_t address, uint32_t value);
int tom_vblank_interrupt();
int tom_pit_tick(uint32_t n);
int save_tom_state(std::FILE* file);
int load_tom_state(std::FILE* file);

// The render handshake.
int initialise_tom_common_memory();
int map_anonymous_tom(uintptr_t host_address);
void wait_second_arm_idle();
void request_second_arm_render();
