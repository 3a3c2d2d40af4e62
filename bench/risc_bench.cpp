// The RISC run loop on GPU inner loops, in 10,000-instruction slices as the
// scheduler runs them: moves and adds with a counted loop and a taken JR with
// its delay slot; a main-RAM block copy with LOAD and STORE (each long two
// page-table calls); a fixed-point pixel loop with multiplies, shifts,
// saturation and a compare. Fixed work: --work move_add|copy|pixel <slices>.
#include "fixed_work.h"

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "risc/risc.h"

namespace {

// The real GPU: one instruction a cycle at 26.59 MHz.
constexpr double gpu_instructions_per_second = 26.59e6;
constexpr const char* real_gpu = "the real GPU (26.59 million instructions a second)";

constexpr uint16_t move_add_loop[] = {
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

// Copies 0x4000 bytes from 0x10000 to 0x20000, again and again.
constexpr uint16_t copy_loop[] = {
    0x9801, 0x0000, 0x0001,  // MOVEI  #00010000,R01
    0x9802, 0x0000, 0x0002,  // MOVEI  #00020000,R02
    0x9803, 0x1000, 0x0000,  // MOVEI  #00001000,R03
    // loop:
    0x8885,  // MOVE   R04,R05   (look-ahead: the LOAD runs first)
    0xA424,  // LOAD   (R01),R04
    0x0881,  // ADDQ   #04,R01
    0xBC45,  // STORE  R05,(R02)
    0x1823,  // SUBQ   #01,R03
    0xD741,  // JR     NZ,loop
    0x0882,  // ADDQ   #04,R02   delay slot
    0xD000,  // JUMP   T,(R00)   back to the start
    0xE400,  // NOP
};

// A shaded-pixel loop: scale, shift, clamp, test, rotate.
constexpr uint16_t pixel_loop[] = {
    0x9801, 0xFFFF, 0x7FFF,  // MOVEI  #7FFFFFFF,R01   counter
    0x8C67,                  // MOVEQ  #3,R07
    // loop:
    0x8868,  // MOVE   R03,R08
    0x44E8,  // IMULT  R07,R08
    0x6E48,  // SHARQ  #18,R08
    0x8408,  // SAT16  R08
    0x2568,  // AND    R11,R08
    0x7909,  // CMP    R08,R09
    0x7488,  // RORQ   #4,R08
    0x0863,  // ADDQ   #3,R03
    0x1821,  // SUBQ   #1,R01
    0xD6C1,  // JR     NZ,loop
    0x5CE9,  // SH     R07,R09   delay slot
};

template <std::size_t N>
void load(const uint16_t (&program)[N]) {
  for (std::size_t i = 0; i < N; ++i) store_host_word(gpu_local_ram, static_cast<uint32_t>(i * 2), program[i]);
}

template <std::size_t N>
void start_program(const uint16_t (&program)[N]) {
  static std::vector<uint8_t> ram(ram_size);
  jaguar_ram = ram.data();
  initialise_fast_memory_map();
  std::memset(gpu_local_ram, 0, sizeof gpu_local_ram);
  load(program);
  JagRISC_Init(&gpu_state, 0);
  gpu_state.regs[0] = gpu_local_ram_base;
  gpu_state.regs[11] = 0x00FF00FF;
  gpu_state.pc = gpu_local_ram_base;
  gpu_state.ctrl = risc_ctrl_go;
  gpu_state.slice = 10000;
}

template <std::size_t N>
void run_program(benchmark::State& bench, const uint16_t (&program)[N]) {
  start_program(program);
  for (auto _ : bench) {
    JagRISC_Run(&gpu_state, gpu_state.slice);
    benchmark::DoNotOptimize(gpu_state.regs[8]);
  }
  bench.SetItemsProcessed(static_cast<int64_t>(gpu_state.executed));
}

// Runs the program for `slices` scheduler slices; returns the instructions run.
template <const auto& Program>
uint64_t work_slices(uint64_t slices) {
  start_program(Program);
  for (uint64_t i = 0; i < slices; ++i) JagRISC_Run(&gpu_state, gpu_state.slice);
  return gpu_state.executed;
}

void BM_GpuLoop(benchmark::State& bench) { run_program(bench, move_add_loop); }
void BM_GpuCopyLoop(benchmark::State& bench) { run_program(bench, copy_loop); }
void BM_GpuPixelLoop(benchmark::State& bench) { run_program(bench, pixel_loop); }
BENCHMARK(BM_GpuLoop);
BENCHMARK(BM_GpuCopyLoop);
BENCHMARK(BM_GpuPixelLoop);

}  // namespace

int main(int argc, char** argv) {
  return bench_main(argc, argv,
                    {{"move_add", "instructions", work_slices<move_add_loop>},
                     {"copy", "instructions", work_slices<copy_loop>},
                     {"pixel", "instructions", work_slices<pixel_loop>}},
                    {{"BM_GpuLoop", "The GPU run loop in 10,000-instruction slices: moves and adds in a counted loop",
                      "RISC instructions", gpu_instructions_per_second, real_gpu},
                     {"BM_GpuCopyLoop", "The GPU run loop: a main-RAM block copy with LOAD and STORE",
                      "RISC instructions", gpu_instructions_per_second, real_gpu},
                     {"BM_GpuPixelLoop",
                      "The GPU run loop: a pixel loop with multiplies, shifts, saturation and a compare",
                      "RISC instructions", gpu_instructions_per_second, real_gpu}});
}
