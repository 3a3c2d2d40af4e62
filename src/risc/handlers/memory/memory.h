// Shared by the loads and stores. Every access behaves as the bus helpers'
// (core/memory.h): the address reduced to the 24-bit bus, a long access two
// word accesses, high half first, both through the page of the first address.
// Byte and word accesses call the helpers; a long access to main RAM or the
// GPU's local RAM reads or writes the host copy as its page handler would.
#pragma once

#include <bit>
#include <cstring>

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

// Whether the host reads and writes 32 bits at any even address in one
// access. Where it does, a long whose two words lie side by side in the
// buffer takes one host access; elsewhere (ARMv4T) two halfword accesses with
// the offsets masked apart cost no more and need no test.
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__ARM_FEATURE_UNALIGNED)
inline constexpr bool host_long_at_even_address = true;
#else
inline constexpr bool host_long_at_even_address = false;
#endif

// A long in a region's buffer at an address, each word masked as the
// region's page handlers mask it (the bits above the buffer's size drop out):
// the last word's successor wraps to offset 0.
template <uint32_t Base, uint32_t Size>
[[gnu::always_inline]] inline uint32_t load_region_long(const uint8_t* buffer, uint32_t address) {
  const uint32_t offset = (address - Base) & (Size - 2);
  if constexpr (host_long_at_even_address) {
    if (offset != Size - 2) [[likely]] {
      uint32_t both;
      std::memcpy(&both, buffer + offset, sizeof both);
      return std::endian::native == std::endian::little ? std::rotl(both, 16) : both;
    }
  }
  return uint32_t{load_host_word(buffer, offset)} << 16 | load_host_word(buffer, (offset + 2) & (Size - 2));
}
template <uint32_t Base, uint32_t Size>
[[gnu::always_inline]] inline void store_region_long(uint8_t* buffer, uint32_t address, uint32_t value) {
  const uint32_t offset = (address - Base) & (Size - 2);
  if constexpr (host_long_at_even_address) {
    if (offset != Size - 2) [[likely]] {
      const uint32_t both = std::endian::native == std::endian::little ? std::rotl(value, 16) : value;
      std::memcpy(buffer + offset, &both, sizeof both);
      return;
    }
  }
  store_host_word(buffer, offset, static_cast<uint16_t>(value >> 16));
  store_host_word(buffer, (offset + 2) & (Size - 2), static_cast<uint16_t>(value));
}

// The bus page of an address.
constexpr uint32_t page_of(uint32_t address) { return (address & bus_address_mask) >> 8; }

// The destination is written after both halves are read.
template <uint32_t D>
[[gnu::always_inline]] inline void long_load(JagRISCState* s, uint32_t address) {
  const bus_read_handler read = read16_pages[page_of(address)];
  if (read == ram_read16) {
    s->regs[D] = load_region_long<0, ram_size>(jaguar_ram, address);
  } else if (read == gpu_ram_read16) {
    s->regs[D] = load_region_long<gpu_local_ram_base, gpu_local_ram_size>(gpu_local_ram, address);
  } else {
    load_through_bus(s, address, D);
  }
}

// Address and value are taken before the first write, so what the first
// write does (a bank switch, say) cannot change the second.
template <uint32_t D>
[[gnu::always_inline]] inline void long_store(JagRISCState* s, uint32_t address) {
  const uint32_t value = s->regs[D];
  const bus_write_handler write = write16_pages[page_of(address)];
  if (write == ram_write16) {
    store_region_long<0, ram_size>(jaguar_ram, address, value);
  } else if (write == gpu_ram_write16) {
    store_region_long<gpu_local_ram_base, gpu_local_ram_size>(gpu_local_ram, address, value);
  } else {
    store_through_bus(address, value);
  }
}

}  // namespace memory_group
