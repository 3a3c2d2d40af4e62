// The run entry and the opcode table.
#include "m68k/cpu/exceptions.h"

namespace m68k {

Handler opcode_table[65536];

namespace {

inline uint32_t fetch_opcode(Ctx* c) {
  const uint32_t op = next_word(c);
  c->opcode = op;
  return op;
}

// Trace on: the slow path of the loop, one instruction at a time. The trace
// exception follows the instruction while the count lasts, else it stays
// pending for the next run.
void traced_step(Ctx* c) {
  const uint32_t op = fetch_opcode(c);
  c->single_step = 1;
  update_chain_limit(c);
  opcode_table[op](c, op);
  c->single_step = 0;
  update_chain_limit(c);
  if (c->state_flags & m68k_state_stopped) return;
  c->state_flags |= m68k_state_trace_pending;
  if (c->cycles >= 0) trace_exception(c);
}

// One entry of the table; it may go on with the instructions that follow.
inline void step(Ctx* c) {
  if (c->status_high & sr_trace) [[unlikely]] {
    traced_step(c);
    return;
  }
  const uint32_t op = fetch_opcode(c);
  opcode_table[op](c, op);
}

// Runs instructions while the count is 0 or more; the first one regardless
// when asked.
void run(Ctx* c, bool first) {
  // A program counter set from outside, with bounds of another region.
  if (c->pc < c->fetch_start || c->pc >= c->fetch_limit) refill_fetch(c);
  update_chain_limit(c);
  for (;;) {
    try {
      if (first) {
        first = false;
        step(c);
      }
      while (c->cycles >= 0) step(c);
      return;
    } catch (const AddressFault& f) {
      c->single_step = 0;
      update_chain_limit(c);
      c->ir = c->opcode;
      address_error(c, f);
    }
  }
}

void illegal(Ctx* c, uint32_t) { illegal_instruction(c); }
void line_a_f(Ctx* c, uint32_t op) { line_exception(c, op); }

}  // namespace
}  // namespace m68k

void m68k_execute(m68k_cpu_context* c) {
  using namespace m68k;
  begin_run_flags(c);
  if (interrupt_ready(c)) {
    take_interrupt(c);
    run(c, false);
  } else if (c->state_flags & m68k_state_stopped) {
    c->cycles = 0;
  } else if (c->state_flags & m68k_state_trace_pending) {
    trace_exception(c);
    run(c, false);
  } else {
    run(c, true);
  }
  end_run_flags(c);
}

void m68k_build_opcode_table() {
  using namespace m68k;
  static bool built = false;
  if (built) return;
  for (uint32_t op = 0; op < 65536; ++op) {
    const uint32_t line = op >> 12;
    opcode_table[op] = (line == 0xA || line == 0xF) ? &line_a_f : &illegal;
  }
  install_alu(opcode_table);
  install_shift_bit(opcode_table);
  install_move(opcode_table);
  install_flow(opcode_table);
  built = true;
}
