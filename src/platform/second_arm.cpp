// Loading, starting and stopping the second core.
#include <unistd.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/second_arm_image.h"

namespace {

// Holding reset and releasing it both use this one bank, so the core restarts at the bank it was
// held in.
constexpr uint32_t second_arm_bank = shared_memory::second_core_bank;

}  // namespace

// Read-modify-write sets only bit 0 and keeps the other clock-enable bits.
void arm940_clock_on() { *sysclkenreg = static_cast<uint16_t>(*sysclkenreg | 1); }
void arm940_clock_off() { *sysclkenreg = static_cast<uint16_t>(*sysclkenreg & 0xFFFE); }
// Bit 7 holds the core in reset and the low seven bits carry the bank. Bank 3, for example, writes
// 0x83 here; arm940_run then writes 0x03, which clears bit 7 and starts the core.
void arm940_hold_reset(uint32_t bank) { *dualctrl940 = static_cast<uint16_t>(0x80 | (bank & 0x7F)); }
void arm940_run(uint32_t bank) { *dualctrl940 = static_cast<uint16_t>(bank & 0x7F); }

// Each byte is stored through a volatile pointer, so every write reaches the mapped memory.
int load_second_arm_code_from_array() {
  const uint32_t length = second_arm_code_array.length;
  volatile uint8_t* code = second_arm_code_space;
  for (uint32_t i = 0; i < length; ++i) code[i] = second_arm_code_array.bytes[i];
  std::printf("%s: transferred (%d) bytes\n", "load_second_arm_code_from_array", static_cast<int>(length));
  std::fflush(stdout);
  return 0;
}

// Order matters: the core is held in reset before its code is overwritten, and it is clocked and
// released only once the code is in place.
int start_second_arm() {
  std::printf("Striking from a secret base in hyperspace...\n");
  std::fflush(stdout);
  arm940_hold_reset(second_arm_bank);
  load_second_arm_code_from_array();
  arm940_clock_on();
  arm940_run(second_arm_bank);
  return 0;
}

// Reset comes first, so the core is stopped before its clock is gated.
void turn_off_second_arm() {
  arm940_hold_reset(second_arm_bank);
  arm940_clock_off();
}

// Reads at most code_space_size bytes. A short or empty file still returns 0; only the printed
// count shows how much was read.
int load_second_arm_code(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    std::printf("load_second_arm_code: failed to open second arm code file (%s)\n", path);
    std::fflush(stdout);
    return -1;
  }
  const std::size_t count = std::fread(second_arm_code_space, 1, shared_memory::code_space_size, file);
  std::printf("load_second_arm_code: read (%d) bytes from second arm code file (%s)\n", static_cast<int>(count), path);
  std::fflush(stdout);
  std::fclose(file);
  return 0;
}

// Prints the first 20 words (80 bytes). Each word is copied into a local first instead of being
// dereferenced in place.
void dump_code_space() {
  print_as_pointers("code space dump from (%p)\n", reinterpret_cast<uintptr_t>(second_arm_code_space));
  for (uint32_t i = 0; i < 20; ++i) {
    uint32_t word;
    __builtin_memcpy(&word, second_arm_code_space + 4 * i, sizeof word);
    // The C library pads the digits after "0x" with zeros here.
    print_as_pointers("(%08p): (%08p)\n", reinterpret_cast<uintptr_t>(second_arm_code_space + 4 * i), word);
  }
}

// Toggles bit 4 ten times, one second apart. Because the count is even, the LED ends in its
// starting state after about ten seconds.
void blink_led() {
  for (int i = 0; i < 10; ++i) {
    sleep(1);
    *gpio_h_output = static_cast<uint16_t>(*gpio_h_output ^ 0x10);
  }
}

void led_off() { *gpio_h_output = static_cast<uint16_t>(*gpio_h_output & 0xFFEF); }

// Copies 4096 consecutive words, starting at byte 0x1054, one after another into the single word
// at byte 0x1050. Volatile keeps every one of those stores.
void sweep_tom_struct_space() {
  volatile uint32_t* words = reinterpret_cast<volatile uint32_t*>(tom_struct_space);
  for (uint32_t i = 0; i < 4096; ++i) words[0x1050 / 4] = words[0x1054 / 4 + i];
}
