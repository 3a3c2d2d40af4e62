// BTST #n,Rd: Z = 1 when bit n of Rd is 0; nothing else changes.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void btst_rule(JagRISCState* s) {
  s->z_flag = static_cast<uint8_t>(((s->regs[D] >> N) & 1u) ^ 1u);
}

}  // namespace

JAGRISC_FAMILY(13, BTST, n, r, btst_rule)
