// Shared by CMP and CMPQ: the flags of Rd - other, nothing stored.
#pragma once

#include "risc/risc_family.h"

namespace compare_group {

inline void compare(JagRISCState* s, uint32_t d, uint32_t other) {
  s->z_flag = d == other;
  s->c_flag = d < other;
  s->n_flag = static_cast<uint8_t>((d - other) >> 31);
}

}  // namespace compare_group
