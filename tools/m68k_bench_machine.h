// bench68k's machine (bench/m68k): the 68000 interpreter on a flat 16 MB
// bus, from reset, run in scheduler-sized slices or one instruction at a
// time until the workload's pass counter reaches a number. One program
// includes it: the benchmark, or the handheld's measuring driver.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "m68k/cpu/m68k_cpu.h"
#include "m68k_plain_bus.h"

namespace bench68k {

inline constexpr uint32_t memory_size = 1u << 24;
inline constexpr uint32_t counter_address = 0x000F00;
inline constexpr int32_t slice_cycles = 5000;

// Flat 16 MB, big-endian words held as host-order 16-bit words. A fixed
// array, so that the callbacks index it without loading a pointer.
alignas(64) inline uint16_t memory[memory_size / 2];
inline std::vector<uint8_t> image;
inline m68k_cpu_context context;
inline uint32_t stop_at_passes = 0;  // ends the run when the counter reaches it
inline bool stopped_at_target = false;

inline uint32_t word_index(uint32_t a) { return (a & (memory_size - 1)) >> 1; }

// The byte at a, within its host-order word.
inline uint8_t& byte_at(uint32_t a) {
  constexpr uint32_t high_byte = std::endian::native == std::endian::little ? 1 : 0;
  return reinterpret_cast<uint8_t*>(memory)[(a & (memory_size - 1)) ^ high_byte];
}
inline uint32_t read8(uint32_t a) { return byte_at(a); }
inline uint32_t read16(uint32_t a) { return memory[word_index(a)]; }
// Longs as one host load or store of two neighbouring words, or two
// halfword accesses where the host has no unaligned ones (ARMv4T), except
// the one that wraps at the end of memory.
#if defined(__arm__)
inline constexpr bool unaligned_longs = false;
#else
inline constexpr bool unaligned_longs = true;
#endif
inline constexpr uint32_t last_long = memory_size - 2;
inline uint32_t swap_halves(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return std::rotl(v, 16);
  else return v;
}
inline uint32_t read32(uint32_t a) {
  const uint32_t at = a & (memory_size - 2);
  if (at == last_long) [[unlikely]]
    return (static_cast<uint32_t>(memory[word_index(a)]) << 16) | memory[word_index(a + 2)];
  if constexpr (!unaligned_longs) return (static_cast<uint32_t>(memory[at >> 1]) << 16) | memory[(at >> 1) + 1];
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(memory) + at, 4);
  return swap_halves(v);
}
inline void write8(uint32_t a, uint32_t v) { byte_at(a) = static_cast<uint8_t>(v); }
inline void write16(uint32_t a, uint32_t v) { memory[word_index(a)] = static_cast<uint16_t>(v); }
inline void write32(uint32_t a, uint32_t v) {
  const uint32_t at = a & (memory_size - 2);
  if (at == last_long) [[unlikely]] {
    memory[word_index(a)] = static_cast<uint16_t>(v >> 16);
    memory[word_index(a + 2)] = static_cast<uint16_t>(v);
  } else if constexpr (!unaligned_longs) {
    memory[at >> 1] = static_cast<uint16_t>(v >> 16);
    memory[(at >> 1) + 1] = static_cast<uint16_t>(v);
  } else {
    const uint32_t halves = swap_halves(v);
    std::memcpy(reinterpret_cast<char*>(memory) + at, &halves, 4);
  }
  if (at == counter_address && v == stop_at_passes) [[unlikely]] {
    stopped_at_target = true;
    context.cycles = -(1 << 30);  // ends the run after this instruction
  }
}

// The whole 16 MB is one region, whose base reset_machine sets once.
inline uintptr_t host_base() { return reinterpret_cast<uintptr_t>(memory); }
inline uintptr_t check_pc(uintptr_t p) {
  context.fetch_start = host_base();
  context.fetch_limit = host_base() + memory_size;
  return host_base() + ((p - host_base()) & (memory_size - 1));
}

// Zeroed memory, the image at 0x1000, the reset vectors, a normal reset.
inline void reset_machine() {
  std::fill(std::begin(memory), std::end(memory), 0);
  for (size_t i = 0; i < image.size(); ++i) write8(0x1000 + static_cast<uint32_t>(i), image[i]);
  write32(0, 0x00008000);
  write32(4, 0x00001000);
  m68k_attach_plain_bus(context, {read8, read16, read32, write8, write16, write32, check_pc});
  context.status_high = 0x27;
  context.a[7] = read32(0);
  context.mem_base = static_cast<intptr_t>(host_base());
  context.pc = check_pc(static_cast<uintptr_t>(context.mem_base) + read32(4));
  stopped_at_target = false;
}

// Runs in scheduler-sized slices until the counter reaches `passes`.
inline void run_passes(uint32_t passes) {
  stop_at_passes = passes;
  while (!stopped_at_target) {
    context.cycles = slice_cycles;
    m68k_execute(&context);
  }
}

inline uint64_t counted_cycles = 0;  // of the instructions count_instructions ran, but the last

// One instruction per run entry, counting, until the counter reaches `passes`.
inline uint64_t count_instructions(uint32_t passes) {
  stop_at_passes = passes;
  uint64_t n = 0;
  counted_cycles = 0;
  while (!stopped_at_target) {
    context.cycles = 0;
    m68k_execute(&context);
    if (!stopped_at_target) counted_cycles += static_cast<uint64_t>(-context.cycles);
    ++n;
  }
  return n;
}

}  // namespace bench68k
