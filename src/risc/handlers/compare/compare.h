// Shared by CMP and CMPQ: the flags of Rd - other, nothing stored.
#pragma once

#include "risc/risc_family.h"

namespace compare_group {

inline void compare(JagRISCState* s, uint32_t d, uint32_t other) {
  uint32_t r;
  const bool borrow = __builtin_sub_overflow(d, other, &r);
  jagrisc::set_znc(s, r, borrow);
}

}  // namespace compare_group
