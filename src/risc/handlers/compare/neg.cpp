// NEG Rd: Rd = 0 - Rd; C is the borrow (Rd was non-zero).
#include "risc/risc_family.h"

namespace {

template <uint32_t, uint32_t D>
inline void neg_rule(JagRISCState* s) {
  const uint32_t v = s->regs[D];
  const uint32_t r = 0u - v;
  s->c_flag = v != 0;
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}

}  // namespace

JAGRISC_FAMILY(8, NEG, x, r, neg_rule)
