// ADD Rs,Rd: Rd += Rs with carry out of bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void add_rule(JagRISCState* s) {
  const uint32_t d = s->regs[D];
  const uint32_t src = s->regs[S];
  const uint32_t r = d + src;
  s->c_flag = src > ~d;
  jagrisc::set_zn(s, r);
  s->regs[D] = r;
}

}  // namespace

JAGRISC_FAMILY(0, ADD, r, r, add_rule)
