// The PC's entry: powers on the simulated handheld (window when a display
// is there), then runs the emulator on it.
#include "core/vlx_main.h"
#include "platform/handheld.h"

// Sanitizer builds: the window libraries keep allocations to the end (some
// in modules they unload), so the leak check stays with the unit tests.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main() {
  handheld::settings settings;
  settings.window = true;
  handheld::start(settings);
  const int status = vlx_main();
  handheld::stop();
  return status;
}
