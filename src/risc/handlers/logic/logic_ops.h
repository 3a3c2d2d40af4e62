// AND, OR, XOR, NOT, BTST, BSET and BCLR. None of them touches the carry.
#pragma once

#include <cstdint>

#include "risc/handlers/compare/compare_ops.h"

namespace risc_ops {

struct AND {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    if constexpr (S == D) {
      set_zn(s, s.regs[D]);  // a test only: the register keeps its value
    } else {
      const uint32_t r = s.regs[D] & s.regs[S];
      set_zn(s, r);
      s.regs[D] = r;
    }
  }
};

struct OR {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    // Rd | Rd is Rd, so only Z and N are set, as AND does for the same case.
    if constexpr (S == D) {
      set_zn(s, s.regs[D]);
    } else {
      const uint32_t r = s.regs[D] | s.regs[S];
      set_zn(s, r);
      s.regs[D] = r;
    }
  }
};

struct XOR {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    if constexpr (S == D) {
      // Rd ^ Rd is always 0, so the flags are fixed at Z = 1 and N = 0.
      s.regs[D] = 0;
      s.z_flag = 1;
      s.n_flag = 0;
    } else {
      const uint32_t r = s.regs[D] ^ s.regs[S];
      set_zn(s, r);
      s.regs[D] = r;
    }
  }
};

struct NOT {
  template <unsigned, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t r = ~s.regs[D];
    set_zn(s, r);
    s.regs[D] = r;
  }
};

struct BTST {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    // Z is the inverse of bit N. For example, Rd = 4 and N = 2 give Z = 0. N and C are left
    // untouched.
    s.z_flag = static_cast<uint8_t>(((s.regs[D] >> N) & 1u) ^ 1u);
  }
};

struct BSET {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    // The result always has at least one set bit, so Z is 0 without a test.
    const uint32_t r = s.regs[D] | (uint32_t{1} << N);
    s.z_flag = 0;
    s.n_flag = static_cast<uint8_t>(r >> 31);
    s.regs[D] = r;
  }
};

struct BCLR {
  template <unsigned N, unsigned D>
  static void run(JagRISCState& s) {
    // Unlike BSET, the result can be 0, so Z and N both come from set_zn.
    const uint32_t r = s.regs[D] & ~(uint32_t{1} << N);
    set_zn(s, r);
    s.regs[D] = r;
  }
};

}  // namespace risc_ops
