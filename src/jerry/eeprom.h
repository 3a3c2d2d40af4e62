// The serial EEPROM (93C46 command set, 16-bit words): its record and the
// four lines the bus handlers drive. Its save file: jerry/eeprom_file.h.
#pragma once

#include <cstddef>
#include <cstdint>

// One serial EEPROM of 64 16-bit words. The layout is fixed: it is part of
// Jerry's state block.
struct eeprom_struct {
  uint32_t shift;          // commands and write data enter at bit 0, read data leaves at bit 16
  int32_t bit_count;       // clocks since select or since the last READ/WRITE command
  uint32_t state;          // eeprom_idle .. eeprom_read_data
  uint32_t write_protect;  // bit 0 set by EWDS, cleared by EWEN; never consulted
  uint32_t address;        // word address of the WRITE in progress
  uint16_t data[64];
};
static_assert(sizeof(eeprom_struct) == 148);
static_assert(offsetof(eeprom_struct, data) == 0x14);

enum eeprom_state : uint32_t {
  eeprom_idle = 0,
  eeprom_command = 1,
  eeprom_write_data = 2,
  eeprom_read_data = 3,
};

// The four lines: chip select, data in (bit 0), one clock pulse, data out.
void eeprom_reset(eeprom_struct* eeprom);
void eeprom_data_in(eeprom_struct* eeprom, uint32_t bit);
void eeprom_clock(eeprom_struct* eeprom);
uint32_t eeprom_data_out(const eeprom_struct* eeprom);
