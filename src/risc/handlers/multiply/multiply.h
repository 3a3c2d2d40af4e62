// Shared by the signed multiplies.
#pragma once

#include "risc/risc_family.h"

namespace multiply_group {

// The signed product of two low halves; it always fits 32 bits.
inline int32_t signed_product(uint32_t a, uint32_t b) {
  return int32_t{static_cast<int16_t>(a)} * int32_t{static_cast<int16_t>(b)};
}

}  // namespace multiply_group
