// Jerry's registers, the two interval timers, the joypad matrix and the
// DSP's register window.
#include "jerry/jerry.h"

#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory.h"
#include "core/settings.h"
#include "jerry/cd_audio.h"
#include "risc/risc.h"

// The register record that the handlers below read and write. initialise_jerry zeroes it, and
// load_jerry_state overwrites it byte for byte.
jerry_struct jerry;
// Read by both joypad readers at the second pad's bit positions. Nothing else sets it, so it stays
// zero-initialised and every second-pad line reads as 1 after the readers invert it.
uint32_t joypad2_state;

namespace {

// DSP register accesses keep only the low 6 address bits, so the window repeats every 64 bytes;
// 0xF1A110, for example, reaches register offset 0x10.
constexpr uint32_t dsp_window_mask = 0x3F;
// The slice used while sample_period is still 0.
constexpr uint32_t dsp_default_slice = 4096;

// Both timers share one shape: reload values and counters.
struct pit_fields {
  uint16_t& prescale;
  uint16_t& divide;
  uint16_t& prescale_count;
  uint16_t& divide_count;
};

// Counts the prescaler down by `clocks`, and a zero count leaves the timer stopped. Once the count
// reaches or passes zero, the divider steps once and the prescaler reloads. Example: prescale 10,
// count 3, clocks 8 gives left -5, so divide_count drops by one and prescale_count becomes 10.
void pit_advance(const pit_fields& pit, uint64_t clocks) {
  if (pit.prescale_count == 0) return;  // stopped
  // A result of zero or below means the prescaler ran out during this tick.
  const int64_t left = static_cast<int64_t>(pit.prescale_count) - clocks;
  if (left > 0) {
    pit.prescale_count = static_cast<uint16_t>(left);
    return;
  }
  // Run out: the divider steps once, whatever the overshoot.
  pit.divide_count = static_cast<uint16_t>(pit.divide_count - 1);
  // A divider that reaches 0 reloads from the divide register, so it counts from divide down to 1
  // on each cycle.
  if (pit.divide_count == 0) pit.divide_count = pit.divide;
  pit.prescale_count = pit.prescale;
}

// The selected rows of joypad 1 are rows k with js bit k clear; those of
// joypad 2 rows k with js bit 7 - k clear.
bool joypad1_row_selected(uint32_t k) { return ((jerry.js >> k) & 1) == 0; }
bool joypad2_row_selected(uint32_t k) { return ((jerry.js >> (7 - k)) & 1) == 0; }

// For each selected row k, pad 1's nibble comes from joypad_state bits 4k+8 to 4k+11 into bits
// 8-11, and pad 2's from the same joypad2_state bits into bits 12-15. Set state bits read as 0
// after the inversion. Bits 1-7 always read 1, and bit 0 is the EEPROM's data line. Example: js
// bit 0 clear and joypad_state 0x100 give 0xFEFE plus the EEPROM bit.
uint32_t read_joystick() {
  uint32_t acc = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    if (joypad1_row_selected(k)) acc |= (joypad_state >> (4 * k)) & 0x0F00;
    if (joypad2_row_selected(k)) acc |= ((joypad2_state << 4) >> (4 * k)) & 0xF000;
  }
  return (~acc & 0xFFFE) | eeprom_data_out(&jerry.cart_eeprom);
}

// Row k gives pad 1's joypad_state bits 2k and 2k+1 into bits 0-1, and pad 2's same bits into bits
// 2-3. Bit 4 reads 0 when ntsc_mode is 0 and 1 otherwise. The full 32-bit complement is returned,
// so bits 5 and up read 1.
uint32_t read_joybuts() {
  uint32_t acc = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    if (joypad1_row_selected(k)) acc |= (joypad_state >> (2 * k)) & 3;
    if (joypad2_row_selected(k)) acc |= ((joypad2_state << 2) >> (2 * k)) & 0xC;
  }
  if (ntsc_mode == 0) acc |= 0x10;
  return ~acc;
}

}  // namespace

// Zeroing the record leaves both prescale counts at 0, so both timers start stopped, and leaves
// sample_period at 0, so jerry_set_dsp_slice picks the default.
void initialise_jerry() {
  std::memset(&jerry, 0, sizeof jerry);
  std::memset(dsp_local_ram, 0, dsp_local_ram_size);
  JagRISC_Init(&dsp_state, 1);
}

