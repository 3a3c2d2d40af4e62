// BCLR #n,Rd: clears bit n; Z and N of the result.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void bclr_rule(JagRISCState* s) {
  const uint32_t r = s->regs[D] & ~(uint32_t{1} << N);
  s->regs[D] = r;
  jagrisc::set_zn(s, r);
}

}  // namespace

JAGRISC_FAMILY(15, BCLR, n, r, bclr_rule)
