// ROR Rs,Rd: rotate right by Rs & 31; C = old bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void ror_rule(JagRISCState* s) {
  jagrisc::rotate_right_setting_flags(s, s->regs[D], s->regs[S]);
}

}  // namespace

JAGRISC_FAMILY(28, ROR, r, r, ror_rule)
