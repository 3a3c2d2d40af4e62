// bench68k (bench/m68k) on the 68000 interpreter, built as the handheld's
// program is, for the ARM920T model: from reset, the passes in
// scheduler-sized slices between two calls of measured_window (the model's
// marker), then their 68000 instructions, counted one run entry at a time,
// printed as "bench68k: <instructions> 68000 instructions".
//   bench68k_driver <workload file> <passes>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "m68k/cpu/m68k_cpu.h"
#include "m68k_plain_bus.h"

namespace {

constexpr uint32_t memory_size = 1u << 24;
constexpr uint32_t counter_address = 0x000F00;
constexpr int32_t slice_cycles = 5000;

// Flat 16 MB of big-endian words held as host-order 16-bit words.
alignas(64) uint16_t memory[memory_size / 2];
std::vector<uint8_t> image;
m68k_cpu_context context;
uint32_t stop_at_passes = 0;
bool stopped_at_target = false;

inline uint32_t word_index(uint32_t a) { return (a & (memory_size - 1)) >> 1; }
inline uint8_t& byte_at(uint32_t a) { return reinterpret_cast<uint8_t*>(memory)[(a & (memory_size - 1)) ^ 1]; }
uint32_t read8(uint32_t a) { return byte_at(a); }
uint32_t read16(uint32_t a) { return memory[word_index(a)]; }
uint32_t read32(uint32_t a) { return (read16(a) << 16) | read16(a + 2); }
void write8(uint32_t a, uint32_t v) { byte_at(a) = static_cast<uint8_t>(v); }
void write16(uint32_t a, uint32_t v) { memory[word_index(a)] = static_cast<uint16_t>(v); }
void write32(uint32_t a, uint32_t v) {
  write16(a, v >> 16);
  write16(a + 2, v);
  if ((a & (memory_size - 1)) == counter_address && v == stop_at_passes) [[unlikely]] {
    stopped_at_target = true;
    context.cycles = -(1 << 30);  // ends the run after this instruction
  }
}

uintptr_t host_base() { return reinterpret_cast<uintptr_t>(memory); }
uintptr_t check_pc(uintptr_t p) {
  context.fetch_start = host_base();
  context.fetch_limit = host_base() + memory_size;
  return host_base() + ((p - host_base()) & (memory_size - 1));
}

bool load_image(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) image.insert(image.end(), chunk, chunk + got);
  std::fclose(f);
  return !image.empty() && image.size() <= memory_size - 0x1000;
}

void reset_machine() {
  std::memset(memory, 0, sizeof memory);
  for (std::size_t i = 0; i < image.size(); ++i) write8(0x1000 + static_cast<uint32_t>(i), image[i]);
  write32(0, 0x00008000);
  write32(4, 0x00001000);
  m68k_attach_plain_bus(context, {read8, read16, read32, write8, write16, write32, check_pc});
  context.status_high = 0x27;
  context.a[7] = read32(0);
  context.mem_base = static_cast<intptr_t>(host_base());
  context.pc = check_pc(static_cast<uintptr_t>(context.mem_base) + read32(4));
  stopped_at_target = false;
}

}  // namespace

// The model counts between the first and the second call.
extern "C" [[gnu::noinline]] void measured_window() { asm volatile(""); }

int main(int argc, char** argv) {
  const unsigned long passes = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
  if (passes == 0 || passes > 1'000'000) {
    std::fprintf(stderr, "usage: %s <workload file> <passes>\n", argv[0]);
    return 2;
  }
  if (!load_image(argv[1])) {
    std::fprintf(stderr, "%s: cannot read the workload %s\n", argv[0], argv[1]);
    return 1;
  }
  m68k_build_opcode_table();
  reset_machine();
  stop_at_passes = static_cast<uint32_t>(passes);
  measured_window();
  while (!stopped_at_target) {
    context.cycles = slice_cycles;
    m68k_execute(&context);
  }
  measured_window();

  reset_machine();
  uint64_t instructions = 0;
  while (!stopped_at_target) {
    context.cycles = 0;
    m68k_execute(&context);
    ++instructions;
  }
  std::printf("bench68k: %llu 68000 instructions\n", static_cast<unsigned long long>(instructions));
  return 0;
}
