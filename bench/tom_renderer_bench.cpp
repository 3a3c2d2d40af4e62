// One picture of the object-processor renderer: a full-screen 16-bit
// background bitmap, sixteen 8-bit sprites and a scaled object, 239 lines.
// On the main core (host time), and as the second core's ARM program on the
// simulated handheld (ARM instructions per picture, exact), with RGB16 and
// with CrY line buffers.
// Fixed work: --work main_core <pictures>.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "fixed_work.h"
#include "platform/simulated/handheld.h"
#include "platform/platform.h"
#include "quiet.h"
#include "tom/renderer/object_processor.h"
#include "tom/tom.h"

namespace {

template <class Access>
struct bench_env : Access {
  tom_struct rec{};
  std::vector<uint8_t> memory = std::vector<uint8_t>(ram_size, 0);
  std::vector<uint16_t> out = std::vector<uint16_t>(239 * 320, 0);
  tom_struct* record() { return &rec; }
  uint8_t* ram() { return memory.data(); }
  uint16_t* output() { return out.data(); }
  static void message(const char*) {}
  static void exit_hook() {}
  static constexpr int32_t last_output_line = 238;
  static constexpr bool cry_full_table = true;  // as the PC's builds convert

  void phrase(uint32_t a, uint64_t p) {
    for (uint32_t i = 0; i < 4; ++i) store_host_word(memory.data(), a + 2 * i, static_cast<uint16_t>(p >> (48 - 16 * i)));
  }
  static uint64_t first(uint64_t type, uint64_t ypos, uint64_t height, uint64_t link, uint64_t data) {
    return type | ypos << 3 | height << 14 | (link / 8) << 24 | (data / 8) << 43;
  }
  static uint64_t second(uint64_t x, uint64_t depth, uint64_t dwidth, uint64_t iwidth, uint64_t trans) {
    return x | depth << 12 | uint64_t{1} << 15 | dwidth << 18 | iwidth << 28 | trans << 47;
  }

