// AND Rs,Rd: Rd &= Rs, Z and N of the result; the carry is left alone.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void and_rule(JagRISCState* s) {
  if constexpr (S == D) {
    jagrisc::set_zn(s, s->regs[D]);  // a test: the register keeps its value
  } else {
    const uint32_t r = s->regs[D] & s->regs[S];
    s->regs[D] = r;
    jagrisc::set_zn(s, r);
  }
}

}  // namespace

JAGRISC_FAMILY(9, AND, r, r, and_rule)
