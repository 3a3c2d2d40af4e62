// Start-up of the emulated console and the handheld's input mapping.
#pragma once

#include <cstdint>

struct eeprom_file_status;

// Resets the 68000, sets up Tom, Jerry, the blitter and the profiler, loads
// the cartridge and the EEPROM, and sets the slice lengths. What the EEPROM's
// load found goes to `eeprom_status`, for the save at the end of the run.
void initialise_emulator(eeprom_file_status* eeprom_status);
void request_quit();

// Handheld GPIO port C bits (buttons) and port M bits (stick), as set bits
// for pressed inputs.
inline constexpr uint32_t button_start = 0x0100;
inline constexpr uint32_t button_select = 0x0200;
inline constexpr uint32_t button_l = 0x0400;
inline constexpr uint32_t button_r = 0x0800;
inline constexpr uint32_t button_a = 0x1000;
inline constexpr uint32_t button_b = 0x2000;
inline constexpr uint32_t button_x = 0x4000;

// Joypad 1 in Jerry's matrix layout from the pressed buttons and stick.
uint32_t joypad_from_inputs(uint32_t buttons, uint32_t stick);
// One pass of the input side of the main loop: levels (active low) to
// `joypad_state`, L and R together to `quit_requested`.
void read_handheld_inputs(uint32_t button_levels, uint32_t stick_levels);
