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
// They return the handler's result, so that the handlers reach them by a
// tail call.
[[gnu::noinline]] static inline RiscHandlerResult load_through_bus(JagRISCState* s, uint32_t address, uint32_t destination) {
  const uint32_t value = bus_read32(address);
  s->regs[destination] = value;
  return static_cast<RiscHandlerResult>(s);
}
[[gnu::noinline]] static inline RiscHandlerResult store_through_bus(JagRISCState* s, uint32_t address, uint32_t value) {
  bus_write32(address, value);
  return static_cast<RiscHandlerResult>(s);
}

// Whether the host reads and writes 32 bits at any even address in one
// access. Where it does, a long whose two words lie side by side in the
// buffer takes one host access; elsewhere (ARMv4T) only a long at a
// multiple of 4 does, and any other takes two halfword accesses with the
// offsets masked apart.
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

// Where a long takes one host access only at a multiple of 4 (the buffers
// are word-aligned): that access inline, the two halves of any other out of
// line, so that the handler needs no stack frame.
inline uint32_t host_order_long(uint32_t both) { return std::endian::native == std::endian::little ? std::rotl(both, 16) : both; }
template <uint32_t Base, uint32_t Size, uint32_t D>
[[gnu::noinline]] static inline RiscHandlerResult load_region_halves(JagRISCState* s, const uint8_t* buffer, uint32_t address) {
  s->regs[D] = load_region_long<Base, Size>(buffer, address);
  return static_cast<RiscHandlerResult>(s);
}
template <uint32_t Base, uint32_t Size>
[[gnu::noinline]] static inline RiscHandlerResult store_region_halves(JagRISCState* s, uint8_t* buffer, uint32_t address, uint32_t value) {
  store_region_long<Base, Size>(buffer, address, value);
  return static_cast<RiscHandlerResult>(s);
}
template <uint32_t Base, uint32_t Size, uint32_t D>
[[gnu::always_inline]] inline RiscHandlerResult load_region_word_aligned(JagRISCState* s, const uint8_t* buffer, uint32_t address) {
  if ((address - Base) & 2) [[unlikely]] return load_region_halves<Base, Size, D>(s, buffer, address);
  uint32_t both;
  std::memcpy(&both, std::assume_aligned<4>(buffer + ((address - Base) & (Size - 4))), sizeof both);
  s->regs[D] = host_order_long(both);
  return static_cast<RiscHandlerResult>(s);
}
template <uint32_t Base, uint32_t Size, uint32_t D>
[[gnu::always_inline]] inline RiscHandlerResult store_region_word_aligned(JagRISCState* s, uint8_t* buffer, uint32_t address) {
  if ((address - Base) & 2) [[unlikely]] return store_region_halves<Base, Size>(s, buffer, address, s->regs[D]);
  const uint32_t both = host_order_long(s->regs[D]);
  std::memcpy(std::assume_aligned<4>(buffer + ((address - Base) & (Size - 4))), &both, sizeof both);
  return static_cast<RiscHandlerResult>(s);
}

// The bus page of an address.
constexpr uint32_t page_of(uint32_t address) { return address << 8 >> 16; }
static_assert(bus_address_mask == 0xFFFFFF && page_of(0xFFABCDEF) == (0xFFABCDEF & bus_address_mask) >> 8);

// The destination is written after both halves are read.
template <uint32_t D>
[[gnu::always_inline]] inline RiscHandlerResult long_load(JagRISCState* s, uint32_t address) {
  const bus_read_handler read = read16_pages[page_of(address)];
  if constexpr (!host_long_at_even_address) {
    if (read == ram_read16) return load_region_word_aligned<0, ram_size, D>(s, jaguar_ram, address);
    if (read == gpu_ram_read16) return load_region_word_aligned<gpu_local_ram_base, gpu_local_ram_size, D>(s, gpu_local_ram, address);
    return load_through_bus(s, address, D);
  }
  if (read == ram_read16) {
    s->regs[D] = load_region_long<0, ram_size>(jaguar_ram, address);
  } else if (read == gpu_ram_read16) {
    s->regs[D] = load_region_long<gpu_local_ram_base, gpu_local_ram_size>(gpu_local_ram, address);
  } else {
    return load_through_bus(s, address, D);
  }
  return static_cast<RiscHandlerResult>(s);
}

// Address and value are taken before the first write, so what the first
// write does (a bank switch, say) cannot change the second.
template <uint32_t D>
[[gnu::always_inline]] inline RiscHandlerResult long_store(JagRISCState* s, uint32_t address) {
  const bus_write_handler write = write16_pages[page_of(address)];
  if constexpr (!host_long_at_even_address) {
    if (write == ram_write16) return store_region_word_aligned<0, ram_size, D>(s, jaguar_ram, address);
    if (write == gpu_ram_write16) return store_region_word_aligned<gpu_local_ram_base, gpu_local_ram_size, D>(s, gpu_local_ram, address);
    return store_through_bus(s, address, s->regs[D]);
  }
  const uint32_t value = s->regs[D];
  if (write == ram_write16) {
    store_region_long<0, ram_size>(jaguar_ram, address, value);
  } else if (write == gpu_ram_write16) {
    store_region_long<gpu_local_ram_base, gpu_local_ram_size>(gpu_local_ram, address, value);
  } else {
    return store_through_bus(s, address, value);
  }
  return static_cast<RiscHandlerResult>(s);
}

}  // namespace memory_group
