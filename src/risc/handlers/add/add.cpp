// ADD Rs,Rd: Rd += Rs with carry out of bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void add_rule(JagRISCState* s) {
  uint32_t r;
  const bool carry = __builtin_add_overflow(s->regs[D], s->regs[S], &r);
  s->regs[D] = r;
  jagrisc::set_znc(s, r, carry);
}

}  // namespace

JAGRISC_FAMILY(0, ADD, r, r, add_rule)
