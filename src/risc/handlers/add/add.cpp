// ADD Rs,Rd: Rd += Rs with carry out of bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void add_rule(JagRISCState* s) {
  jagrisc::add_setting_flags(s, s->regs[D], s->regs[S]);
}

}  // namespace

JAGRISC_FAMILY(0, ADD, r, r, add_rule)
