// Jerry: registers, timers, joypad, the DSP's window, the EEPROM, the CD unit.
#pragma once

#include <cstdint>

void initialise_jerry();
uint32_t JerryRegRead(uint32_t address);
void JerryRegWrite(uint32_t address, uint32_t value);
uint32_t JerryDspRegRead(uint32_t address);
void JerryDspRegWrite(uint32_t address, uint32_t value);
uint32_t CD_read(uint32_t address);
void CD_write(uint32_t address, uint32_t value);
void jerry_pit_tick(uint32_t count);
void jerry_set_dsp_slice();

// The cartridge EEPROM's save file; 1 on success, 0 on failure.
int load_eeprom(const char* file_name);
int save_eeprom(const char* file_name);
