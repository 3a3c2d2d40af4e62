// Shared by the loads and stores. Every access goes through the bus
// helpers, which reduce the address to the 24-bit bus; a long access is two
// word accesses, high half first, both through the page of the first address.
#pragma once

#include <bit>
#include <cstring>
#include <memory>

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

// Whether the host reads and writes 32 bits at any even address in one access.
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__ARM_FEATURE_UNALIGNED)
inline constexpr bool host_long_at_even_address = true;
#else
inline constexpr bool host_long_at_even_address = false;
#endif

// The long at an even offset whose two words lie in the buffer, high word
// first; one host access where the host allows it.
[[gnu::always_inline]] inline uint32_t load_host_long(const uint8_t* base, uint32_t offset) {
  const uint8_t* p = std::assume_aligned<2>(base + offset);
  if constexpr (host_long_at_even_address) {
    uint32_t both;
    std::memcpy(&both, p, sizeof both);
    return std::endian::native == std::endian::little ? std::rotl(both, 16) : both;
  } else {
    uint16_t high, low;
    std::memcpy(&high, p, sizeof high);
    std::memcpy(&low, p + 2, sizeof low);
    return uint32_t{high} << 16 | low;
  }
}
[[gnu::always_inline]] inline void store_host_long(uint8_t* base, uint32_t offset, uint32_t value) {
  uint8_t* p = std::assume_aligned<2>(base + offset);
  if constexpr (host_long_at_even_address) {
    const uint32_t both = std::endian::native == std::endian::little ? std::rotl(value, 16) : value;
    std::memcpy(p, &both, sizeof both);
  } else {
    const uint16_t high = static_cast<uint16_t>(value >> 16), low = static_cast<uint16_t>(value);
    std::memcpy(p, &high, sizeof high);
    std::memcpy(p + 2, &low, sizeof low);
  }
}

// The bus page of an address.
constexpr uint32_t page_of(uint32_t address) { return (address >> 8) & (bus_page_count - 1); }

// A long in a region's buffer at an address, masked as the region's page
// handlers mask each word (the bits above the buffer's size drop out): only
// the last word's successor wraps, to offset 0.
template <uint32_t Base, uint32_t Size>
[[gnu::always_inline]] inline uint32_t load_region_long(const uint8_t* buffer, uint32_t address) {
  const uint32_t offset = (address - Base) & (Size - 2);
  if (offset != Size - 2) [[likely]] return load_host_long(buffer, offset);
  return uint32_t{load_host_word(buffer, offset)} << 16 | load_host_word(buffer, 0);
}
template <uint32_t Base, uint32_t Size>
[[gnu::always_inline]] inline void store_region_long(uint8_t* buffer, uint32_t address, uint32_t value) {
  const uint32_t offset = (address - Base) & (Size - 2);
  if (offset != Size - 2) [[likely]] return store_host_long(buffer, offset, value);
  store_host_word(buffer, offset, static_cast<uint16_t>(value >> 16));
  store_host_word(buffer, 0, static_cast<uint16_t>(value));
}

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
