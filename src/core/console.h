// Console printers and the profiler.
#pragma once

#include <array>
#include <cstdint>

// Writes a fixed text to standard output and flushes it.
void print_message(const char* text);

// Debug printers: they take printf-style arguments and print nothing.
void debug_printf(const char* format, ...);
void dump_printf(const char* format, ...);
void debug_snprintf(void* record, const void* value, const char* label_format, ...);

enum profile_category : uint32_t {
  profile_68k = 0,
  profile_gpu = 1,
  profile_blitter_generic = 2,
  profile_blitter_specialised = 3,
  profile_object_processor = 4,
  profile_dsp = 5,
  profile_copy = 6,
  profile_str = 7,
  profile_swap = 8,
  profile_fsync = 9,
  profile_fsleep = 10,
  profile_window = 11,
  profile_other = 12,
};
inline constexpr uint32_t profile_category_count = 13;
inline constexpr uint32_t profile_stack_size = 20;

extern const std::array<const char*, profile_category_count> profile_category_names;
extern std::array<uint64_t, profile_category_count> profile_time;
extern std::array<uint32_t, profile_stack_size> profile_stack;
extern uint32_t profile_depth;
extern uint32_t profile_current;
extern uint64_t profile_total;
extern int64_t profile_longest;
extern uint32_t profile_longest_category;
extern uint64_t profile_last_time;
extern double profile_frame_rate;

void profiler_init();
void profiler_switch(uint32_t category);
void profiler_push(uint32_t category);
void profiler_pop();
void profiler_report();

// The profiler's tick source, replaceable by tests; ticks at the device
// clock's rate (platform/devices.h).
extern uint64_t (*profile_clock)();
// Formats the report into the buffer (what profiler_report passes on).
void profiler_format_report(char* buffer, std::size_t size);
