// The handheld's entry: the emulator on the GP2X's own devices.
#include <cstdio>

#include "core/run_end.h"
#include "core/vlx_main.h"
#include "platform/firmware/fatal_signals.h"
#include "platform/platform.h"

int main() {
  open_standard_descriptors();
  install_end_handlers();
  // The second core runs on after the process unless it is stopped.
  before_fatal_signals(end_stop_second_arm);
  // The device layer writes to physical memory at the GP2X's addresses.
  if (!runs_on_the_handheld()) {
    std::fprintf(stderr,
                 "VLX: this program drives the GP2X's hardware through /dev/mem and runs only on its ARM920T; "
                 "/proc/cpuinfo names no ARM920T here.\n");
    return 1;
  }
  return vlx_main();
}
