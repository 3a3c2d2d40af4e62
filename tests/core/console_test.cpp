/*
 * Unit tests for the profiler and print_message. The fixture swaps profile_clock for a clock the
 * test moves by hand, so every charged interval is an exact number. It also zeroes the profiler's
 * shared globals before profiler_init, because they outlive each test. The death tests expect
 * status 255 from pushing past profile_stack_size and from popping an empty stack.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/console.h"

namespace {

uint64_t fake_now;
uint64_t fake_clock() { return fake_now; }

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before profiler_init, so any reading it takes comes from fake_now.
    profile_clock = fake_clock;
    fake_now = 1000;
    profile_time.fill(0);
    profile_depth = 0;
    profile_total = 0;
    profile_longest = 0;
    profile_longest_category = 0;
    profiler_init();
  }
};

// 50 ticks go to the starting category, 200 to the 68k and 30 to the pushed blitter category. The
// pop returns to the 68k, and 200 of the 280 total stays the longest interval.
TEST_F(ProfilerTest, ChargesIntervalsToTheCurrentCategory) {
  EXPECT_EQ(profile_current, static_cast<uint32_t>(profile_other));
  fake_now += 50;
  profiler_switch(profile_68k);
  fake_now += 200;
  profiler_push(profile_blitter_specialised);
  fake_now += 30;
  profiler_pop();
  EXPECT_EQ(profile_current, static_cast<uint32_t>(profile_68k));
  EXPECT_EQ(profile_time[profile_other], 50u);
  EXPECT_EQ(profile_time[profile_68k], 200u);
  EXPECT_EQ(profile_time[profile_blitter_specialised], 30u);
  EXPECT_EQ(profile_total, 280u);
  EXPECT_EQ(profile_longest, 200);
  EXPECT_EQ(profile_longest_category, static_cast<uint32_t>(profile_68k));
}

TEST_F(ProfilerTest, ReportClearsThePeriodButKeepsLongestCategory) {
  fake_now += 2'400'000'000 / 60;
  profiler_switch(profile_gpu);
  char buffer[500];
  profiler_format_report(buffer, sizeof buffer);
  EXPECT_NE(std::strstr(buffer, "OTH: 1e+02% "), nullptr) << buffer;
  EXPECT_NE(std::strstr(buffer, "<OTH : 17ms (6000%)> VBLrate 3600fps framerate  0fps\n"), nullptr) << buffer;
  profiler_report();
  for (uint64_t t : profile_time) EXPECT_EQ(t, 0u);
  EXPECT_EQ(profile_total, 0u);
  EXPECT_EQ(profile_longest, 0);
  EXPECT_EQ(profile_longest_category, static_cast<uint32_t>(profile_other));
}

using ProfilerDeathTest = ProfilerTest;

TEST_F(ProfilerDeathTest, StackLimits) {
  for (uint32_t i = 0; i < profile_stack_size; ++i) profiler_push(profile_gpu);
  EXPECT_EQ(profile_depth, profile_stack_size);
  EXPECT_EXIT(profiler_push(profile_gpu), ::testing::ExitedWithCode(255), "");
  // Reset by hand so the pop meets an empty stack.
  profile_depth = 0;
  EXPECT_EXIT(profiler_pop(), ::testing::ExitedWithCode(255), "");
}

TEST(PrintMessage, WritesExactlyTheText) {
  testing::internal::CaptureStdout();
  print_message("Jerry reg read");
  print_message("RISC reg write JagRISC_regwrite\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Jerry reg readRISC reg write JagRISC_regwrite\n");
}

}  // namespace
