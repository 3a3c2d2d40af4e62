// ADDQ #q,Rd: Rd += q (1 to 32) with carry out of bit 31.
#include "risc/risc_family.h"

namespace {

template <uint32_t N, uint32_t D>
inline void addq_rule(JagRISCState* s) {
  constexpr uint32_t q = jagrisc::quick_count(N);
  jagrisc::add_setting_flags(s, s->regs[D], q);
}

}  // namespace

JAGRISC_FAMILY(2, ADDQ, n, r, addq_rule)
