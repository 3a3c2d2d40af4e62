// BSET #n,Rd: sets bit n; Z = 0, N = bit 31 of the result.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void bset_rule(JagRISCState* s) {
  const uint32_t r = s->regs[D] | (uint32_t{1} << N);
  s->z_flag = 0;
  s->n_flag = static_cast<uint8_t>(r >> 31);
  s->regs[D] = r;
}

}  // namespace

JAGRISC_FAMILY(14, BSET, n, r, bset_rule)
