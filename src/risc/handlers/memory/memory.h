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
// and written here as their page handlers would, without the two calls; the
// other pages go through the bus out of line, so that the common case needs
// no stack frame.
[[gnu::noinline]] inline void load_through_bus(JagRISCState* s, uint32_t address, uint32_t destination) {
  const uint32_t value = bus_read32(address);
  s->regs[destination] = value;
}
[[gnu::noinline]] inline void store_through_bus(uint32_t address, uint32_t value) { bus_write32(address, value); }

// The destination is written after both halves are read.
template <uint32_t D>
inline void long_load(JagRISCState* s, uint32_t address) {
  const uint32_t a = address & bus_address_mask;
  const bus_read_handler read = read16_pages[a >> 8];
  if (read == ram_read16) {
    s->regs[D] = uint32_t{load_host_word(jaguar_ram, a & (ram_size - 1))} << 16 |
                 load_host_word(jaguar_ram, (a + 2) & (ram_size - 1));
  } else if (read == gpu_ram_read16) {
    s->regs[D] = uint32_t{load_host_word(gpu_local_ram, (a - gpu_local_ram_base) & (gpu_local_ram_size - 1))} << 16 |
                 load_host_word(gpu_local_ram, (a + 2 - gpu_local_ram_base) & (gpu_local_ram_size - 1));
  } else {
    load_through_bus(s, address, D);
  }
}

// Address and value are taken before the first write, so what the first
// write does (a bank switch, say) cannot change the second.
template <uint32_t D>
inline void long_store(JagRISCState* s, uint32_t address) {
  const uint32_t value = s->regs[D];
  const uint32_t a = address & bus_address_mask;
  const bus_write_handler write = write16_pages[a >> 8];
  if (write == ram_write16) {
    store_host_word(jaguar_ram, a & (ram_size - 1), static_cast<uint16_t>(value >> 16));
    store_host_word(jaguar_ram, (a + 2) & (ram_size - 1), static_cast<uint16_t>(value));
  } else if (write == gpu_ram_write16) {
    store_host_word(gpu_local_ram, (a - gpu_local_ram_base) & (gpu_local_ram_size - 1), static_cast<uint16_t>(value >> 16));
    store_host_word(gpu_local_ram, (a + 2 - gpu_local_ram_base) & (gpu_local_ram_size - 1), static_cast<uint16_t>(value));
  } else {
    store_through_bus(address, value);
  }
}

}  // namespace memory_group
