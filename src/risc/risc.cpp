// RISC state, condition table, bank switch and the run loop.
#include "risc/risc.h"

#include <cstdlib>
#include <cstring>

#include "core/memory.h"

JagRISCState gpu_state;
JagRISCState dsp_state;

namespace {

constexpr std::array<uint8_t, 256> build_condition_table() {
  std::array<uint8_t, 256> table{};
  for (uint32_t f = 0; f < 8; ++f) {
    const bool z = f & 1, c = f & 2, n = f & 4;
    for (uint32_t cc = 0; cc < 32; ++cc) {
      const bool flag = cc < 16 ? c : n;
      const bool fails = ((cc & 1) && z) || ((cc & 2) && !z) || ((cc & 4) && flag) || ((cc & 8) && !flag);
      table[f * 32 + cc] = fails ? 0 : 1;
    }
  }
  return table;
}
constexpr std::array<uint8_t, 256> condition_table = build_condition_table();

// The local RAM that holds a RISC address.
struct fetch_window {
  uint8_t* host;
  uint32_t base;
  uint32_t size;
};

inline bool window_for(uint32_t address, fetch_window& w) {
  if (address - gpu_local_ram_base < gpu_local_ram_size) {
    w = {gpu_local_ram, gpu_local_ram_base, gpu_local_ram_size};
    return true;
  }
  if (address - dsp_local_ram_base < dsp_local_ram_size) {
    w = {dsp_local_ram, dsp_local_ram_base, dsp_local_ram_size};
    return true;
  }
  return false;
}

// Selects the window for pc and records it; a pc in neither RAM ends the run.
inline fetch_window select_window(JagRISCState* s) {
  fetch_window w;
  if (!window_for(s->pc, w)) std::exit(-1);
  s->fetch_offset = static_cast<int32_t>(w.base);
  return w;
}

}  // namespace

std::array<uint8_t, 256> RiscConditionTable = condition_table;

void JagRISC_Init(JagRISCState* state, uint32_t id) {
  RiscConditionTable = condition_table;
  std::memset(state, 0, sizeof *state);
  state->id = id;
}

void JagRISC_BankSwitch(JagRISCState* s) {
  const uint32_t wanted = (s->flags & risc_flags_imask) ? 0 : (s->flags & risc_flags_page);
  if (wanted == s->bank) return;
  for (int i = 0; i < 32; ++i) {
    const uint32_t t = s->regs[i];
    s->regs[i] = s->alt_regs[i];
    s->alt_regs[i] = t;
  }
  s->bank = wanted;
}

uint32_t JagRISC_FetchWord(JagRISCState* s, uint32_t address) {
  fetch_window w;
  if (!window_for(static_cast<uint32_t>(s->fetch_offset), w)) return 0;
  const uint32_t offset = address - w.base;
  if (offset >= w.size) return 0;
  return load_host_word(w.host, offset);
}

void JagRISC_Run(JagRISCState* s, uint32_t count) {
  if (s->spinlock) return;
  fetch_window w = select_window(s);
  if (!(s->ctrl & risc_ctrl_go) || (s->ctrl & risc_ctrl_break)) {
    s->ctrl &= ~risc_ctrl_break;
    return;
  }
  uint32_t done = 0;
  while (done < count) {
    uint32_t offset = s->pc - w.base;
    if (offset >= w.size) {
      w = select_window(s);
      offset = s->pc - w.base;
    }
    const uint32_t word = load_host_word(w.host, offset);
    s->pc += 2;
    s->ir = word;
    ++done;
    JagRISC_Dispatch(s, word);
    if (!(s->ctrl & risc_ctrl_go) || (s->ctrl & risc_ctrl_break)) break;
  }
  s->executed += done;
  s->ctrl &= ~risc_ctrl_break;
}
