// The emulator's life: bring up the handheld, build the console, show the
// title until START, run until L and R (or an end request), save the EEPROM,
// stop the second core.
#include "core/vlx_main.h"

#include <cstdlib>

#include "core/console.h"
#include "core/memory.h"
#include "core/rom.h"
#include "core/run_end.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/startup.h"
#include "jerry/eeprom_file.h"
#include "platform/devices.h"
#include "platform/platform.h"
#include "tom/tom.h"

namespace {

// A failed host set-up step ends the process.
void require(int result) {
  if (result < 0) std::exit(1);
}

// What the load found of the EEPROM file, for the save at the end; in
// static storage, since the end may come in a signal handler.
eeprom_file_status eeprom_status;

}  // namespace

int vlx_main() {
  const bool own_handlers = install_end_handlers();
  print_message("VLX starting...\n");
  open_dev_mem();
  require(map_host_memory());

  print_message("Opening framebuffers...\n");
  require(open_framebuffers());
  draw_splash(200);

  print_message("Mapping shared memory...\n");
  require(initialise_tom_common_memory());
  require(initialise_vlx_common_memory());

  print_message("Starting second ARM...\n");
  end_second_arm_started();
  start_second_arm();

  print_message("Initialising fast memory map handling...\n");
  initialise_fast_memory_map();

  print_message("Initialising emulator...\n");
  initialise_emulator(&eeprom_status);
  end_eeprom_loaded(&eeprom_status);
  throttle = 1;

  print_message("Initialising frame rate lock...\n");
  frame_lock_time = mmsp2_read_timer();

  draw_splash(240);
  while ((*gpio_c_levels & gpio_c_start) && !end_requested()) {
    device_buttons_polled();
  }

  if (!end_requested()) {
    device_play_begins();
    print_message("Running interactive GP2X loop...\n");
    // L and R end the run also from inside a slice that never ends.
    end_on_buttons(gpio_c_levels);
    do {
      const uint16_t buttons = *gpio_c_levels;
      static_cast<void>(*gpio_d_levels);
      const uint16_t stick = *gpio_m_levels;
      read_handheld_inputs(buttons, stick);
      run_slice();
    } while (!quit_requested && !end_requested());
  }
  const int status = end_run();
  if (own_handlers) remove_end_handlers();
  return status;
}
