// Shared by the loads and stores. Every access goes through the bus
// helpers, which reduce the address to the 24-bit bus; a long access is two
// word accesses, high half first, both through the page of the first address.
#pragma once

#include "core/memory.h"
#include "risc/risc_family.h"

namespace memory_group {

// LOAD/STORE (R14+n) and (R15+n): n counts longs, 0 standing for 32.
constexpr uint32_t offset_bytes(uint32_t field) { return jagrisc::quick_count(field) * 4; }

// Main RAM and the GPU's local RAM, the pages programs use most, are read
// and written here as their page handlers would, without the two calls.
inline uint32_t read_long(uint32_t address) {
  const uint32_t a = address & bus_address_mask;
  const bus_read_handler read = read16_pages[a >> 8];
  if (read == ram_read16) {
    return uint32_t{load_host_word(jaguar_ram, a & (ram_size - 1))} << 16 |
           load_host_word(jaguar_ram, (a + 2) & (ram_size - 1));
  }
  if (read == gpu_ram_read16) {
    return uint32_t{load_host_word(gpu_local_ram, (a - gpu_local_ram_base) & (gpu_local_ram_size - 1))} << 16 |
           load_host_word(gpu_local_ram, (a + 2 - gpu_local_ram_base) & (gpu_local_ram_size - 1));
  }
  return bus_read32(address);
}

inline void write_long(uint32_t address, uint32_t value) {
  const uint32_t a = address & bus_address_mask;
  const bus_write_handler write = write16_pages[a >> 8];
  if (write == ram_write16) {
    store_host_word(jaguar_ram, a & (ram_size - 1), static_cast<uint16_t>(value >> 16));
    store_host_word(jaguar_ram, (a + 2) & (ram_size - 1), static_cast<uint16_t>(value));
    return;
  }
  if (write == gpu_ram_write16) {
    store_host_word(gpu_local_ram, (a - gpu_local_ram_base) & (gpu_local_ram_size - 1), static_cast<uint16_t>(value >> 16));
    store_host_word(gpu_local_ram, (a + 2 - gpu_local_ram_base) & (gpu_local_ram_size - 1), static_cast<uint16_t>(value));
    return;
  }
  bus_write32(address, value);
}

// The destination is written after both halves are read.
template <uint32_t D>
inline void long_load(JagRISCState* s, uint32_t address) {
  const uint32_t value = read_long(address);
  s->regs[D] = value;
}

// Address and value are taken before the first write, so what the first
// write does (a bank switch, say) cannot change the second.
template <uint32_t D>
inline void long_store(JagRISCState* s, uint32_t address) {
  const uint32_t value = s->regs[D];
  write_long(address, value);
}

}  // namespace memory_group
