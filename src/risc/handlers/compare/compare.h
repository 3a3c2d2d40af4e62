// Shared by CMP and CMPQ: the flags of Rd - other, nothing stored.
#pragma once

#include "risc/risc_family.h"

namespace compare_group {

inline void compare(JagRISCState* s, uint32_t d, uint32_t other) {
  jagrisc::sub_setting_flags(s, d, other);  // d is a copy
}

}  // namespace compare_group
