// Placeholder definitions until Tom's registers land.
#include "tom/tom.h"

// Every read returns 0 and every write is ignored; the interrupt, timer and state calls return 0
// without touching their file.
uint32_t TomRegRead(uint32_t) { return 0; }
void TomRegWrite(uint32_t, uint32_t) {}
uint32_t TomClutRead(uint32_t) { return 0; }
void TomClutWrite(uint32_t, uint32_t) {}
uint32_t TomGpuRegRead(uint32_t) { return 0; }
void TomGpuRegWrite(uint32_t, uint32_t) {}
void initialise_tom() {}
int tom_vblank_interrupt() { return 0; }
int tom_pit_tick(uint32_t) { return 0; }
int save_tom_state(std::FILE*) { return 0; }
int load_tom_state(std::FILE*) { return 0; }
