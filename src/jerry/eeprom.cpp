// The serial EEPROM (93C46 command set, 16-bit words).
#include "jerry/eeprom.h"

#include <algorithm>
#include <cstdlib>

#include "core/console.h"

namespace {

// These are compared against the whole nine-bit word, start bit included, so their address bits
// must match too.
enum eeprom_fixed_command : uint32_t {
  command_ewen = 0x130,
  command_ewds = 0x100,
  command_wral = 0x110,
};
// These opcodes carry a six-bit word address in the low bits.
constexpr uint32_t opcode_read = 0x180;
constexpr uint32_t opcode_write = 0x140;

[[noreturn]] void protocol_violation() { std::exit(-1); }

// This runs after nine clocks: a start bit, a two-bit opcode and the address. WRAL and any unknown
// word end the process.
void decode_command(eeprom_struct* e) {
  const uint32_t word = e->shift;
  const uint32_t a = word & 0x3F;
  if (word == command_ewen) {
    e->state = eeprom_idle;
    e->write_protect = 0;
  } else if (word == command_ewds) {
    e->write_protect |= 1;
    e->state = eeprom_idle;
  } else if (word == command_wral) {
    protocol_violation();
  } else if ((word & ~0x3Fu) == opcode_read) {
    debug_printf("EEP: read initiated from %2.2x of %4.4x\n", a, e->data[a]);
    // The command returns without shifting. The next clock moves bit 15 to bit 16, where
    // eeprom_data_out reads it, so the word leaves most significant bit first, one bit per clock.
    // The bit count restarts so that all sixteen bits fit under the limit.
    e->shift = e->data[a];
    e->bit_count = 0;
    e->state = eeprom_read_data;
  } else if ((word & ~0x3Fu) == opcode_write) {
    // Sixteen more clocks collect the data word before it is stored.
    e->address = a;
    e->shift = 0;
    e->bit_count = 0;
    e->state = eeprom_write_data;
  } else {
    protocol_violation();
  }
}

}  // namespace

// Called on chip select's falling edge, so every command starts from an empty shift register.
void eeprom_reset(eeprom_struct* e) {
  e->shift = 0;
  e->bit_count = 0;
  e->state = eeprom_command;
}

void eeprom_data_in(eeprom_struct* e, uint32_t bit) {
  // Bits are taken only while a command or write data is coming in; the next clock shifts them up.
  if (e->state == eeprom_command || e->state == eeprom_write_data) e->shift = (e->shift & ~1u) | (bit & 1);
}

void eeprom_clock(eeprom_struct* e) {
  // Wide arithmetic: a loaded state block may hold any count.
  const int64_t count = static_cast<int64_t>(e->bit_count) + 1;
  // More than sixteen clocks without a reset ends the process. This also applies after EWEN or
  // EWDS, which leave the bit count at nine in the idle state.
  if (count > 16) protocol_violation();
  e->bit_count = static_cast<int32_t>(count);
  if (e->state == eeprom_command && e->bit_count == 9) {
    decode_command(e);
    return;
  }
  if (e->state == eeprom_write_data && e->bit_count == 16) {
    // The clamp keeps the store inside the 64 words, even for an address taken from a loaded state
    // block.
    e->data[std::min<uint32_t>(e->address, 63)] = static_cast<uint16_t>(e->shift);
    e->state = eeprom_idle;
    return;
  }
  // This shift moves each incoming bit up, and in the read state it presents the next output bit.
  e->shift <<= 1;
}

uint32_t eeprom_data_out(const eeprom_struct* e) {
  // Outside a read the data-out line reads 1.
  return e->state == eeprom_read_data ? (e->shift >> 16) & 1 : 1;
}
