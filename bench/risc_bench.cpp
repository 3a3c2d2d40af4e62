// The RISC run loop on a GPU inner loop: moves, adds, subtracts, a counted
// loop test and a taken JR with its delay slot, run in 10,000-instruction
// slices as the scheduler does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "risc/risc.h"

namespace {

constexpr double gpu_instructions_per_second = 26.59e6;

void load_program() {
  const uint16_t program[] = {
      0x9801, 0xFFFF, 0xFFFF,  // MOVEI #FFFFFFFF,R1   loop counter
      0x8C44,                  // MOVEQ #2,R4
      0x8C66,                  // MOVEQ #3,R6
      // loop:
      0x8843,  // MOVE  R2,R3
      0x0083,  // ADD   R4,R3
      0x0882,  // ADDQ  #4,R2
      0x04C7,  // ADDC  R6,R7
      0x1109,  // SUB   R8,R9
      0x886B,  // MOVE  R3,R11
      0x1821,  // SUBQ  #1,R1
      0xD701,  // JR    NZ,loop (-8)
      0x0C2C,  // ADDQT #1,R12          delay slot
  };
  uint32_t offset = 0;
  for (uint16_t w : program) {
    store_host_word(gpu_local_ram, offset, w);
    offset += 2;
  }
}

void BM_GpuLoop(benchmark::State& bench) {
  static std::vector<uint8_t> ram(ram_size);
  jaguar_ram = ram.data();
  initialise_fast_memory_map();
  std::memset(gpu_local_ram, 0, sizeof gpu_local_ram);
  load_program();
  JagRISC_Init(&gpu_state, 0);
  gpu_state.pc = gpu_local_ram_base;
  gpu_state.ctrl = risc_ctrl_go;
  gpu_state.slice = 10000;
  for (auto _ : bench) {
    JagRISC_Run(&gpu_state, gpu_state.slice);
    benchmark::DoNotOptimize(gpu_state.regs[3]);
  }
  const double executed = static_cast<double>(gpu_state.executed);
  bench.SetItemsProcessed(static_cast<int64_t>(executed));
  bench.counters["x_real_gpu"] =
      benchmark::Counter(executed / gpu_instructions_per_second, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GpuLoop);

}  // namespace

BENCHMARK_MAIN();
