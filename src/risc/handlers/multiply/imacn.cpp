// IMACN Rs,Rd: adds the signed product to the 64-bit accumulator; no flags.
#include "risc/handlers/multiply/multiply.h"

namespace {

template <uint32_t S, uint32_t D>
inline void imacn_rule(JagRISCState* s) {
  const int64_t p = multiply_group::signed_product(s->regs[S], s->regs[D]);
  const uint64_t acc = (uint64_t{s->mac_hi} << 32 | s->mac_lo) + static_cast<uint64_t>(p);
  s->mac_lo = static_cast<uint32_t>(acc);
  s->mac_hi = static_cast<uint32_t>(acc >> 32);
}

}  // namespace

JAGRISC_FAMILY(20, IMACN, r, r, imacn_rule)