  bench_env() {
    rec.HDB1 = 166;
    rec.HDE = 1696;
    rec.VP = 523;
    rec.VBB = 600;
    rec.VDB = 46;
    rec.VDE = 600;
    rec.VMODE = 0x87;
    rec.OLP_low = 0x1000;
    for (uint32_t i = 0; i < 512; ++i) rec.clut[i] = static_cast<uint16_t>(i * 0x0841);
    for (uint32_t i = 0; i < 0x100000; i += 2) store_host_word(memory.data(), i + 0x100000, static_cast<uint16_t>(i));
    uint32_t a = 0x1000;
    // Background: 352 x 240, 16 bits per pixel.
    phrase(a, first(0, 66, 240, a + 16, 0x100000));
    phrase(a + 8, second(12, 4, 88, 88, 0));
    a += 16;
    for (uint32_t s = 0; s < 16; ++s, a += 16) {
      phrase(a, first(0, 80 + 24 * s, 32, a + 16, 0x180000 + 1024 * s));
      phrase(a + 8, second(28 + 19 * s, 3, 4, 4, 1));
    }
    scale_at = a;
    put_scale();
    phrase(a + 32, 4);
  }
  // The renderer steps the scaled object down; each picture starts afresh.
  void put_scale() {
    phrase(scale_at, first(1, 200, 1023, scale_at + 32, 0x190000));
    phrase(scale_at + 8, second(100, 4, 0, 16, 1));
    phrase(scale_at + 16, 64 | 32 << 8);
  }
  uint32_t scale_at = 0;
};

template <class Access>
void picture(benchmark::State& state) {
  bench_env<Access> env;
  for (auto _ : state) {
    env.put_scale();
    op::draw_picture(env);
    benchmark::DoNotOptimize(env.out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// The simulated handheld brought up as start-up does, its console output
// put aside; the second core runs synchronously.
bool bring_up_handheld() {
  return quietly([] { return handheld::start_up({.synchronous = true}); });
}

// The benchmark picture with RGB16 or with CrY line buffers.
template <bool cry>
void arm_core_picture(benchmark::State& state) {
  bench_env<op::plain_access> env;
  if (cry) env.rec.VMODE = 0x81;
  if (!bring_up_handheld()) {
    state.SkipWithError("the simulated handheld did not come up");
    return;
  }
  std::memcpy(reinterpret_cast<uint8_t*>(tom) + 8, reinterpret_cast<const uint8_t*>(&env.rec) + 8, sizeof(tom_struct) - 8);
  std::memcpy(jaguar_ram, env.memory.data(), ram_size);
  for (auto _ : state) {
    env.put_scale();
    std::memcpy(jaguar_ram + env.scale_at, env.memory.data() + env.scale_at, 24);
    wait_second_arm_idle();
    request_second_arm_render();
    if (!handheld::second_arm_answered()) {
      state.SkipWithError("the second core did not answer");
      break;
    }
  }
  state.counters["arm_instructions"] = static_cast<double>(handheld::second_arm_picture_instructions());
  // The same picture as the main core's build draws.
  op::draw_picture(env);
  if (std::memcmp(env.out.data(), handheld::framebuffer(), env.out.size() * 2) != 0) {
    state.SkipWithError("the ARM program's picture differs from the main core's");
  }
  handheld::stop();
}

BENCHMARK(picture<op::plain_access>)->Name("renderer_picture/main_core")->Unit(benchmark::kMicrosecond);
BENCHMARK(picture<op::shared_access>)->Name("renderer_picture/second_core")->Unit(benchmark::kMicrosecond);
BENCHMARK(arm_core_picture<false>)->Name("renderer_picture/arm_core")->Unit(benchmark::kMillisecond);
BENCHMARK(arm_core_picture<true>)->Name("renderer_picture/arm_core_cry")->Unit(benchmark::kMillisecond);

// The second core has at most one cycle per instruction.
constexpr double arm_cycles_per_picture = 200e6 / 60;

std::string arm_figure(const benchmark::BenchmarkReporter::Run& run) {
  const double instructions = run.counters.at("arm_instructions").value;
  char line[256];
  std::snprintf(line, sizeof line,
                "%s ARM instructions per picture: %.0f%% of the %s cycles the ARM940T has for a picture "
                "(200 MHz, 60 pictures a second); host time %.1f ms a picture",
                grouped(static_cast<uint64_t>(instructions)).c_str(), 100 * instructions / arm_cycles_per_picture,
                grouped(static_cast<uint64_t>(arm_cycles_per_picture)).c_str(), run.GetAdjustedRealTime());
  return line;
}

// Draws `pictures` pictures; returns the output pixels drawn.
template <class Access>
uint64_t work_pictures(uint64_t pictures) {
  bench_env<Access> env;
  for (uint64_t i = 0; i < pictures; ++i) {
    env.put_scale();
    op::draw_picture(env);
  }
  return pictures * env.out.size();
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* shown = "the 60 pictures a second the handheld shows";
  return bench_main(
      argc, argv, {{"main_core", "output pixels", work_pictures<op::plain_access>}},
      {{"renderer_picture/main_core",
        "The object-processor renderer built for the main core, on the benchmark picture (320 x 239: a "
        "16-bit background, sixteen 8-bit sprites, a scaled object)",
        "benchmark pictures", 60, shown},
       {"renderer_picture/second_core",
        "The renderer as built for the second core (memory that another thread changes), on the host, on the "
        "benchmark picture",
        "benchmark pictures", 60, shown},
       {.benchmark = "renderer_picture/arm_core",
        .measures = "The second core's ARM program on the emulated ARM940T, on the benchmark picture",
        .unit = "benchmark pictures",
        .figure = arm_figure},
       {.benchmark = "renderer_picture/arm_core_cry",
        .measures = "The second core's ARM program on the emulated ARM940T, on the benchmark picture with CrY "
                    "line buffers",
        .unit = "benchmark pictures",
        .figure = arm_figure}});
}
