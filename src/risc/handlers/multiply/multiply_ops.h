// MULT, IMULT, IMULTN, RESMAC, IMACN, DIV and SAT16.
#pragma once

#include <cstdint>

#include "risc/handlers/compare/compare_ops.h"

namespace risc_ops {

// The signed 16 x 16 product of two low halves; it always fits 32 bits.
inline int32_t signed_product(uint32_t a, uint32_t b) {
  return int32_t{static_cast<int16_t>(a)} * int32_t{static_cast<int16_t>(b)};
}

struct MULT {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t d = s.regs[D] & 0xFFFFu;
    // Both operands are at most 0xFFFF, so the product is at most 0xFFFE0001 and fits 32 bits;
    // when S equals D the masked value is simply squared.
    const uint32_t r = (S == D ? d : s.regs[S] & 0xFFFFu) * d;  // unsigned 32-bit product
    set_zn(s, r);
    s.regs[D] = r;
  }
};

struct IMULT {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t r = static_cast<uint32_t>(signed_product(s.regs[S], s.regs[D]));
    set_zn(s, r);
    s.regs[D] = r;
  }
};

struct IMULTN {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const int32_t p = signed_product(s.regs[S], s.regs[D]);
    s.mac_lo = static_cast<uint32_t>(p);
    // mac_hi is filled with the sign, so the 64-bit accumulator holds the product exactly and a
    // later IMACN adds to it.
    s.mac_hi = p < 0 ? 0xFFFFFFFFu : 0u;
    s.z_flag = p == 0;
    s.n_flag = p < 0;
  }
};

struct RESMAC {
  template <unsigned, unsigned D>
  static void run(JagRISCState& s) {
    // Only the low 32 bits of the accumulator reach Rd; mac_hi is left as it was.
    s.regs[D] = s.mac_lo;
  }
};

struct IMACN {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const int32_t p = signed_product(s.regs[S], s.regs[D]);
    // The product is sign-extended before the add, so a negative product subtracts: accumulator
    // 0x1_00000000 plus -1 gives 0x0_FFFFFFFF.
    const uint64_t acc = (uint64_t{s.mac_hi} << 32 | s.mac_lo) + static_cast<uint64_t>(int64_t{p});
    s.mac_lo = static_cast<uint32_t>(acc);
    s.mac_hi = static_cast<uint32_t>(acc >> 32);
  }
};

struct DIV {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t divisor = s.regs[S];
    // A zero divisor gives quotient 0 and remainder 0 instead of trapping.
    if (divisor == 0) {
      s.remainder = 0;
      s.regs[D] = 0;
      return;
    }
    const uint32_t dividend = s.regs[D];
    if ((s.divctrl & 1u) == 0) {
      s.remainder = dividend % divisor;
      s.regs[D] = dividend / divisor;
      return;
    }
    // 16.16: the dividend sign-extended to 64 bits and scaled by 65536,
    // divided as an unsigned number.
    const uint64_t n = static_cast<uint64_t>(int64_t{static_cast<int32_t>(dividend)}) << 16;
    s.remainder = static_cast<uint32_t>(n % divisor);
    s.regs[D] = static_cast<uint32_t>(n / divisor);
  }
};

struct SAT16 {
  template <unsigned, unsigned D>
  static void run(JagRISCState& s) {
    const int32_t v = static_cast<int32_t>(s.regs[D]);
    // Example: 0x12345 clamps to 0xFFFF, and -5 clamps to 0.
    const uint32_t r = v < 0 ? 0u : (v > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(v));
    s.regs[D] = r;
    s.z_flag = r == 0;
    s.c_flag = 0;
    s.n_flag = 0;
  }
};

}  // namespace risc_ops
