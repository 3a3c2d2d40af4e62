// The loads and stores. Every access goes through the bus helpers, which
// reduce the address to the 24-bit bus; a long access is two word accesses,
// high half first, both through the page entry of the first address.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "risc/risc.h"

namespace risc_ops {

struct LOADB {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    s.regs[D] = bus_read8(s.regs[S]);
  }
};

struct LOADW {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    s.regs[D] = bus_read16(s.regs[S]) & 0xFFFFu;
  }
};

struct STOREB {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    bus_write8(s.regs[S], s.regs[D]);
  }
};

struct STOREW {
  template <unsigned S, unsigned D>
  static void run(JagRISCState& s) {
    bus_write16(s.regs[S], s.regs[D] & 0xFFFFu);
  }
};

// The five long forms differ only in their address.
inline constexpr uint32_t offset_bytes(unsigned field) { return field == 0 ? 128u : field * 4u; }

struct address_register {
  template <unsigned F>
  static uint32_t address(const JagRISCState& s) { return s.regs[F]; }
};
template <unsigned Base>
struct constant_offset {
  template <unsigned F>
  static uint32_t address(const JagRISCState& s) { return s.regs[Base] + offset_bytes(F); }
};
template <unsigned Base>
struct register_offset {
  template <unsigned F>
  static uint32_t address(const JagRISCState& s) { return s.regs[Base] + s.regs[F]; }
};

// The destination is written after both reads.
template <typename Form>
struct long_load {
  template <unsigned F, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t value = bus_read32(Form::template address<F>(s));
    s.regs[D] = value;
  }
};

// Address and value are taken before the first write, so nothing the first
// write does (a bank switch, say) changes the second.
template <typename Form>
struct long_store {
  template <unsigned F, unsigned D>
  static void run(JagRISCState& s) {
    const uint32_t address = Form::template address<F>(s);
    const uint32_t value = s.regs[D];
    bus_write32(address, value);
  }
};

using LOAD = long_load<address_register>;
using LOAD_R14N = long_load<constant_offset<14>>;
using LOAD_R15N = long_load<constant_offset<15>>;
using LOAD_R14R = long_load<register_offset<14>>;
using LOAD_R15R = long_load<register_offset<15>>;
using STORE = long_store<address_register>;
using STORE_R14N = long_store<constant_offset<14>>;
using STORE_R15N = long_store<constant_offset<15>>;
using STORE_R14R = long_store<register_offset<14>>;
using STORE_R15R = long_store<register_offset<15>>;

}  // namespace risc_ops
