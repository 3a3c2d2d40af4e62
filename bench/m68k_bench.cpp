// Speed of the 68000 interpreter's run entry on bench68k (bench/m68k), in
// 68000 instructions per host second. Before timing, the workload's
// published instruction counts and state hashes are reproduced.
//   m68k_bench [--workload FILE] [benchmark flags]
//   m68k_bench [--workload FILE] --work bench68k <passes>
// FILE is the assembled workload; the build's own by default.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixed_work.h"
#include "m68k/cpu/m68k_cpu.h"
#include "m68k_bench_machine.h"

using namespace bench68k;

namespace {

// Reads the workload; returns why it cannot, or nothing.
std::string load_image(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string("cannot read the workload ") + path + ": " + std::strerror(errno);
  image.assign(std::istreambuf_iterator<char>(in), {});
  if (image.empty()) return std::string("the workload ") + path + " is empty";
  if (image.size() > memory_size - 0x1000) return std::string("the workload ") + path + " does not fit in memory";
  return {};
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

// The console's 68000 runs this many cycles a second; the cycles per
// instruction of the workload turn it into instructions.
constexpr double console_cycles_per_second = 6'648'000;
double cycles_per_instruction = 0;

// Reproduces the published counts and hashes; empty when they match.
std::string cross_check() {
  m68k_build_opcode_table();
  for (const Row& row : rows) {
    reset_machine();
    const uint64_t n = count_instructions(row.passes);
    if (&row == &rows[0]) cycles_per_instruction = static_cast<double>(counted_cycles) / static_cast<double>(n - 1);
    const uint64_t h = state_hash();
    if (n != row.instructions || h != row.hash) {
      char problem[256];
      std::snprintf(problem, sizeof problem,
                    "bench68k, %s passes: %s instructions and state hash %016llx, published %s and %016llx",
                    grouped(row.passes).c_str(), grouped(n).c_str(), static_cast<unsigned long long>(h),
                    grouped(row.instructions).c_str(), static_cast<unsigned long long>(row.hash));
      return problem;
    }
    std::printf("bench68k as published: %s passes in %s instructions, state hash %016llx\n",
                grouped(row.passes).c_str(), grouped(n).c_str(), static_cast<unsigned long long>(h));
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

std::string instructions_figure(const benchmark::BenchmarkReporter::Run& run) {
  const double reference = console_cycles_per_second / cycles_per_instruction;
  char detail[128];
  std::snprintf(detail, sizeof detail, "the console's 68000 (%s cycles a second, %.2f a bench68k instruction)",
                grouped(static_cast<uint64_t>(console_cycles_per_second)).c_str(), cycles_per_instruction);
  return rate_figure(items_per_second(run), "68000 instructions", reference, detail);
}

// The passes in scheduler-sized slices, from reset.
uint64_t work_passes(uint64_t passes) {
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
  const char* workload = VLX_BENCH68K;
  if (argc >= 3 && std::strcmp(argv[1], "--workload") == 0) {
    workload = argv[2];
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  if (const std::string problem = load_image(workload); !problem.empty()) {
    std::fprintf(stderr, "m68k_bench: %s\n", problem.c_str());
    return 1;
  }
  return bench_main(argc, argv, {{"bench68k", "instructions", work_passes, count_passes}},
                    {{.benchmark = "BM_Bench68k",
                      .measures = "The 68000 interpreter on bench68k, a mixed workload: 1,000 passes from reset in "
                                  "5,000-cycle slices, after its published counts and hashes are reproduced",
                      .unit = "68000 instructions",
                      .figure = instructions_figure}});
}
