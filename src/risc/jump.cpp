// JUMP cc,(Rn): delayed jump to the address in Rn.
#include "risc/delay_slot.h"

namespace {

template <uint32_t N, uint32_t CC>
inline RiscHandlerResult jump_rule(JagRISCState* s) {
  if (!jagrisc::condition_holds<CC>(s)) return static_cast<RiscHandlerResult>(s);
  const uint32_t target = s->regs[N];
  return jagrisc::run_delay_slot_then(s, [target](JagRISCState* state, uint32_t) { state->pc = target; });
}

}  // namespace

JAGRISC_FAMILY_WITH_RESULT(52, JUMP, r, c, jump_rule)
