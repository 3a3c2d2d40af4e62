// The console's memory image and the 24-bit bus page tables.
//
// Host copies hold the console's big-endian 16-bit words as host-order u16
// values: a word at bus address A lives at host offset (A - base) & ~1, a
// byte at (A - base) ^ 1. Every memory handler also masks its offset to the
// size of its host buffer, so no access (the second half of a long access
// at a region's last word included) ever leaves the buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/bus_map.h"

using bus_read_handler = uint32_t (*)(uint32_t address);
using bus_write_handler = void (*)(uint32_t address, uint32_t value);

inline constexpr std::size_t bus_page_count = 0x10000;
inline constexpr uint32_t bus_address_mask = 0xFFFFFF;

extern std::array<bus_read_handler, bus_page_count> read8_pages;
extern std::array<bus_read_handler, bus_page_count> read16_pages;
extern std::array<bus_write_handler, bus_page_count> write8_pages;
extern std::array<bus_write_handler, bus_page_count> write16_pages;

// Host copies and their sizes. `jaguar_ram` points at the 2 MB shared with
// the second core; the ROM buffer covers the whole 6 MB read window (and
// more, to a power of two) so reads past the 4 MB image return 0.
inline constexpr uint32_t ram_size = bus_map::ram.size();
inline constexpr uint32_t rom_image_size = 0x400000;
inline constexpr uint32_t rom_buffer_size = 0x800000;
inline constexpr uint32_t gpu_local_ram_size = bus_map::gpu_ram.size();
inline constexpr uint32_t dsp_local_ram_size = bus_map::dsp_ram.size();

extern uint8_t* jaguar_ram;
extern uint8_t jaguar_rom[rom_buffer_size];
extern uint8_t gpu_local_ram[gpu_local_ram_size];
extern uint8_t dsp_local_ram[dsp_local_ram_size];

// Host-order word and byte access inside one host copy (offset relative to
// the copy's base, which is word-aligned; callers keep it inside the
// buffer). Saying so lets ARMv4T use halfword loads instead of memcpy calls.
inline uint16_t load_host_word(const uint8_t* base, uint32_t offset) {
  uint16_t word;
  std::memcpy(&word, std::assume_aligned<2>(base + (offset & ~1u)), sizeof word);
  return word;
}
inline void store_host_word(uint8_t* base, uint32_t offset, uint16_t word) {
  std::memcpy(std::assume_aligned<2>(base + (offset & ~1u)), &word, sizeof word);
}
inline uint8_t load_host_byte(const uint8_t* base, uint32_t offset) { return base[offset ^ 1u]; }
inline void store_host_byte(uint8_t* base, uint32_t offset, uint8_t byte) { base[offset ^ 1u] = byte; }

// Bus accesses with the address reduced to 24 bits first; a long access is
// two word accesses, both through the page entry of the first address.
inline uint32_t bus_read8(uint32_t address) {
  const uint32_t a = address & bus_address_mask;
  return read8_pages[a >> 8](a);
}
inline uint32_t bus_read16(uint32_t address) {
  const uint32_t a = address & bus_address_mask;
  return read16_pages[a >> 8](a);
}
inline uint32_t bus_read32(uint32_t address) {
  const uint32_t a = address & bus_address_mask;
  const bus_read_handler read = read16_pages[a >> 8];
  const uint32_t high = read(a);
  const uint32_t low = read(a + 2);
  return (high << 16) | (low & 0xFFFF);
}
inline void bus_write8(uint32_t address, uint32_t value) {
  const uint32_t a = address & bus_address_mask;
  write8_pages[a >> 8](a, value);
}
inline void bus_write16(uint32_t address, uint32_t value) {
  const uint32_t a = address & bus_address_mask;
  write16_pages[a >> 8](a, value);
}
inline void bus_write32(uint32_t address, uint32_t value) {
  const uint32_t a = address & bus_address_mask;
  const bus_write_handler write = write16_pages[a >> 8];
  write(a, value >> 16);
  write(a + 2, value & 0xFFFF);
}

int initialise_vlx_common_memory();
int map_anonymous_ram(uintptr_t host_address);
int initialise_fast_memory_map();

void fill_read8_pages(uint32_t first, uint32_t end, bus_read_handler handler);
void fill_write8_pages(uint32_t first, uint32_t end, bus_write_handler handler);
void fill_read16_pages(uint32_t first, uint32_t end, bus_read_handler handler);
void fill_write16_pages(uint32_t first, uint32_t end, bus_write_handler handler);

// Page handlers of the memory regions.
uint32_t ram_read8(uint32_t address);
uint32_t ram_read16(uint32_t address);
void ram_write8(uint32_t address, uint32_t value);
void ram_write16(uint32_t address, uint32_t value);
uint32_t ram_mirror_read8(uint32_t address);
uint32_t ram_mirror_read16(uint32_t address);
void ram_mirror_write8(uint32_t address, uint32_t value);
void ram_mirror_write16(uint32_t address, uint32_t value);
uint32_t rom_read8(uint32_t address);
uint32_t rom_read16(uint32_t address);
void rom_write8(uint32_t address, uint32_t value);
void rom_write16(uint32_t address, uint32_t value);
uint32_t gpu_ram_read8(uint32_t address);
uint32_t gpu_ram_read16(uint32_t address);
void gpu_ram_write8(uint32_t address, uint32_t value);
void gpu_ram_write16(uint32_t address, uint32_t value);
uint32_t gpu_ram_alias_read8(uint32_t address);
uint32_t gpu_ram_alias_read16(uint32_t address);
void gpu_ram_alias_write8(uint32_t address, uint32_t value);
void gpu_ram_alias_write16(uint32_t address, uint32_t value);
uint32_t dsp_ram_read8(uint32_t address);
uint32_t dsp_ram_read16(uint32_t address);
void dsp_ram_write8(uint32_t address, uint32_t value);
void dsp_ram_write16(uint32_t address, uint32_t value);
uint32_t unmapped_read8(uint32_t address);
uint32_t unmapped_read16(uint32_t address);
void unmapped_write8(uint32_t address, uint32_t value);
void unmapped_write16(uint32_t address, uint32_t value);

// The two split pages.
uint32_t tom_page_read16(uint32_t address);
void tom_page_write16(uint32_t address, uint32_t value);
uint32_t dsp_page_read16(uint32_t address);
void dsp_page_write16(uint32_t address, uint32_t value);

// Byte writes to device pages end the process, except in
// bus_map::byte_writes_ignored.
void reject_byte_write(uint32_t address, uint32_t value);

// Regions for side-effect-free word reads (debuggers).
struct read16_range {
  uint32_t first;
  uint32_t end;  // exclusive
  bus_read_handler handler;
  uint8_t* host;
};
inline constexpr std::size_t read16_range_count = 14;
extern std::array<read16_range, read16_range_count> read16_ranges;

enum range_read_outcome : uint32_t { range_memory = 0, range_register = 1, range_none = 2 };
uint32_t range_list_read16(uint32_t address, uint32_t* outcome);
