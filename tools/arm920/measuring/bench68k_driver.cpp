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
#include "m68k_bench_machine.h"

using namespace bench68k;

namespace {

bool load_image(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;) image.insert(image.end(), chunk, chunk + got);
  std::fclose(f);
  return !image.empty() && image.size() <= memory_size - 0x1000;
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
  measured_window();
  run_passes(static_cast<uint32_t>(passes));
  measured_window();

  reset_machine();
  const uint64_t instructions = count_instructions(static_cast<uint32_t>(passes));
  std::printf("bench68k: %llu 68000 instructions\n", static_cast<unsigned long long>(instructions));
  return 0;
}
