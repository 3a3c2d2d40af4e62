// The PC's entry: powers on the simulated handheld (window when a display
// is there), then runs the emulator on it.
#include "core/vlx_main.h"
#include "platform/handheld.h"

int main() {
  handheld::settings settings;
  settings.window = true;
  handheld::start(settings);
  const int status = vlx_main();
  handheld::stop();
  return status;
}
