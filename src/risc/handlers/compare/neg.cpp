// NEG Rd: Rd = 0 - Rd; C is the borrow (Rd was non-zero).
#include "risc/risc_family.h"

namespace {

template <uint32_t, uint32_t D>
inline void neg_rule(JagRISCState* s) {
  jagrisc::negate_setting_flags(s, s->regs[D]);
}

}  // namespace

JAGRISC_FAMILY(8, NEG, x, r, neg_rule)
