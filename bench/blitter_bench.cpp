// 320 x 240 16-bit blitter commands as the game issues them: a phrase-mode
// pattern fill and a phrase-mode copy between two screens. Fixed work:
// --work fill|copy <commands>.
#include "fixed_work.h"

#include <vector>

#include "blitter/blitter.h"
#include "core/console.h"
#include "core/memory.h"

namespace {

constexpr uint32_t width_320 = 0x4200;
constexpr uint32_t sixteen_bits = 4u << 3;
constexpr uint16_t screen_width = 320;
constexpr uint16_t screen_height = 240;
constexpr uint32_t screen_a = 0x080000;
constexpr uint32_t screen_b = 0x100000;

// What a game asks at most, about: one full screen a frame.
constexpr double screen_pixels_per_second = 320.0 * 240 * 60;
constexpr const char* one_screen_a_frame = "a full screen each frame at 60 frames a second (4.6 million pixels a second)";

void write32(uint32_t address, uint32_t value) {
  BlitterRegWrite(address, value >> 16);
  BlitterRegWrite(address + 2, value & 0xFFFF);
}

void set_up() {
  static std::vector<uint8_t> ram(ram_size);
  jaguar_ram = ram.data();
  initialise_blitter();
  profiler_init();
}

// Programs a full-screen rectangle and starts it.
void screen_command(uint32_t cmd) {
  write32(0xF02200, screen_a);                                   // A1_BASE
  write32(0xF02204, sixteen_bits | width_320);                  // A1_FLAGS: phrase mode
  write32(0xF0220C, 0);                                          // A1_PIXEL
  write32(0xF02210, static_cast<uint32_t>(1) << 16 | static_cast<uint16_t>(-screen_width));  // A1_STEP
  write32(0xF02224, screen_b);                                   // A2_BASE
  write32(0xF02228, sixteen_bits | width_320);                  // A2_FLAGS
  write32(0xF02230, 0);                                          // A2_PIXEL
  write32(0xF02234, static_cast<uint32_t>(1) << 16 | static_cast<uint16_t>(-screen_width));  // A2_STEP
  write32(0xF0223C, static_cast<uint32_t>(screen_height) << 16 | screen_width);            // B_COUNT
  write32(0xF02238, cmd);                                        // B_CMD: starts the command
}

constexpr uint32_t lfu_s = 12u << 21;

constexpr uint32_t fill_command = PATDSEL | UPDA1;
constexpr uint32_t copy_command = SRCEN | UPDA1 | UPDA2 | lfu_s;

void set_up_fill() {
  set_up();
  write32(0xF02268, 0x12345678);
  write32(0xF0226C, 0x9ABCDEF0);
}

void BM_Fill320x240(benchmark::State& state) {
  set_up_fill();
  for (auto _ : state) {
    screen_command(fill_command);
    benchmark::DoNotOptimize(jaguar_ram[screen_a]);
  }
  state.SetItemsProcessed(state.iterations() * screen_width * screen_height);
}
BENCHMARK(BM_Fill320x240);

void BM_Copy320x240(benchmark::State& state) {
  set_up();
  for (auto _ : state) {
    screen_command(copy_command);
    benchmark::DoNotOptimize(jaguar_ram[screen_a]);
  }
  state.SetItemsProcessed(state.iterations() * screen_width * screen_height);
}
BENCHMARK(BM_Copy320x240);

// Runs the command `commands` times; returns the pixels written.
template <void (*SetUp)(), uint32_t Command>
uint64_t work_commands(uint64_t commands) {
  SetUp();
  for (uint64_t i = 0; i < commands; ++i) screen_command(Command);
  return commands * screen_width * screen_height;
}

}  // namespace

int main(int argc, char** argv) {
  return bench_main(argc, argv,
                    {{"fill", "pixels", work_commands<set_up_fill, fill_command>},
                     {"copy", "pixels", work_commands<set_up, copy_command>}},
                    {{"BM_Fill320x240", "The blitter: a 320 x 240 16-bit phrase-mode pattern fill", "pixels",
                      screen_pixels_per_second, one_screen_a_frame},
                     {"BM_Copy320x240", "The blitter: a 320 x 240 16-bit phrase-mode copy between two screens",
                      "pixels", screen_pixels_per_second, one_screen_a_frame}});
}
