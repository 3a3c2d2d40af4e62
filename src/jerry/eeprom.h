// The serial EEPROM (93C46 command set, 16-bit words): its record, the four
// lines the bus handlers drive, and the cartridge EEPROM's save file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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

// What the load found of the save file, handed by the caller to the save at
// the end of the run: a file that is there but could not be read is left
// alone.
struct eeprom_file_status {
  std::string unreadable_file;  // empty when none
};

// The cartridge EEPROM's save file; 1 on success, 0 on failure. The save
// writes a new file beside the save file and renames it over the file, so
// the old contents survive any failure; a link is followed, and a target
// that is there but is no regular file is refused. `failure` receives the
// reason of a failure (a fixed text). A successful save also removes the
// temporary files that cut-short saves left beside the file.
int load_eeprom(const char* file_name, eeprom_file_status* status);
int save_eeprom(const char* file_name, const eeprom_file_status& status, const char** failure = nullptr);
// The save's writing part alone, with only async-signal-safe calls (the
// emergency end runs it in a signal handler): nullptr when saved, else the
// reason.
const char* write_eeprom_file(const char* file_name, const eeprom_file_status& status);

// The save file's output steps, replaceable by tests to make one of them fail.
struct eeprom_save_io {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*sync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

extern eeprom_save_io eeprom_io;
extern const eeprom_save_io eeprom_default_io;
