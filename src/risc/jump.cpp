// JUMP cc,(Rn): delayed jump to the address in Rn.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t CC>
inline void jump_rule(JagRISCState* s) {
  if (!jagrisc::condition_holds<CC>(s)) return;
  const uint32_t target = s->regs[N];
  jagrisc::run_one(s);
  s->pc = target;
}

}  // namespace

JAGRISC_FAMILY(52, JUMP, r, c, jump_rule)
