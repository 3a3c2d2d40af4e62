// The whole system at work: the showcase cartridge on the simulated
// handheld in synchronous mode (the second core's pass runs at each render
// request and the timer is virtual, so nothing waits for the frame-rate
// lock), from power-on for a fixed number of frames with a fixed script of
// inputs. Reports emulated frames per host second and the profiler's shares
// of the 68000, the GPU, the blitter and the renderer.
// Fixed work for `make cost`: --work frames <n>.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/console.h"
#include "core/settings.h"
#include "core/vlx_main.h"
#include "fixed_work.h"
#include "platform/handheld.h"
#include "quiet.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t timed_frames = 1200;

// The profiler clears its times once a second of frames; the renderer
// callback, which runs at every frame end, moves them here first.
std::array<uint64_t, profile_category_count> profile_sum;
void harvesting_renderer(const second_arm_view& view) {
  for (uint32_t i = 0; i < profile_category_count; ++i) profile_sum[i] += profile_time[i];
  profile_time.fill(0);
  second_arm_render(view);
}

// The ship flies a square, B and A are pressed now and then.
std::string script_for(uint64_t frames) {
  std::string s = "0 START\n1\n";
  for (uint64_t f = 10; f + 40 < frames; f += 160) {
    s += std::to_string(f) + " RIGHT\n" + std::to_string(f + 40) + " DOWN B\n" + std::to_string(f + 80) +
         " LEFT\n" + std::to_string(f + 120) + " UP A\n";
  }
  return s + std::to_string(frames) + " L R\n";
}

// Runs the emulator from power-on in a folder of its own, its console
// output (both streams) dropped, until the second core has taken `frames` pictures.
// Returns the pictures taken.
uint64_t run_frames(uint64_t frames) {
  const fs::path previous = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / ("vlx-showcase-bench-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::current_path(folder);
  fs::copy_file(VLX_SHOWCASE_CARTRIDGE, "Vellicor.jag");
  profile_sum.fill(0);
  quit_requested = 0;
  handheld::settings s;
  s.synchronous = true;
  s.renderer = harvesting_renderer;
  handheld::start(s);
  handheld::set_script(script_for(frames));

  const int status = quietly(vlx_main);

  const uint64_t taken = handheld::frames();
  handheld::stop();
  fs::current_path(previous);
  fs::remove_all(folder);
  return status == 0 ? taken : 0;
}

double share(std::initializer_list<profile_category> categories, uint64_t total) {
  uint64_t sum = 0;
  for (profile_category c : categories) sum += profile_sum[c];
  return total == 0 ? 0.0 : 100.0 * static_cast<double>(sum) / static_cast<double>(total);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--work") == 0) {
    return bench_main(argc, argv, {{"frames", "emulated frames", run_frames}}, {});
  }
  const auto start = std::chrono::steady_clock::now();
  const uint64_t frames = run_frames(timed_frames);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (frames != timed_frames) {
    std::fprintf(stderr, "showcase_bench: the run ended after %llu frames\n", static_cast<unsigned long long>(frames));
    return 1;
  }
  uint64_t total = 0;
  for (uint64_t t : profile_sum) total += t;
  std::printf("The whole emulator on the showcase cartridge, %s frames from power-on with scripted inputs,"
              " unpaced (synchronous second core)\n",
              grouped(frames).c_str());
  std::printf("  %.1f emulated frames per second: %.1f times the console's 60 (%.2f s)\n",
              static_cast<double>(frames) / seconds, static_cast<double>(frames) / seconds / 60, seconds);
  std::printf("  profiler shares: 68000 %.1f%%, GPU %.1f%%, blitter %.1f%%, renderer %.1f%%, other %.1f%%\n",
              share({profile_68k}, total), share({profile_gpu}, total),
              share({profile_blitter_generic, profile_blitter_specialised}, total),
              share({profile_object_processor}, total),
              100.0 - share({profile_68k, profile_gpu, profile_blitter_generic, profile_blitter_specialised,
                             profile_object_processor},
                            total));
  return 0;
}
