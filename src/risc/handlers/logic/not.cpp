// NOT Rd: every bit inverted, Z and N of the result.
#include "risc/risc_family.h"

namespace {

template <uint32_t, uint32_t D>
inline void not_rule(JagRISCState* s) {
  const uint32_t r = ~s->regs[D];
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}

}  // namespace

JAGRISC_FAMILY(12, NOT, x, r, not_rule)
