// Speed of the 68000 interpreter's run entry on bench68k, in 68000
// instructions per host second. Before timing, the workload's instruction
// counts and state hashes are reproduced. Fixed work: --work bench68k <passes>.
#include "fixed_work.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "m68k/cpu/m68k_cpu.h"

namespace {

constexpr uint32_t memory_size = 1u << 24;
constexpr uint32_t counter_address = 0x000F00;
constexpr int32_t slice_cycles = 5000;

// Flat 16 MB, big-endian words held as host-order 16-bit words. A fixed
// array, so that the callbacks index it without loading a pointer.
alignas(64) uint16_t memory[memory_size / 2];
std::vector<uint8_t> image;
m68k_cpu_context context;
uint32_t stop_at_passes = 0;  // ends the run when the counter reaches it
bool stopped_at_target = false;

inline uint32_t word_index(uint32_t a) { return (a & (memory_size - 1)) >> 1; }

// The byte at a, within its host-order word.
inline uint8_t& byte_at(uint32_t a) {
  constexpr uint32_t high_byte = std::endian::native == std::endian::little ? 1 : 0;
  return reinterpret_cast<uint8_t*>(memory)[(a & (memory_size - 1)) ^ high_byte];
}
uint32_t read8(uint32_t a) { return byte_at(a); }
uint32_t read16(uint32_t a) { return memory[word_index(a)]; }
// Longs as one host load or store of two neighbouring words, except the one
// that wraps at the end of memory.
inline constexpr uint32_t last_long = memory_size - 2;
inline uint32_t swap_halves(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return std::rotl(v, 16);
  else return v;
}
uint32_t read32(uint32_t a) {
  const uint32_t at = a & (memory_size - 2);
  if (at == last_long) [[unlikely]]
    return (static_cast<uint32_t>(memory[word_index(a)]) << 16) | memory[word_index(a + 2)];
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(memory) + at, 4);
  return swap_halves(v);
}
void write8(uint32_t a, uint32_t v) { byte_at(a) = static_cast<uint8_t>(v); }
void write16(uint32_t a, uint32_t v) { memory[word_index(a)] = static_cast<uint16_t>(v); }
void write32(uint32_t a, uint32_t v) {
  const uint32_t at = a & (memory_size - 2);
  if (at == last_long) [[unlikely]] {
    memory[word_index(a)] = static_cast<uint16_t>(v >> 16);
    memory[word_index(a + 2)] = static_cast<uint16_t>(v);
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
uintptr_t host_base() { return reinterpret_cast<uintptr_t>(memory); }
uintptr_t check_pc(uintptr_t p) {
  context.fetch_start = host_base();
  context.fetch_limit = host_base() + memory_size;
  return host_base() + ((p - host_base()) & (memory_size - 1));
}

int acknowledge(int) { return -1; }
void reset_hook() {}
int unrecognised() { return 0; }

bool load_image() {
  const char* shared = std::getenv("VLX_SHARED_DIR");
  const std::string path = std::string(shared ? shared : VLX_SHARED_DEFAULT) + "/bench/m68k/bench68k.bin";
  std::ifstream in(path, std::ios::binary);
  image.assign(std::istreambuf_iterator<char>(in), {});
  return !image.empty();
}

// Zeroed memory, the image at 0x1000, the reset vectors, a normal reset.
void reset_machine() {
  std::fill(std::begin(memory), std::end(memory), 0);
  for (size_t i = 0; i < image.size(); ++i) write8(0x1000 + static_cast<uint32_t>(i), image[i]);
  write32(0, 0x00008000);
  write32(4, 0x00001000);
  std::memset(&context, 0, sizeof context);
  context.read_byte = context.fetch_byte = read8;
  context.read_word = context.fetch_word = read16;
  context.read_long = context.fetch_long = read32;
  context.write_byte = write8;
  context.write_word = write16;
  context.write_long = write32;
  context.check_pc = check_pc;
  context.irq_callback = acknowledge;
  context.reset_callback = reset_hook;
  context.unrecognised_callback = unrecognised;
  context.status_high = 0x27;
  context.a[7] = read32(0);
  context.mem_base = static_cast<intptr_t>(host_base());
  context.pc = check_pc(static_cast<uintptr_t>(context.mem_base) + read32(4));
  stopped_at_target = false;
}

// Runs in scheduler-sized slices until the counter reaches `passes`.
void run_passes(uint32_t passes) {
  stop_at_passes = passes;
  while (!stopped_at_target) {
    context.cycles = slice_cycles;
    m68k_execute(&context);
  }
}

// One instruction per run entry, counting, until the counter reaches `passes`.
uint64_t count_instructions(uint32_t passes) {
  stop_at_passes = passes;
  uint64_t n = 0;
  while (!stopped_at_target) {
    context.cycles = 0;
    m68k_execute(&context);
    ++n;
  }
  return n;
}

uint64_t state_hash() {
  uint64_t h = 14695981039346656037ull;
  auto byte = [&](uint32_t b) {
    h ^= b & 0xFFu;
    h *= 1099511628211ull;
  };
  for (uint32_t a = 0xF00; a < 0xF04; ++a) byte(read8(a));
  for (uint32_t a = 0x10000; a < 0x12400; ++a) byte(read8(a));
  auto reg = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(v >> (8 * i));
  };
  for (uint32_t v : context.d) reg(v);
  for (uint32_t v : context.a) reg(v);
  return h;
}

struct Row {
  uint32_t passes;
  uint64_t instructions;
  uint64_t hash;
};
constexpr Row rows[] = {{1000, 1551245, 0x79e9074998766156ull}, {120000, 185733060, 0x2fe43f1fa844108dull}};

// Reproduces the published counts and hashes; empty when they match.
std::string cross_check() {
  if (!load_image()) return "cannot read bench68k.bin";
  m68k_build_opcode_table();
  for (const Row& row : rows) {
    reset_machine();
    const uint64_t n = count_instructions(row.passes);
    const uint64_t h = state_hash();
    std::printf("bench68k: %u passes, %llu instructions (published %llu), hash %016llx (published %016llx)\n",
                row.passes, static_cast<unsigned long long>(n), static_cast<unsigned long long>(row.instructions),
                static_cast<unsigned long long>(h), static_cast<unsigned long long>(row.hash));
    if (n != row.instructions) return "instruction count differs from the published one";
    if (h != row.hash) return "state hash differs from the published one";
  }
  return {};
}

void BM_Bench68k(benchmark::State& state) {
  static const std::string problem = cross_check();
  if (!problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const Row& row = rows[0];
  for (auto _ : state) {
    state.PauseTiming();
    reset_machine();
    state.ResumeTiming();
    run_passes(row.passes);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(row.instructions));
}
BENCHMARK(BM_Bench68k)->Unit(benchmark::kMillisecond);

// The passes in scheduler-sized slices, from reset.
uint64_t work_passes(uint64_t passes) {
  if (!load_image()) return 0;
  m68k_build_opcode_table();
  reset_machine();
  run_passes(static_cast<uint32_t>(passes));
  return passes;
}
// The instructions of those passes, counted one run entry at a time.
uint64_t count_passes(uint64_t passes) {
  reset_machine();
  return count_instructions(static_cast<uint32_t>(passes));
}

}  // namespace

int main(int argc, char** argv) {
  return bench_main(argc, argv, {{"bench68k", "instructions", work_passes, count_passes}});
}
