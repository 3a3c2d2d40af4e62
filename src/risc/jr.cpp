// JR cc,n: delayed relative jump; offset -2 carries the idle-loop detector.
#include "risc/delay_slot.h"

namespace {

// X of an idle loop only tests registers: AND or OR of a register with
// itself, CMP, CMPQ.
inline bool is_loop_test(uint32_t x) {
  using namespace risc_opcode;
  const uint32_t op = risc_opcode_of(x);
  if (op == CMP || op == CMPQ) return true;
  return (op == AND || op == OR) && ((x >> 5) & 31) == (x & 31);
}

template <uint32_t F1, uint32_t CC>
inline RiscHandlerResult jr_rule(JagRISCState* s) {
  if (!jagrisc::condition_holds<CC>(s)) return static_cast<RiscHandlerResult>(s);
  if constexpr (F1 == 30) {
    const bool sleep = s->last_jr_pc == s->pc && JagRISC_FetchWord(s, s->pc) == risc_word(risc_opcode::NOP) &&
                       is_loop_test(JagRISC_FetchWord(s, s->pc - 4));
    s->last_jr_pc = s->pc;
    jagrisc::run_one(s);
    s->pc -= 6;
    if (sleep) {
      s->spinlock = 1;
      s->ctrl |= risc_ctrl_break;
    }
    return static_cast<RiscHandlerResult>(s);
  } else {
    s->last_jr_pc = s->pc;
    return jagrisc::run_delay_slot_then(
        s, [](JagRISCState* state, uint32_t pc) { state->pc = pc + static_cast<uint32_t>(2 * jagrisc::signed_field(F1) - 2); });
  }
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(53, JR, n, c, jr_rule)
