// CMP Rs,Rd: Z, C (borrow) and N of Rd - Rs; no register written.
#include "risc/handlers/compare/compare.h"

namespace {

template <uint32_t S, uint32_t D>
inline void cmp_rule(JagRISCState* s) {
  if constexpr (S == D) {
    s->z_flag = 1;
    s->c_flag = 0;
    s->n_flag = 0;
  } else {
    compare_group::compare(s, s->regs[D], s->regs[S]);
  }
}

}  // namespace

JAGRISC_FAMILY(30, CMP, r, r, cmp_rule)
