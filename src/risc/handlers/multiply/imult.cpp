// IMULT Rs,Rd: Rd = signed product of the low halves; Z and N.
#include "risc/handlers/multiply/multiply.h"

namespace {

template <uint32_t S, uint32_t D>
inline void imult_rule(JagRISCState* s) {
  const uint32_t r = static_cast<uint32_t>(multiply_group::signed_product(s->regs[S], s->regs[D]));
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}

}  // namespace

JAGRISC_FAMILY(17, IMULT, r, r, imult_rule)
