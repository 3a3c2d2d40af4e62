// ROR and RORQ: the carry is bit 31 of the value before the rotation.
#pragma once

#include <bit>
#include <cstdint>

#include "risc/handlers/compare/compare_ops.h"

namespace risc_ops {

struct ROR {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t v = s.regs[D];
    const uint32_t r = std::rotr(v, static_cast<int>(s.regs[S] & 31u));
    s.c_flag = static_cast<uint8_t>(v >> 31);
    set_zn(s, r);
    s.regs[D] = r;
  }
};

// Field 1 = 0 rotates by 32, a whole turn: only the flags change.
struct RORQ {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t v = s.regs[D];
    s.c_flag = static_cast<uint8_t>(v >> 31);
    if constexpr (N == 0) {
      set_zn(s, v);
    } else {
      const uint32_t r = std::rotr(v, static_cast<int>(N));
      set_zn(s, r);
      s.regs[D] = r;
    }
  }
};

}  // namespace risc_ops
