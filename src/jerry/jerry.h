// Jerry: registers, timers, joypad, the DSP's window, the EEPROM, the CD unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "jerry/eeprom.h"

// Jerry's registers. The byte layout is fixed: the state block stores the
// record byte for byte.
struct jerry_struct {
  uint16_t pit1_prescale;
  uint16_t pit1_divide;
  uint16_t pit2_prescale;
  uint16_t pit2_divide;
  uint16_t pit1_prescale_count;
  uint16_t pit1_divide_count;
  uint16_t pit2_prescale_count;
  uint16_t pit2_divide_count;
  uint16_t clk1;
  uint16_t clk2;
  uint16_t ch_clk;
  uint16_t jintctrl;
  uint16_t reserved_1;
  uint16_t js;              // joystick row-select word
  uint32_t sample_period;   // system clocks per audio sample; 0 until SCLK is written
  uint32_t reserved_2[2];
  uint32_t sclk;
  uint32_t smode;
  uint32_t reserved_3;
  eeprom_struct cart_eeprom;
};
static_assert(sizeof(jerry_struct) == 200);
static_assert(offsetof(jerry_struct, js) == 0x1A);
static_assert(offsetof(jerry_struct, sample_period) == 0x1C);
static_assert(offsetof(jerry_struct, sclk) == 0x28);
static_assert(offsetof(jerry_struct, smode) == 0x2C);
static_assert(offsetof(jerry_struct, cart_eeprom) == 0x34);

extern jerry_struct jerry;
extern uint32_t joypad2_state;  // nothing writes it: no second joypad

void initialise_jerry();
uint32_t JerryRegRead(uint32_t address);
void JerryRegWrite(uint32_t address, uint32_t value);
uint32_t JerryDspRegRead(uint32_t address);
void JerryDspRegWrite(uint32_t address, uint32_t value);
uint32_t CD_read(uint32_t address);
void CD_write(uint32_t address, uint32_t value);
void jerry_pit_tick(uint32_t count);
void jerry_set_dsp_slice();

// Sound on for serial mode 0x15, off for anything else.
void jerry_update_sound();

// Jerry's part of a machine snapshot: the DSP's local RAM, the DSP's state
// and the register record, at the file's current position. 1 when all of it
// moved, else 0.
inline constexpr std::size_t jerry_state_block_size = 8192 + 344 + sizeof(jerry_struct);
int save_jerry_state(std::FILE* file);
int load_jerry_state(std::FILE* file);
void dump_jerry_registers();
// The DSP's state for the RISC debugger.
struct risc_debug_record;
void dump_dsp_state(risc_debug_record* record, uint32_t other_bank);
void copy_dsp_debug_state(risc_debug_record* record);
