// Start-up of the emulated console and the handheld's input mapping.
#pragma once

#include <cstdint>

struct eeprom_file_status;

// Resets the 68000, sets up Tom, Jerry, the blitter and the profiler, loads
// the cartridge and the EEPROM, and sets the slice lengths. What the EEPROM's
// load found goes to `eeprom_status`, for the save at the end of the run.
void initialise_emulator(eeprom_file_status* eeprom_status);
void request_quit();

// Joypad 1 in Jerry's matrix layout from the pressed buttons and stick (set
// bits in the GPIO positions of ports C and M).
uint32_t joypad_from_inputs(uint32_t buttons, uint32_t stick);
// One pass of the input side of the main loop: levels (active low) to
// `joypad_state`, L and R together to `quit_requested`.
void read_handheld_inputs(uint32_t button_levels, uint32_t stick_levels);
