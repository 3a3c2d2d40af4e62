// IMULTN Rs,Rd: the accumulator = the signed product, sign-extended; Z and N.
#include "risc/handlers/multiply/multiply.h"

namespace {

template <uint32_t S, uint32_t D>
inline void imultn_rule(JagRISCState* s) {
  const int32_t p = multiply_group::signed_product(s->regs[S], s->regs[D]);
  s->mac_lo = static_cast<uint32_t>(p);
  s->mac_hi = static_cast<uint32_t>(p >> 31);  // every bit a copy of the sign
  jagrisc::set_zn(s, static_cast<uint32_t>(p));
}

}  // namespace

JAGRISC_FAMILY(18, IMULTN, r, r, imultn_rule)
