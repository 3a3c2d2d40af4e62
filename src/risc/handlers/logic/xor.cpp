// XOR Rs,Rd: Rd ^= Rs, Z and N of the result; the carry is left alone.
#include "risc/risc_family.h"

namespace {

template <uint32_t S, uint32_t D>
inline void xor_rule(JagRISCState* s) {
  if constexpr (S == D) {
    s->regs[D] = 0;
    s->z_flag = 1;
    s->n_flag = 0;
  } else {
    const uint32_t r = s->regs[D] ^ s->regs[S];
    s->regs[D] = r;
    jagrisc::set_zn(s, r);
  }
}

}  // namespace

JAGRISC_FAMILY(11, XOR, r, r, xor_rule)
