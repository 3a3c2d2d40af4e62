// A plain, decoding model of the register and flag instruction families,
// written independently of the handlers (wide arithmetic, bit loops) so the
// handler tests can compare every word against it.
#pragma once

#include <cstdint>

#include "risc/risc.h"

namespace reference {

// What one step of the model gives; `ends_process` marks the words whose
// handler must end the process instead.
struct outcome {
  bool ends_process = false;
};

inline void set_zn(JagRISCState& s, uint32_t r) {
  s.z_flag = r == 0 ? 1 : 0;
  s.n_flag = (r >> 31) & 1;
}

inline uint32_t rotate_right_slow(uint32_t v, unsigned k) {
  for (unsigned i = 0; i < k; ++i) v = (v >> 1) | ((v & 1u) << 31);
  return v;
}

inline int64_t low_half_signed(uint32_t v) {
  const int64_t h = v & 0xFFFF;
  return h >= 0x8000 ? h - 0x10000 : h;
}

// Runs the word on the state as the family's rule says. Opcodes outside the
// modelled families leave the state alone.
inline outcome step(JagRISCState& s, uint16_t word) {
  const unsigned op = word >> 10;
  const unsigned f1 = (word >> 5) & 31;
  const unsigned f2 = word & 31;
  uint32_t& d = s.regs[f2];
  const uint32_t sv = s.regs[f1];
  const uint32_t dv = d;
  switch (op) {
    case 7:  // SUBQT
      d = static_cast<uint32_t>(static_cast<uint64_t>(dv) - (f1 ? f1 : 32));
      break;
    case 8: {  // NEG
      const uint32_t r = static_cast<uint32_t>(0x100000000ull - dv);
      s.c_flag = dv != 0;
      set_zn(s, r);
      d = r;
      break;
    }
    case 9: {  // AND
      const uint32_t r = dv & sv;
      set_zn(s, r);
      d = r;
      break;
    }
    case 10: {  // OR
      const uint32_t r = dv | sv;
      set_zn(s, r);
      d = r;
      break;
    }
    case 11: {  // XOR
      const uint32_t r = dv ^ sv;
      set_zn(s, r);
      d = r;
      break;
    }
    case 12: {  // NOT
      const uint32_t r = 0xFFFFFFFFu - dv;
      set_zn(s, r);
      d = r;
      break;
    }
    case 13:  // BTST
      s.z_flag = ((dv >> f1) & 1) ? 0 : 1;
      break;
    case 14: {  // BSET
      const uint32_t r = dv | (uint32_t{1} << f1);
      s.z_flag = 0;
      s.n_flag = r >> 31;
      d = r;
      break;
    }
    case 15: {  // BCLR
      const uint32_t r = dv & ~(uint32_t{1} << f1);
      set_zn(s, r);
      d = r;
      break;
    }
    case 16: {  // MULT
      const uint64_t p = uint64_t{sv & 0xFFFF} * uint64_t{dv & 0xFFFF};
      const uint32_t r = static_cast<uint32_t>(p);
      set_zn(s, r);
      d = r;
      break;
    }
    case 17: {  // IMULT
      const int64_t p = low_half_signed(sv) * low_half_signed(dv);
      const uint32_t r = static_cast<uint32_t>(static_cast<uint64_t>(p));
      set_zn(s, r);
      d = r;
      break;
    }
    case 18: {  // IMULTN
      const int64_t p = low_half_signed(sv) * low_half_signed(dv);
      const uint64_t wide = static_cast<uint64_t>(p);
      s.mac_lo = static_cast<uint32_t>(wide);
      s.mac_hi = static_cast<uint32_t>(wide >> 32);
      s.z_flag = p == 0;
      s.n_flag = p < 0;
      break;
    }
    case 19:  // RESMAC
      d = s.mac_lo;
      break;
    case 20: {  // IMACN
      const int64_t p = low_half_signed(sv) * low_half_signed(dv);
      const uint64_t acc = (uint64_t{s.mac_hi} << 32 | s.mac_lo) + static_cast<uint64_t>(p);
      s.mac_lo = static_cast<uint32_t>(acc);
      s.mac_hi = static_cast<uint32_t>(acc >> 32);
      break;
    }
    case 21: {  // DIV
      if (sv == 0) {
        s.remainder = 0;
        d = 0;
      } else if ((s.divctrl & 1) == 0) {
        s.remainder = dv % sv;
        d = dv / sv;
      } else {
        // The dividend: bits 63-48 copies of bit 31, bits 47-16 the value.
        uint64_t n = uint64_t{dv} * 65536;
        if (dv & 0x80000000u) n |= 0xFFFF000000000000ull;
        s.remainder = static_cast<uint32_t>(n % sv);
        d = static_cast<uint32_t>(n / sv);
      }
      break;
    }
    case 22:  // ABS
      if (dv < 0x80000000u) {
        s.z_flag = dv == 0;
        s.c_flag = 0;
        s.n_flag = 0;
      } else {
        const uint32_t r = static_cast<uint32_t>(0x100000000ull - dv);
        d = r;
        s.c_flag = 1;
        s.z_flag = 0;
        s.n_flag = r >> 31;
      }
      break;
    case 23:    // SH
    case 26: {  // SHA
      const int64_t k = static_cast<int32_t>(sv);
      uint32_t r;
      if (k >= 0) {
        if (op == 26) return {true};
        r = k > 31 ? 0 : dv >> k;
        s.c_flag = dv & 1;
      } else {
        const int64_t m = -k;
        if (op == 26 && m == 0x80000000ll)
          r = dv;  // the distance wraps back to itself and shifts by nothing
        else
          r = m > 31 ? 0 : static_cast<uint32_t>(uint64_t{dv} << m);
        s.c_flag = dv >> 31;
      }
      set_zn(s, r);
      d = r;
      break;
    }
    case 24: {  // SHLQ
      const unsigned count = 32 - f1;
      const uint32_t r = static_cast<uint32_t>(uint64_t{dv} << count);
      s.c_flag = dv >> 31;
      set_zn(s, r);
      d = r;
      break;
    }
    case 25: {  // SHRQ
      const unsigned count = f1 ? f1 : 32;
      const uint32_t r = static_cast<uint32_t>(uint64_t{dv} >> count);
      s.c_flag = dv & 1;
      set_zn(s, r);
      d = r;
      break;
    }
    case 27: {  // SHARQ
      const unsigned count = f1 ? f1 : 32;
      int64_t v = static_cast<int32_t>(dv);
      for (unsigned i = 0; i < count; ++i) v = v < 0 ? (v - 1) / 2 : v / 2;
      const uint32_t r = static_cast<uint32_t>(static_cast<uint64_t>(v));
      s.c_flag = dv & 1;
      set_zn(s, r);
      d = r;
      break;
    }
    case 28:    // ROR
    case 29: {  // RORQ
      const unsigned k = op == 28 ? (sv & 31) : f1;
      const uint32_t r = rotate_right_slow(dv, k);
      s.c_flag = dv >> 31;
      set_zn(s, r);
      d = r;
      break;
    }
    case 30:    // CMP
    case 31: {  // CMPQ
      const uint32_t other = op == 30 ? sv : f1;
      s.z_flag = dv == other;
      s.c_flag = dv < other;
      s.n_flag = static_cast<uint32_t>(uint64_t{dv} + 0x100000000ull - other) >> 31;
      break;
    }
    case 33: {  // SAT16
      const int64_t v = static_cast<int32_t>(dv);
      const uint32_t r = v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(v));
      s.z_flag = r == 0;
      s.c_flag = 0;
      s.n_flag = 0;
      d = r;
      break;
    }
    case 32: case 42: case 48: case 54: case 55: case 56: case 62: case 63:
      return {true};
    default:
      break;
  }
  return {};
}

}  // namespace reference
