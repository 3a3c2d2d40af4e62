// Placeholder definitions until the RISC core lands.
#include <cstring>

#include "risc/risc.h"

// One state each, zeroed at program start; JagRISC_Init clears a state again before setting its
// id.
JagRISCState gpu_state;
JagRISCState dsp_state;

// Zeroes every byte of the state, then stores id; each entry point below ignores its arguments,
// and register reads return 0.
void JagRISC_Init(JagRISCState* state, uint32_t id) {
  std::memset(state, 0, sizeof *state);
  state->id = id;
}
void JagRISC_Run(JagRISCState*, uint32_t) {}
void JagRISC_Interrupt(JagRISCState*, int32_t) {}
uint32_t JagRISC_regread(JagRISCState*, uint32_t) { return 0; }
void JagRISC_regwrite(JagRISCState*, uint32_t, uint32_t) {}
