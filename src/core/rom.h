// The cartridge ROM loader.
#pragma once

#include <cstdio>

struct eeprom_file_status;

inline constexpr const char* rom_file_name = "Vellicor.jag";
inline constexpr const char* eeprom_file_name = "Vellicor.eeprom";

// Reads "Vellicor.jag" into the ROM buffer, byte-swapped into host-order
// words, then loads the EEPROM file into the cartridge EEPROM, what the load
// found into `eeprom_status`; returns load_eeprom's result. Ends the process
// with status -1 when the image cannot be read or is no regular file.
int load_rom(eeprom_file_status* eeprom_status);

// Transfer the whole RAM image to or from an open file; 1 when all of it
// moved, else 0.
int save_ram_state(std::FILE* file);
int load_ram_state(std::FILE* file);
