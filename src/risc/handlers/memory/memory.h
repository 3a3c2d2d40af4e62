// Shared by the loads and stores. Every access goes through the bus
// helpers, which reduce the address to the 24-bit bus; a long access is two
// word accesses, high half first, both through the page of the first address.
#pragma once

#include "core/memory.h"
#include "risc/risc_family.h"

namespace memory_group {

// LOAD/STORE (R14+n) and (R15+n): n counts longs, 0 standing for 32.
constexpr uint32_t offset_bytes(uint32_t field) { return jagrisc::quick_count(field) * 4; }

// The destination is written after both halves are read.
template <uint32_t D>
inline void long_load(JagRISCState* s, uint32_t address) {
  const uint32_t value = bus_read32(address);
  s->regs[D] = value;
}

// Address and value are taken before the first write, so what the first
// write does (a bank switch, say) cannot change the second.
template <uint32_t D>
inline void long_store(JagRISCState* s, uint32_t address) {
  const uint32_t value = s->regs[D];
  bus_write32(address, value);
}

}  // namespace memory_group
