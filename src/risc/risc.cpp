// RISC state, condition table, bank switch and the run loop.
#include "risc/risc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "risc/risc_family.h"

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

namespace {

inline bool stopped(const JagRISCState* s) { return (s->ctrl & (risc_ctrl_go | risc_ctrl_break)) != risc_ctrl_go; }

// Words below this (opcodes 0 to 31) are register and flag operations: their
// handlers never read or write pc, ir, ctrl or memory, so a run of them needs
// no store of pc or ir and no test of ctrl in between.
constexpr uint32_t first_checked_word = 0x8000;

// Runs up to `budget` instructions from the local RAM that holds pc (the
// selected window), until a handler stops the processor or moves pc out of
// that RAM; pc and ir are up to date on return. Returns the number run.
//
// The words run straight on from pc to the RAM's end or the budget's: pc is
// stored only before a handler that may look at it, and compared only after
// one that may move it. An odd pc fetches the word it lies in.
template <uint8_t* Ram, uint32_t Base, uint32_t Size>
uint32_t run_window(JagRISCState* s, uint32_t budget) {
  uint32_t left = budget;
  for (;;) {
    const uint32_t offset = s->pc - Base;
    const uint32_t words = std::min(left, (Size - offset + 1) / 2);
    const uint8_t* p = Ram + (offset & ~1u);
    const uint8_t* const end = p + 2 * words;
    // pc of the word at p is pc_base + p.
    const uintptr_t pc_base = s->pc - reinterpret_cast<uintptr_t>(p);
    const auto pc_at = [pc_base](const uint8_t* q) { return static_cast<uint32_t>(pc_base + reinterpret_cast<uintptr_t>(q)); };
    const auto ran = [&] { return words - static_cast<uint32_t>(end - p) / 2; };
    for (;;) {
      const uint16_t word = load_host_word(p, 0);
      p += 2;
      if (word < first_checked_word) {
        JagRISC_Dispatch(s, word);
        if (p != end) continue;
        s->ir = word;
        s->pc = pc_at(p);
        break;
      }
      s->ir = word;
      s->pc = pc_at(p);
      JagRISC_Dispatch(s, word);
      if (stopped(s)) return budget - left + ran();
      if (p == end || s->pc != pc_at(p)) break;
    }
    left -= ran();
    if (left == 0 || s->pc - Base >= Size) return budget - left;
  }
}

[[gnu::noinline]] void run_many(JagRISCState* s, uint32_t count) {
  fetch_window w = select_window(s);  // before the GO test: a bad pc always ends the process
  uint32_t done = 0;
  while (done < count && !stopped(s)) {
    if (s->pc - w.base >= w.size) w = select_window(s);
    if (w.base == gpu_local_ram_base) {
      done += run_window<gpu_local_ram, gpu_local_ram_base, gpu_local_ram_size>(s, count - done);
    } else {
      done += run_window<dsp_local_ram, dsp_local_ram_base, dsp_local_ram_size>(s, count - done);
    }
  }
  s->executed += done;
  s->ctrl &= ~risc_ctrl_break;
}

}  // namespace

void jagrisc::run_one(JagRISCState* s) {
  if (s->spinlock) return;
  const fetch_window w = select_window(s);
  if (!stopped(s)) {
    const uint32_t word = load_host_word(w.host, s->pc - w.base);
    s->pc += 2;
    s->ir = word;
    JagRISC_Dispatch(s, word);
    s->executed += 1;
  }
  s->ctrl &= ~risc_ctrl_break;
}

void JagRISC_Run(JagRISCState* s, uint32_t count) {
  if (count == 1) {
    jagrisc::run_one(s);
  } else if (!s->spinlock) {
    run_many(s, count);
  }
}
