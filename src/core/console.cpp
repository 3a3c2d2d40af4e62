/*
 * A console printer, no-op debug printers and a profiler that bills host clock ticks to
 * categories. Each profiler_switch charges the ticks since the previous switch to the category
 * then current, so profiler_init must run first to set the starting tick, and push and pop nest
 * categories on a 20-entry stack.
 */
#include "core/console.h"

#include <cstdio>
#include <cstdlib>

#include "platform/devices.h"

void print_message(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void debug_printf(const char*, ...) {}
void dump_printf(const char*, ...) {}
void debug_snprintf(void*, const void*, const char*, ...) {}

// Indexed by profile_category, so the order must match the enum's values.
const std::array<const char*, profile_category_count> profile_category_names = {
    "68K", "GPU", "BLTG", "BLTS", "OLP", "DSP", "COPY", "STR", "SWAP", "FSYNC", "FSLEEP", "WIN", "OTH"};

std::array<uint64_t, profile_category_count> profile_time;
std::array<uint32_t, profile_stack_size> profile_stack;
uint32_t profile_depth;
uint32_t profile_current;
uint64_t profile_total;
int64_t profile_longest;
uint32_t profile_longest_category;
uint64_t profile_last_time;
double profile_frame_rate;

uint64_t (*profile_clock)() = device_clock_ticks;

void profiler_init() {
  profile_last_time = profile_clock();
  profile_current = profile_other;
}

void profiler_switch(uint32_t category) {
  const uint64_t now = profile_clock();
  // Unsigned subtraction, so a counter wrap between calls still yields the true interval.
  const uint64_t d = now - profile_last_time;
  profile_time[profile_current] += d;
  profile_total += d;
  if (static_cast<int64_t>(d) > profile_longest) {
    profile_longest = static_cast<int64_t>(d);
    profile_longest_category = profile_current;
  }
  profile_last_time = now;
  profile_current = category;
}

void profiler_push(uint32_t category) {
  // Pushing a 21st saved category, or popping with none saved, ends the process.
  if (profile_depth == profile_stack_size) std::exit(-1);
  profile_stack[profile_depth++] = profile_current;
  profiler_switch(category);
}

void profiler_pop() {
  if (profile_depth == 0) std::exit(-1);
  --profile_depth;
  profiler_switch(profile_stack[profile_depth]);
}

void profiler_format_report(char* buffer, std::size_t size) {
  std::size_t used = 0;
  // snprintf returns the length it wanted, so after truncation used clamps to the terminator's
  // byte and later appends can write only an empty string.
  auto append = [&](int written) {
    if (written > 0) used += static_cast<std::size_t>(written);
    if (used >= size) used = size - 1;
  };
  buffer[0] = '\0';
  for (uint32_t i = 0; i < profile_category_count; ++i) {
    const double share = static_cast<double>(profile_time[i]) * 100.0 / static_cast<double>(profile_total);
    append(std::snprintf(buffer + used, size - used, "%s: %2.2g%% ", profile_category_names[i], share));
  }
  // Sixty over the window's length in seconds: a two-second window gives 30 fps, which makes a 5
  // ms longest stretch 15% of a 33.3 ms frame.
  const double vbl_rate = 60.0 / (static_cast<double>(profile_total) / device_clock_ticks_per_second);
  const double ms = static_cast<double>(profile_longest) * 1000.0 / device_clock_ticks_per_second;
  const double share = ms * 100.0 / (1000.0 / vbl_rate);
  append(std::snprintf(buffer + used, size - used, "<%s : %2.2gms (%2.0f%%)> VBLrate %2.4gfps framerate %2.4gfps\n",
                       profile_category_names[profile_longest_category], ms, share, vbl_rate, profile_frame_rate));
}

void profiler_report() {
  char buffer[500];
  profiler_format_report(buffer, sizeof buffer);
  // Formatting must come before the reset; profile_last_time is left running, so the stretch in
  // progress is billed to the next window.
  profile_time.fill(0);
  debug_printf("%s", buffer);
  profile_total = 0;
  profile_longest = 0;
}
