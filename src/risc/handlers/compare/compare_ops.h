// CMP, CMPQ, SUBQT, NEG and ABS: each family's rule, with the word's fields
// as template parameters so every handler has them built in.
#pragma once

#include <cstdint>

#include "risc/risc.h"

namespace risc_ops {

// Sets only Z and N from the result; each caller decides what C becomes.
inline void set_zn(JagRISCState& s, uint32_t r) {
  s.z_flag = r == 0;
  s.n_flag = static_cast<uint8_t>(r >> 31);
}

// The flags of d - other, nothing stored. C is the unsigned borrow: d = 1 and other = 2 give C =
// 1, Z = 0, and N = 1 from the bit 31 of 0xFFFFFFFF.
inline void compare(JagRISCState& s, uint32_t d, uint32_t other) {
  s.z_flag = d == other;
  s.c_flag = d < other;
  s.n_flag = static_cast<uint8_t>((d - other) >> 31);
}

struct CMP {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    // A register compared with itself always differs by 0, so the flags are constants.
    if constexpr (S == D) {
      s.z_flag = 1;
      s.c_flag = 0;
      s.n_flag = 0;
    } else {
      compare(s, s.regs[D], s.regs[S]);
    }
  }
};

struct CMPQ {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    compare(s, s.regs[D], N);
  }
};

struct SUBQT {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    // A field of 0 subtracts 32, so the amount ranges from 1 to 32; no flag changes.
    s.regs[D] -= N == 0 ? 32u : N;
  }
};

struct NEG {
  template <unsigned, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t v = s.regs[D];
    const uint32_t r = 0u - v;
    // The borrow out of 0 - v: it is set for every non-zero v.
    s.c_flag = v != 0;
    set_zn(s, r);
    s.regs[D] = r;
  }
};

struct ABS {
  template <unsigned, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t v = s.regs[D];
    s.n_flag = 0;
    if (v < 0x80000000u) {
      s.z_flag = v == 0;
      s.c_flag = 0;
      return;
    }
    const uint32_t r = 0u - v;  // 0x80000000 stays 0x80000000
    s.regs[D] = r;
    s.c_flag = 1;
    s.z_flag = 0;
    s.n_flag = static_cast<uint8_t>(r >> 31);
  }
};

}  // namespace risc_ops
