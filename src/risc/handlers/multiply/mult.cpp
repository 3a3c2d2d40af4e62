// MULT Rs,Rd: Rd = low half of Rs x low half of Rd, unsigned; Z and N.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void mult_rule(JagRISCState* s) {
  const uint32_t d = s->regs[D] & 0xFFFFu;
  const uint32_t r = (s->regs[S] & 0xFFFFu) * d;  // 32-bit unsigned: no promotion to int
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}

}  // namespace

JAGRISC_FAMILY(16, MULT, r, r, mult_rule)
