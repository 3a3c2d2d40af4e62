// The GPU and DSP: one state record type, shared by both processors.
#pragma once

#include <cstddef>
#include <cstdint>

struct JagRISCState {
  uint32_t id;          // 0 GPU, 1 DSP
  uint32_t slice;       // instructions per scheduler slice
  uint32_t executed;    // instructions since the last frame end
  uint32_t regs[32];    // the bank in the register slots
  uint32_t alt_regs[32];
  uint32_t flags;       // FLAGS without the condition bits
  uint8_t z_flag;
  uint8_t c_flag;
  uint8_t n_flag;
  uint8_t reserved_flag;
  uint32_t ir;
  uint32_t bank;        // 0 or 0x4000
  uint32_t ctrl;        // bit 0 GO, 6-11 latches, 31 break request
  uint32_t pc;
  uint32_t reserved_1[4];
  uint32_t divctrl;
  uint32_t remainder;
  uint32_t mac_lo;
  uint32_t mac_hi;
  uint32_t last_jr_pc;
  uint32_t spinlock;
  int32_t fetch_offset;  // bus base of the local RAM that holds pc
  uint32_t reserved_2[2];
};
static_assert(sizeof(JagRISCState) == 344);
static_assert(offsetof(JagRISCState, regs) == 12);
static_assert(offsetof(JagRISCState, alt_regs) == 140);
static_assert(offsetof(JagRISCState, flags) == 268);
static_assert(offsetof(JagRISCState, z_flag) == 272);
static_assert(offsetof(JagRISCState, ir) == 276);
static_assert(offsetof(JagRISCState, ctrl) == 284);
static_assert(offsetof(JagRISCState, pc) == 288);
static_assert(offsetof(JagRISCState, divctrl) == 308);
static_assert(offsetof(JagRISCState, last_jr_pc) == 324);
static_assert(offsetof(JagRISCState, spinlock) == 328);
static_assert(offsetof(JagRISCState, fetch_offset) == 332);

extern JagRISCState gpu_state;
extern JagRISCState dsp_state;

void JagRISC_Init(JagRISCState* state, uint32_t id);
void JagRISC_Run(JagRISCState* state, uint32_t count);
void JagRISC_Interrupt(JagRISCState* state, int32_t source);
uint32_t JagRISC_regread(JagRISCState* state, uint32_t offset);
void JagRISC_regwrite(JagRISCState* state, uint32_t offset, uint32_t value);
