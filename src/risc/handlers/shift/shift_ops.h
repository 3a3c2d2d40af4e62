// SHLQ, SHRQ, SHARQ, SH and SHA. No shift here is ever by 32 or more: those
// counts are decided before any shift is made.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "risc/handlers/compare/compare_ops.h"

namespace risc_ops {

// Field 1 holds 32 minus the count; 0 stands for 32, which clears.
struct SHLQ {
  template <unsigned F, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t v = s.regs[D];
    s.c_flag = static_cast<uint8_t>(v >> 31);
    if constexpr (F == 0) {
      s.regs[D] = 0;
      s.z_flag = 1;
      s.n_flag = 0;
    } else {
      const uint32_t r = v << (32 - F);
      set_zn(s, r);
      s.regs[D] = r;
    }
  }
};

// Count = field 1, 0 standing for 32.
struct SHRQ {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t v = s.regs[D];
    s.c_flag = static_cast<uint8_t>(v & 1u);
    if constexpr (N == 0) {
      s.regs[D] = 0;
      s.z_flag = 1;
      s.n_flag = 0;
    } else {
      const uint32_t r = v >> N;
      set_zn(s, r);
      s.regs[D] = r;
    }
  }
};

// Counts 32 and 31 give the same result: every bit a copy of bit 31.
struct SHARQ {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t v = s.regs[D];
    constexpr unsigned count = N == 0 ? 31 : N;
    const uint32_t r = static_cast<uint32_t>(static_cast<int32_t>(v) >> count);
    s.c_flag = static_cast<uint8_t>(v & 1u);
    set_zn(s, r);
    s.regs[D] = r;
  }
};

// A signed count: 0 or more shifts right, negative shifts left by -k.
struct SH {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t k = s.regs[S];
    const uint32_t v = s.regs[D];
    uint32_t r;
    if (k < 0x80000000u) {
      r = k > 31 ? 0u : v >> k;
      s.c_flag = static_cast<uint8_t>(v & 1u);
    } else {
      const uint32_t m = 0u - k;  // 1 to 0x80000000
      r = m > 31 ? 0u : v << m;
      s.c_flag = static_cast<uint8_t>(v >> 31);
    }
    set_zn(s, r);
    s.regs[D] = r;
  }
};

// Only negative counts shift (left by -k); a count of 0 or more ends the
// process. The count 0x80000000 negates to itself and shifts by nothing.
struct SHA {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t k = s.regs[S];
    if (k < 0x80000000u) std::exit(-1);
    const uint32_t v = s.regs[D];
    const uint32_t m = 0u - k;
    uint32_t r;
    if (k == 0x80000000u)
      r = v;
    else
      r = m > 31 ? 0u : v << m;
    s.c_flag = static_cast<uint8_t>(v >> 31);
    set_zn(s, r);
    s.regs[D] = r;
  }
};

}  // namespace risc_ops
