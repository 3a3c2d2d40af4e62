// Placeholder definitions until Jerry lands.
#include "jerry/jerry.h"

// Each stub does nothing and returns 0, so a build linking this file runs with no Jerry behaviour.
void initialise_jerry() {}
uint32_t JerryRegRead(uint32_t) { return 0; }
void JerryRegWrite(uint32_t, uint32_t) {}
uint32_t JerryDspRegRead(uint32_t) { return 0; }
void JerryDspRegWrite(uint32_t, uint32_t) {}
uint32_t CD_read(uint32_t) { return 0; }
void CD_write(uint32_t, uint32_t) {}
void jerry_pit_tick(uint32_t) {}
void jerry_set_dsp_slice() {}
// These take only a file name and return 0, reporting that nothing was loaded or saved.
int load_eeprom(const char*) { return 0; }
int save_eeprom(const char*) { return 0; }
