// The delay slot of JUMP and JR: a count-1 run (what jagrisc::run_one does),
// then the jump moves pc.
#pragma once

#include "risc/risc_family.h"

namespace jagrisc {

// Words whose handlers read neither pc nor ir, and can neither stop the
// processor, raise a break nor move pc: the register words of opcodes 0-31,
// and NOP.
constexpr bool leaves_the_run_alone(uint32_t word) {
  return word < risc_word(risc_opcode::SAT8) || word - risc_word(risc_opcode::NOP) < risc_words_per_opcode;
}
static_assert(leaves_the_run_alone(risc_word(risc_opcode::ADD, 3, 4)) && leaves_the_run_alone(risc_word(risc_opcode::NOP, 31, 31)) &&
              !leaves_the_run_alone(risc_word(risc_opcode::MOVE)) && !leaves_the_run_alone(risc_word(risc_opcode::JR, 31, 31)) &&
              !leaves_the_run_alone(risc_word(risc_opcode::NOP + 1)));

// The delay slot's word run with pc at its own address + 2, then the jump.
template <typename Jump>
[[gnu::noinline]] RiscHandlerResult run_delay_slot_word(JagRISCState* s, uint32_t ir, Jump jump) {
  s->pc += 2;
  JagRISC_Dispatch(s, ir);
  s->executed += 1;
  s->ctrl &= ~risc_ctrl_break;
  jump(s, s->pc);
  return static_cast<RiscHandlerResult>(s);
}

// The count-1 run as it is (a spinlock, a stopped processor, a pc outside
// both RAMs), then the jump.
template <typename Jump>
[[gnu::noinline]] RiscHandlerResult run_delay_slot_otherwise(JagRISCState* s, Jump jump) {
  run_one(s);
  jump(s, s->pc);
  return static_cast<RiscHandlerResult>(s);
}

// A delay slot that leaves the run alone is called last, pc already moved
// by `jump`, so that the jump's handler ends in the call; any other runs
// with pc at its own address + 2, then `jump` moves pc. `jump(s, pc)` sets
// pc from the pc after the delay slot and changes nothing else.
template <typename Jump>
[[gnu::always_inline]] inline RiscHandlerResult run_delay_slot_then(JagRISCState* s, Jump jump) {
  const uint32_t pc = s->pc;
  fetch_window w;
  if (!window_for(pc, w)) return run_delay_slot_otherwise(s, jump);
  if ((s->spinlock | ((s->ctrl & (risc_ctrl_go | risc_ctrl_break)) ^ risc_ctrl_go)) != 0) [[unlikely]] return run_delay_slot_otherwise(s, jump);
  s->fetch_offset = static_cast<int32_t>(w.base);
  const uint32_t ir = load_host_word(w.host, pc - w.base);
  s->ir = ir;
  if (!leaves_the_run_alone(ir)) return run_delay_slot_word(s, ir, jump);
  s->executed += 1;
  jump(s, pc + 2);
  return RiscHandlerTable[ir](s, ir);
}

}  // namespace jagrisc
