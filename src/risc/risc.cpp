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
    for (uint32_t cc = 0; cc < 32; ++cc) table[f * 32 + cc] = jagrisc::condition_holds_for(cc, f & 1, f & 2, f & 4) ? 1 : 0;
  }
  return table;
}
constexpr std::array<uint8_t, 256> condition_table = build_condition_table();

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

// How the straight run treats a word around its handler:
//  - register words (opcodes 0-31, SAT8, SAT16, MOVEQ, MOVETA, MOVEFA) never
//    read or write pc, ir, ctrl or memory: nothing to store before them and
//    nothing to test after;
//  - MOVE reads pc but not ir; it either moves pc (its look-ahead load ran,
//    and ir is the MOVE's word again) or changes only a register, so ctrl
//    needs no test while pc stands;
//  - any other word may read pc or ir, move pc or stop the processor.
constexpr bool is_move_word(uint32_t word) { return word - risc_word(risc_opcode::MOVE) < risc_words_per_opcode; }
constexpr bool is_register_word(uint32_t word) { return word < risc_word(risc_opcode::MOVEI) && !is_move_word(word); }

// The most a straight run takes at once, so that its byte offsets fit 32 bits.
constexpr uint32_t most_per_run = 0x40000000;

// Runs up to `budget` instructions (1 to most_per_run) from the local RAM
// that holds pc (the selected window), until a handler stops the processor
// or moves pc out of that RAM or to an odd address; pc and ir are up to date
// on return. Returns the number run. pc is even on entry.
//
// The words run straight on from pc, and on from wherever a handler moves pc
// within the RAM. `budget_end` is the RAM offset at which the budget runs out
// going straight on, so a jump moves it by the distance jumped: a word that
// a look-ahead load or MOVEI skips is not counted.
template <uint8_t* Ram, uint32_t Base, uint32_t Size>
[[gnu::noinline]] uint32_t run_window(JagRISCState* s, uint32_t budget) {
  const RiscHandler* const table = RiscHandlerTable.data();
  std::size_t at = s->pc - Base;  // RAM offset of the next word, even
  std::size_t budget_end = at + 2 * std::size_t{budget};
  std::size_t end = std::min<std::size_t>(budget_end, Size);
  const auto ran = [&] { return budget - static_cast<uint32_t>((budget_end - at) / 2); };
  const auto word_at = [](std::size_t even) -> std::size_t { return load_host_word(Ram + even, 0); };
  const auto pc_at = [&at] { return Base + static_cast<uint32_t>(at); };
  // Where the handler left pc, as a RAM offset (outside the RAM if above Size).
  const auto pc_offset = [s] { return std::size_t{s->pc - Base}; };
  for (;;) {
    std::size_t word = word_at(at);
    at += 2;
    while (word < risc_word(risc_opcode::SAT8) || is_register_word(word)) [[likely]] {
      table[word](s, static_cast<uint32_t>(word));
      if (at == end) [[unlikely]] {
        // The handler left memory alone: the word it ran is still there.
        s->ir = static_cast<uint32_t>(word_at(at - 2));
        s->pc = pc_at();
        return ran();
      }
      word = word_at(at);
      at += 2;
    }
    s->pc = pc_at();
    if (is_move_word(word)) {
      table[word](s, static_cast<uint32_t>(word));
      if (pc_offset() == at) {
        if (at != end) continue;
        s->ir = static_cast<uint32_t>(word_at(at - 2));  // a MOVE alone leaves memory alone
        return ran();
      }
    } else {
      s->ir = static_cast<uint32_t>(word);
      table[word](s, static_cast<uint32_t>(word));
    }
    if (stopped(s)) return ran();
    if (const std::size_t to = pc_offset(); to != at) {
      if (to >= Size || (to & 1)) return ran();
      budget_end += to - at;
      at = to;
      end = std::min<std::size_t>(budget_end, Size);
    }
    if (at == end) return ran();
  }
}

#if defined(__arm__)
// The straight run in ARM assembly (run_window_arm.S): what run_window does,
// with its state in registers and a count-down.
struct arm_window {
  const RiscHandler* table;
  uint8_t* host;
  uint32_t base;
  uint32_t size;
};
static_assert(offsetof(arm_window, host) == 4 && offsetof(arm_window, base) == 8 && offsetof(arm_window, size) == 12);
extern "C" uint32_t jagrisc_run_window_arm(JagRISCState* s, uint32_t budget, const arm_window* w);

uint32_t run_straight(JagRISCState* s, const jagrisc::fetch_window& w, uint32_t budget) {
  const arm_window window{RiscHandlerTable.data(), w.host, w.base, w.size};
  return jagrisc_run_window_arm(s, budget, &window);
}
#else
uint32_t run_straight(JagRISCState* s, const jagrisc::fetch_window& w, uint32_t budget) {
  if (w.base == gpu_local_ram_base) return run_window<gpu_local_ram, gpu_local_ram_base, gpu_local_ram_size>(s, budget);
  return run_window<dsp_local_ram, dsp_local_ram_base, dsp_local_ram_size>(s, budget);
}
#endif

// One instruction as the one-word loop runs it, for a pc that the straight
// run does not take (an odd one).
void run_word(JagRISCState* s, const jagrisc::fetch_window& w) {
  const uint32_t word = load_host_word(w.host, s->pc - w.base);
  s->pc += 2;
  s->ir = word;
  JagRISC_Dispatch(s, word);
}

[[gnu::noinline]] void run_many(JagRISCState* s, uint32_t count) {
  jagrisc::fetch_window w = jagrisc::select_window(s);  // before the GO test: a bad pc always ends the process
  uint32_t done = 0;
  while (done < count && !stopped(s)) {
    if (s->pc - w.base >= w.size) w = jagrisc::select_window(s);
    if (s->pc & 1) {
      run_word(s, w);
      done += 1;
    } else {
      done += run_straight(s, w, std::min(count - done, most_per_run));
    }
  }
  s->executed += done;
  s->ctrl &= ~risc_ctrl_break;
}

}  // namespace

void jagrisc::pc_outside_local_ram() { std::exit(-1); }

void jagrisc::clear_break(JagRISCState* s) { s->ctrl &= ~risc_ctrl_break; }

void JagRISC_Run(JagRISCState* s, uint32_t count) {
  if (count == 1) {
    jagrisc::run_one(s);
  } else if (!s->spinlock) {
    run_many(s, count);
  }
}
