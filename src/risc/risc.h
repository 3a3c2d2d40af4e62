// The GPU and DSP: one state record type, shared by both processors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/memory.h"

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
  int32_t fetch_offset;  // not a host offset: the RISC base of the local RAM last selected for pc
  uint32_t reserved_2[2];
};
static_assert(sizeof(JagRISCState) == 344);
static_assert(offsetof(JagRISCState, regs) == 12);
static_assert(offsetof(JagRISCState, alt_regs) == 140);
static_assert(offsetof(JagRISCState, flags) == 268);
static_assert(offsetof(JagRISCState, z_flag) == 272);
static_assert(offsetof(JagRISCState, c_flag) == 273);
static_assert(offsetof(JagRISCState, n_flag) == 274);
static_assert(offsetof(JagRISCState, ir) == 276);
static_assert(offsetof(JagRISCState, bank) == 280);
static_assert(offsetof(JagRISCState, ctrl) == 284);
static_assert(offsetof(JagRISCState, pc) == 288);
static_assert(offsetof(JagRISCState, divctrl) == 308);
static_assert(offsetof(JagRISCState, remainder) == 312);
static_assert(offsetof(JagRISCState, mac_lo) == 316);
static_assert(offsetof(JagRISCState, mac_hi) == 320);
static_assert(offsetof(JagRISCState, last_jr_pc) == 324);
static_assert(offsetof(JagRISCState, spinlock) == 328);
static_assert(offsetof(JagRISCState, fetch_offset) == 332);

extern JagRISCState gpu_state;
extern JagRISCState dsp_state;

// Bus bases of the two local RAMs (sizes in core/memory.h).
inline constexpr uint32_t gpu_local_ram_base = bus_map::gpu_ram.first;
inline constexpr uint32_t dsp_local_ram_base = bus_map::dsp_ram.first;

// CTRL and FLAGS bits used across the core.
inline constexpr uint32_t risc_ctrl_go = 0x00000001;
inline constexpr uint32_t risc_ctrl_break = 0x80000000;
inline constexpr uint32_t risc_flags_imask = 0x00000008;
inline constexpr uint32_t risc_flags_page = 0x00004000;

void JagRISC_Init(JagRISCState* state, uint32_t id);
void JagRISC_Run(JagRISCState* state, uint32_t count);
void JagRISC_Interrupt(JagRISCState* state, int32_t source);
uint32_t JagRISC_regread(JagRISCState* state, uint32_t offset);
void JagRISC_regwrite(JagRISCState* state, uint32_t offset, uint32_t value);
void JagRISC_BankSwitch(JagRISCState* state);

// One handler per 16-bit instruction word; the word argument is never read.
// On ARM hosts a handler returns the state it was given, so that the run loop
// (run_window_arm.S) calls the next one without setting its argument again,
// except a MOVE whose look-ahead ran, which returns a null pointer;
// elsewhere it returns nothing.
#if defined(__arm__)
using RiscHandlerResult = JagRISCState*;
#else
using RiscHandlerResult = void;
#endif
using RiscHandler = RiscHandlerResult (*)(JagRISCState* state, uint32_t word);
inline constexpr std::size_t risc_handler_count = 0x10000;
extern const std::array<RiscHandler, risc_handler_count> RiscHandlerTable;

// Entry (Z | C << 1 | N << 2) * 32 + condition code: 1 when taken.
extern std::array<uint8_t, 256> RiscConditionTable;

inline void JagRISC_Dispatch(JagRISCState* state, uint32_t word) { RiscHandlerTable[word](state, word); }

// The instruction word at a RISC address in the local RAM that the run loop
// selected for this state (GPU RAM if fetch_offset holds its base, DSP RAM
// otherwise); 0 for an address outside that RAM.
[[gnu::always_inline]] inline uint32_t JagRISC_FetchWord(JagRISCState* state, uint32_t address) {
  const uint32_t base = static_cast<uint32_t>(state->fetch_offset);
  const uint32_t offset = address - base;
  if (base == gpu_local_ram_base) [[likely]] return offset < gpu_local_ram_size ? load_host_word(gpu_local_ram, offset) : 0;
  const uint32_t dsp_offset = address - dsp_local_ram_base;
  return dsp_offset < dsp_local_ram_size ? load_host_word(dsp_local_ram, dsp_offset) : 0;
}

// Writes the name of the handler of a word ("JagRISC_ADD_r1_r3").
void JagRISC_HandlerName(uint32_t word, char* buffer, std::size_t size);

// Debugging: side-effect-free word reads, the disassembler, the state dump.
struct risc_debug_line {
  uint32_t address;
  char text[128];
};
struct risc_debug_record {
  uint32_t reserved_0;
  uint32_t start_address;
  uint32_t pc;
  risc_debug_line lines[17];
  uint32_t reserved_1[8];
  uint32_t running;  // GO, copied by the Tom and Jerry debug copies
};

// The disassembler's templates and condition names: risc/risc_templates.h.
uint32_t JagRISC_PeekWord(uint32_t address, uint32_t* outcome);
void JagRISC_Disassemble(char* buffer, uint32_t id, uint32_t& address);
void JagRISC_FormatOperand(char*& cursor, const char* operand, uint32_t word, uint32_t address);
void JagRISC_PutTwoDigits(char*& cursor, uint32_t value);
void JagRISC_Dump(risc_debug_record* record, JagRISCState* state, uint32_t other_bank);
void JagRISC_EmptyStub();

// The FLAGS and CTRL lines of the dump, formatted into a buffer.
void JagRISC_FormatFlagsLine(char* buffer, std::size_t size, const JagRISCState* state);
void JagRISC_FormatCtrlLine(char* buffer, std::size_t size, const JagRISCState* state);
