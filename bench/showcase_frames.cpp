// The showcase's work on each of the handheld's cores, for `make cost`: the
// emulator from power-on for a number of frames on the simulated handheld
// in synchronous mode (one second-core pass per render request, virtual
// timer), with the fixed script of inputs.
//   showcase_frames main <frames>: the second core answers every request
//     without drawing, so the process does the main core's work only (its
//     ARM instructions are counted under qemu-arm);
//   showcase_frames arm <frames>: the second core is its ARM program on the
//     emulated ARM940T; prints the ARM instructions it ran.
// Prints "frames: <pictures taken>" first. Exit status 1 when the run ends
// early.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "core/vlx_main.h"
#include "platform/simulated/handheld.h"
#include "quiet.h"
#include "showcase_script.h"

namespace {

namespace fs = std::filesystem;

// The picture is the second core's work.
void draw_nothing(const second_arm_view&) {}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 3 ? argv[1] : "";
  const uint64_t frames = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 0;
  if ((mode != "main" && mode != "arm") || frames == 0) {
    std::fprintf(stderr, "usage: %s main|arm <frames>\n", argv[0]);
    return 2;
  }
  const fs::path folder = fs::temp_directory_path() / ("vlx-showcase-frames-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::current_path(folder);
  fs::copy_file(VLX_SHOWCASE_CARTRIDGE, "Vellicor.jag");

  handheld::settings s;
  s.synchronous = true;
  if (mode == "main") s.renderer = draw_nothing;
  handheld::start(s);
  handheld::set_script(script_for(frames));
  const int status = quietly(vlx_main);
  const uint64_t taken = handheld::frames();
  const uint64_t arm_instructions = handheld::second_arm_instructions();
  handheld::stop();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(folder);

  std::printf("frames: %llu\n", static_cast<unsigned long long>(taken));
  if (mode == "arm") std::printf("second core: %llu ARM instructions\n", static_cast<unsigned long long>(arm_instructions));
  return status == 0 && taken == frames ? 0 : 1;
}
