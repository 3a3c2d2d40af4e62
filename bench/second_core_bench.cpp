// The simulated handheld as `make run` drives it (board and second core on
// threads of their own, frames paced by the frame-rate lock, no window) on
// the demo and the showcase cartridges: pictures per second with the
// second core's ARM program and with the native renderer in its place (the
// handheld shows 60 when the second core keeps up); and, run synchronously,
// the ARM instructions the program takes per picture.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "core/settings.h"
#include "core/vlx_main.h"
#include "platform/handheld.h"
#include "quiet.h"
#include "report.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr uint32_t first_timed_picture = 30;
constexpr uint32_t pictures = 330;

// Runs the cartridge from power-on until the second core has taken
// `pictures` pictures; returns the pictures per second after the first
// `first_timed_picture` (paced) or the ARM instructions per picture
// (synchronous), or 0 when the run failed.
double run(const char* cartridge, handheld::second_core core, bool synchronous) {
  const fs::path previous = fs::current_path();
  const fs::path folder = fs::temp_directory_path() / ("vlx-second-core-bench-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::current_path(folder);
  fs::copy_file(cartridge, "Vellicor.jag");
  quit_requested = 0;
  handheld::settings s;
  s.core = core;
  s.synchronous = synchronous;
  handheld::start(s);
  handheld::set_script("0 START\n1\n" + std::to_string(pictures) + " L R\n");

  std::atomic<bool> done{false};
  clock_type::time_point first;
  clock_type::time_point last;
  std::thread watch([&] {
    bool started = false;
    while (!done) {
      const uint32_t taken = handheld::frames();
      if (!started && taken >= first_timed_picture) {
        first = clock_type::now();
        started = true;
      }
      if (taken >= pictures) {
        last = clock_type::now();
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });

  const int status = quietly(vlx_main);
  done = true;
  watch.join();
  // Synchronously the core runs only to answer requests.
  const double instructions = static_cast<double>(handheld::second_arm_instructions()) / handheld::frames();
  handheld::stop();
  fs::current_path(previous);
  fs::remove_all(folder);
  if (status != 0) return 0;
  if (synchronous) return instructions;
  return last <= first ? 0 : (pictures - first_timed_picture) / std::chrono::duration<double>(last - first).count();
}

}  // namespace

int main() {
  const struct {
    const char* name;
    const char* path;
  } cartridges[] = {{"demo", VLX_DEMO_CARTRIDGE}, {"showcase", VLX_SHOWCASE_CARTRIDGE}};
  std::printf("The handheld paced as `make run` runs it (frame-rate lock, no window), %u pictures from power-on,"
              " with either second core; it shows 60 pictures a second when the second core keeps up\n",
              pictures);
  int status = 0;
  for (const auto& c : cartridges) {
    const double arm = run(c.path, handheld::second_core::arm, false);
    const double native = run(c.path, handheld::second_core::native, false);
    const double instructions = run(c.path, handheld::second_core::arm, true);
    if (arm == 0 || native == 0 || instructions == 0) {
      std::fprintf(stderr, "second_core_bench: a run of the %s cartridge failed\n", c.name);
      status = 1;
    }
    std::printf("  %s cartridge: %.1f pictures per second with the ARM program, %.1f with the native renderer;"
                " %s ARM instructions per picture of the %s (run synchronously)\n",
                c.name, arm, native, grouped(static_cast<uint64_t>(instructions)).c_str(), c.name);
  }
  return status;
}
