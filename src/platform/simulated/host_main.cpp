// The PC's entry: powers on the simulated handheld (window when a display
// is there), then runs the emulator on it. The second core is the native
// renderer, which keeps 60 pictures a second where the emulated ARM core
// may not; VLX_SECOND_CORE=arm runs the ARM program instead.
#include <cstdlib>
#include <string_view>

#include "core/run_end.h"
#include "core/vlx_main.h"
#include "platform/simulated/handheld.h"

// Sanitizer builds: the window libraries keep allocations to the end (some
// in modules they unload), so the leak check stays with the unit tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main() {
  open_standard_descriptors();
  install_end_handlers();
  handheld::settings settings;
  settings.window = true;
  const char* core = std::getenv("VLX_SECOND_CORE");
  const bool arm = core != nullptr && std::string_view(core) == "arm";
  settings.core = arm ? handheld::second_core::arm : handheld::second_core::native;
  handheld::start(settings);
  const int status = vlx_main();
  handheld::stop();
  return status;
}