void jerry_pit_tick(uint32_t count) {
  // The timers advance two clocks for each unit of `count`, and both timers take the same clock
  // count.
  const uint64_t clocks = 2 * static_cast<uint64_t>(count);
  pit_advance({jerry.pit1_prescale, jerry.pit1_divide, jerry.pit1_prescale_count, jerry.pit1_divide_count},
              clocks);
  pit_advance({jerry.pit2_prescale, jerry.pit2_divide, jerry.pit2_prescale_count, jerry.pit2_divide_count},
              clocks);
}

void jerry_set_dsp_slice() {
  // Example: a sample_period of 1000 gives a slice of 500.
  dsp_state.slice = jerry.sample_period == 0 ? dsp_default_slice : jerry.sample_period >> 1;
}

uint32_t JerryRegRead(uint32_t address) {
  if (address & 1) {
    print_message("Jerry byte read");
    return 0;
  }
  switch (address) {
    case 0xF10036: return jerry.pit1_prescale_count;
    case 0xF10038: return jerry.pit1_divide_count;
    case 0xF1003A: return jerry.pit2_prescale_count;
    case 0xF1003C: return jerry.pit2_divide_count;
    case 0xF14000: return read_joystick();
    case 0xF14002: return read_joybuts();
    // A read of this address clocks the EEPROM and returns 0. The data bit itself is read through
    // the joystick register's bit 0.
    case 0xF14800:
      eeprom_clock(&jerry.cart_eeprom);
      return 0;
    case 0xF15000:
      eeprom_reset(&jerry.cart_eeprom);
      return 0;
    // The CD audio source is opened before each receive, so the first read of either pair can find
    // it ready.
    case 0xF1A148:
    case 0xF1A14A:
      cd_audio_open();
      return i2s_receive(1);
    case 0xF1A14C:
    case 0xF1A14E:
      cd_audio_open();
      return i2s_receive(2);
    default:
      print_message("Jerry reg read");
      return 0;
  }
}

void JerryRegWrite(uint32_t address, uint32_t value) {
  // A byte write to Jerry ends the process.
  if (address & 1) std::exit(-1);
  const auto word = static_cast<uint16_t>(value);
  switch (address) {
    case 0xF10000:
      // Writing a reload register also loads its counter, so the timer restarts from the new value
      // at once. Writing 0 to a prescale register stops that timer.
      jerry.pit1_prescale = jerry.pit1_prescale_count = word;
      return;
    case 0xF10002:
      jerry.pit1_divide = jerry.pit1_divide_count = word;
      return;
    case 0xF10004:
      jerry.pit2_prescale = jerry.pit2_prescale_count = word;
      return;
    case 0xF10006:
      jerry.pit2_divide = jerry.pit2_divide_count = word;
      return;
    case 0xF10020:
      jerry.jintctrl = word;
      // The value is stored, but no interrupt is raised from here.
      if (value & 0x3F) print_message("68K Jerry interrupts");
      return;
    case 0xF14000:
      jerry.js = word;
      return;
    case 0xF14002:
      return;
    case 0xF14800:
      // The data bit is handed over before the clock, so the clocked step sees this write's value.
      eeprom_data_in(&jerry.cart_eeprom, value);
      eeprom_clock(&jerry.cart_eeprom);
      return;
    // Writes to these words are dropped; the other word of each pair transmits.
    case 0xF1A148:
    case 0xF1A14C:
      return;
    case 0xF1A14A:
      i2s_transmit(0, value);
      return;
    case 0xF1A14E:
      i2s_transmit(1, value);
      return;
    case 0xF1A150:
      // Any non-zero write ends the process.
      if (value != 0) std::exit(-1);
      return;
    case 0xF1A152:
      jerry_write_sclk(value);
      return;
    case 0xF1A154:
      // Only the low-half write updates the sound, so the high half has to be written first for a
      // mode change to take effect.
      jerry.smode = (jerry.smode & 0xFFFF) | (value << 16);
      return;
    case 0xF1A156:
      jerry.smode = (jerry.smode & 0xFFFF0000) | value;
      jerry_update_sound();
      return;
    default:
      print_message("Jerry reg write");
      return;
  }
}

// An odd address reads 0 with a message. Writes do not check for one and just mask the address.
uint32_t JerryDspRegRead(uint32_t address) {
  if (address & 1) {
    print_message("DSP byte read");
    return 0;
  }
  return JagRISC_regread(&dsp_state, address & dsp_window_mask);
}

void JerryDspRegWrite(uint32_t address, uint32_t value) {
  JagRISC_regwrite(&dsp_state, address & dsp_window_mask, value);
}
