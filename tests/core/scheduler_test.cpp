// The scheduler built alone against recording stand-ins of the units it
// drives.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "blitter/blitter.h"
#include "core/console.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "jerry/jerry.h"
#include "m68k/m68k.h"
#include "risc/risc.h"
#include "tom/tom.h"

namespace {
std::vector<std::string> calls;
void record(const std::string& call) { calls.push_back(call); }

// m68k_run adds cycles_per_run here, and m68k_clear_total_cycles zeroes it; the tests take that
// clear as the sign that a frame ended.
uint32_t cycle_total;
uint32_t cycles_per_run = 5000;
uint32_t gpu_per_run;
uint32_t blitter_per_gpu_run;
int vblank_answer;
int pit_answer;
std::deque<int> sound_answers;
uint32_t timer_now;
// Each mmsp2_read_timer call adds this before returning, so the default moves the clock one
// 60-frame-a-second frame per read.
uint32_t timer_increment = 122'880;
uint64_t timer_reads;
}  // namespace

// These are defined here for the scheduler under test, and the tests set them directly.
uint32_t ntsc_mode = 1;
uint32_t throttle;
uint32_t quit_requested;
uint32_t joypad_state;
uint32_t verbose;
uint32_t blitter_frame_cycles;
JagRISCState gpu_state;
JagRISCState dsp_state;

void m68k_run(int32_t budget) {
  record("m68k_run " + std::to_string(budget));
  cycle_total += cycles_per_run;
}
uint32_t m68k_total_cycles() { return cycle_total; }
void m68k_clear_total_cycles() {
  record("m68k_clear_total_cycles");
  cycle_total = 0;
}
void m68k_request_irq(uint32_t level, uint32_t vector) {
  record("m68k_request_irq " + std::to_string(level) + " " + std::to_string(vector));
}
void m68k_pause_hook() { record("m68k_pause_hook"); }
void JagRISC_Run(JagRISCState* state, uint32_t count) {
  record(std::string(state == &gpu_state ? "gpu" : "dsp") + "_run " + std::to_string(count));
  // Only GPU runs add to executed and to blitter_frame_cycles, which lets the throttle-rule cases
  // control both counts.
  if (state == &gpu_state) {
    state->executed += gpu_per_run;
    blitter_frame_cycles += blitter_per_gpu_run;
  }
}
void JagRISC_Interrupt(JagRISCState* state, int32_t source) {
  record(std::string(state == &gpu_state ? "gpu" : "dsp") + "_interrupt " + std::to_string(source));
}
void blitter_busy_tick(int32_t cycles) { record("blitter_busy_tick " + std::to_string(cycles)); }
int tom_vblank_interrupt() {
  record("tom_vblank_interrupt");
  return vblank_answer;
}
int tom_pit_tick(uint32_t n) {
  record("tom_pit_tick " + std::to_string(n));
  return pit_answer;
}
void jerry_pit_tick(uint32_t n) { record("jerry_pit_tick " + std::to_string(n)); }
void jerry_set_dsp_slice() {
  record("jerry_set_dsp_slice");
  dsp_state.slice = 4096;
}
void wait_second_arm_idle() { record("wait_second_arm_idle"); }
void request_second_arm_render() { record("request_second_arm_render"); }
uint32_t mmsp2_read_timer() {
  if (++timer_reads > 100'000'000) {
    ADD_FAILURE() << "frame-rate lock does not end";
    throw std::runtime_error("hang");
  }
  return timer_now += timer_increment;
}
void device_timer_polled(uint32_t) {}
// The name is looked up by category index, so expected strings such as "profile OTH" depend on the
// order of the array below.
void profiler_switch(uint32_t category) { record("profile " + std::string(profile_category_names[category])); }
void profiler_report() { record("profiler_report"); }
const std::array<const char*, profile_category_count> profile_category_names = {
    "68K", "GPU", "BLTG", "BLTS", "OLP", "DSP", "COPY", "STR", "SWAP", "FSYNC", "FSLEEP", "WIN", "OTH"};
void debug_printf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  record(std::string("debug ") + text);
}
void host_event_hook() { record("host_event_hook"); }
void slice_end_hook() { record("slice_end_hook"); }
// Answers are handed out in order, then 0 once the queue is empty.
int SoundPoll() {
  if (sound_answers.empty()) return 0;
  const int r = sound_answers.front();
  sound_answers.pop_front();
  return r;
}

namespace {

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    ntsc_mode = 1;
    throttle = 1;
    verbose = 0;
    cycle_total = 0;
    cycles_per_run = 5000;
    gpu_per_run = 0;
    blitter_per_gpu_run = 0;
    vblank_answer = 0;
    pit_answer = 0;
    sound_answers.clear();
    timer_now = 0;
    timer_increment = 122'880;  // a frame per read
    timer_reads = 0;
    frame_lock_time = 0;
    blitter_frame_cycles = 0;
    gpu_state = {};
    dsp_state = {};
    stats_frames = stats_gpu_instructions = stats_dsp_instructions = stats_blitter_cycles = 0;
    risc_paused = 0;
    setup_timing();
    // Clearing again drops setup_timing's own jerry_set_dsp_slice call from what each test sees.
    calls.clear();
  }
  static int count(const std::string& call) {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
  // Steps until the first frame end (the step that ends it included).
  static int steps_to_frame_end(int limit = 1000) {
    // Returns the number of the step that ended the frame, counting from 1, or -1 if no frame ends
    // within limit.
    for (int step = 1; step <= limit; ++step) {
      calls.clear();
      run_slice();
      if (count("m68k_clear_total_cycles")) return step;
    }
    return -1;
  }
};

TEST_F(SchedulerTest, SetupTiming) {
  gpu_state.slice = dsp_state.slice = 0;
  m68k_slice_cycles = 0;
  setup_timing();
  EXPECT_EQ(gpu_state.slice, 10000u);
  EXPECT_EQ(dsp_state.slice, 4096u);
  EXPECT_EQ(m68k_slice_cycles, 5000u);
  EXPECT_EQ(calls, std::vector<std::string>{"jerry_set_dsp_slice"});
  setup_single_step_timing();
  EXPECT_EQ(gpu_state.slice, 1u);
  EXPECT_EQ(dsp_state.slice, 1u);
  EXPECT_EQ(m68k_slice_cycles, 1u);
}

TEST_F(SchedulerTest, FramesEndByTheCycleRule) {
  struct cycle_case {
    uint32_t ntsc;
    uint32_t throttle_on;
    uint32_t cycles_per_step;
    int steps;
  };
  // NTSC at 5,000 a step: 22 steps make 110,000, which is not over 110,800, so the 23rd step
  // (115,000) ends the frame. At 50 frames a second, 26 steps make 130,000 and 27 make 135,000,
  // which is over 132,960. One step of exactly 110,800 is not over the limit, so it takes 2 steps;
  // 110,801 takes 1.
  const cycle_case cases[] = {
      {1, 1, 5000, 23},  // 115,000 > 110,800; 110,000 is not
      {1, 0, 5000, 23},  {0, 1, 5000, 27},  // 135,000 > 132,960
      {1, 1, 5004, 23},  {1, 1, 110'800, 2}, {1, 1, 110'801, 1},
  };
  for (const cycle_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ntsc << " " << c.throttle_on << " " << c.cycles_per_step);
    ntsc_mode = c.ntsc;
    throttle = c.throttle_on;
    cycles_per_run = c.cycles_per_step;
    cycle_total = 0;
    EXPECT_EQ(steps_to_frame_end(), c.steps);
    // The overrun past the limit is not carried over, so the second frame takes the same number of
    // steps.
    EXPECT_EQ(cycle_total, 0u);  // the overrun is dropped
    EXPECT_EQ(steps_to_frame_end(), c.steps);
  }
}

TEST_F(SchedulerTest, FramesEndByTheThrottleRule) {
  struct throttle_case {
    uint32_t throttle_on;
    uint32_t gpu;
    uint32_t blitter;
    int steps;
  };
  // With throttle on, a frame also ends when GPU instructions plus blitter cycles go over 166,666:
  // 16 steps of 10,000 make 160,000 and 17 make 170,000. An even split of 5,000 and 5,000 behaves
  // the same. With throttle off, only the 68000 rule applies, which takes 23 steps.
  const throttle_case cases[] = {
      {1, 10000, 0, 17},  // 170,000 > 166,666
      {0, 10000, 0, 23},  // only the 68000 rule
      {1, 5000, 5000, 17},
      {1, 0, 166'666, 2},
      {1, 0, 166'667, 1},
      {0, 0, 166'667, 23},
  };
  for (const throttle_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.throttle_on << " " << c.gpu << " " << c.blitter);
    throttle = c.throttle_on;
    gpu_state.ctrl = 1;
    gpu_per_run = c.gpu;
    blitter_per_gpu_run = c.blitter;
    cycle_total = 0;
    EXPECT_EQ(steps_to_frame_end(), c.steps);
    EXPECT_EQ(gpu_state.executed, 0u);
    EXPECT_EQ(blitter_frame_cycles, 0u);
  }
}

TEST_F(SchedulerTest, StepWithoutFrameEnd) {
  run_slice();
  // With no frame end and the GPU stopped, both PIT ticks get twice the 68000's 5,000 cycles, and
  // the blitter gets the 5,000 itself.
  const std::vector<std::string> expected = {
      "profile 68K",         "m68k_run 5000",          "profile OTH",     "tom_pit_tick 10000",
      "jerry_pit_tick 10000", "blitter_busy_tick 5000", "slice_end_hook",
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(SchedulerTest, FrameEndOrder) {
  gpu_state.ctrl = 1;
  dsp_state.ctrl = 1;  // GO, but the host asks for no samples
  gpu_state.executed = 7;
  cycles_per_run = 120'000;
  vblank_answer = 1;
  pit_answer = 1;
  verbose = 1;
  run_slice();
  // The latched vblank posts IRQ level 2 with vector 64 before the cycle count is cleared. The
  // object processor phase waits for the second ARM before requesting its render. PIT ticks are 2
  // × 120,000, and pit_answer 1 posts a second level-2 request. The DSP never runs, because the
  // empty sound queue answers 0.
  const std::vector<std::string> expected = {
      "profile 68K",
      "m68k_run 5000",
      "profile GPU",
      "gpu_run 10000",
      "profile OTH",
      "tom_vblank_interrupt",
      "m68k_request_irq 2 64",
      "m68k_clear_total_cycles",
      "profile OLP",
      "wait_second_arm_idle",
      "request_second_arm_render",
      "profile COPY",
      "profile WIN",
      "debug Frame\n",
      "host_event_hook",
      "tom_pit_tick 240000",
      "host_event_hook",
      "m68k_request_irq 2 64",
      "jerry_pit_tick 240000",
      "blitter_busy_tick 120000",
      "slice_end_hook",
  };
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(timer_reads, 1u);  // the frame-rate lock ran between COPY and WIN
  // The GPU's executed count moves into the statistics and is zeroed for the next frame.
  EXPECT_EQ(stats_gpu_instructions, 7u);
  EXPECT_EQ(stats_frames, 1u);
  EXPECT_EQ(gpu_state.executed, 0u);
}

TEST_F(SchedulerTest, NoVblankPostWhenTomDoesNotLatchIt) {
  cycles_per_run = 120'000;
  run_slice();
  EXPECT_EQ(count("tom_vblank_interrupt"), 1);
  EXPECT_EQ(count("m68k_request_irq 2 64"), 0);
}

TEST_F(SchedulerTest, StatisticsReportEveryFpsPlusOneFrames) {
  cycles_per_run = 120'000;  // every step ends a frame
  gpu_state.ctrl = 1;
  // Over 61 frames the GPU makes 1,220,000, shown as 1M. The DSP makes 61 × 100 = 6,100, shown as
  // 6k. The blitter makes 610.
  gpu_per_run = 20'000;       // 61 x 20,000 = 1,220,000
  blitter_per_gpu_run = 10;   // 610
  for (int frame = 1; frame <= 61; ++frame) {
    calls.clear();
    dsp_state.executed = 100;  // 6,100
    run_slice();
    EXPECT_EQ(count("profiler_report"), frame == 61 ? 1 : 0) << frame;
  }
  EXPECT_EQ(count("debug GPU 1M DSP 6k instructions/second blitter 610 cycles/second\n"), 1);
  EXPECT_EQ(stats_frames, 0u);
  EXPECT_EQ(stats_gpu_instructions, 0u);
  EXPECT_EQ(stats_dsp_instructions, 0u);
  EXPECT_EQ(stats_blitter_cycles, 0u);
}

TEST_F(SchedulerTest, StatisticsScaling) {
  struct scale_case {
    uint32_t value;
    const char* text;
  };
  // Values up to 1,000 print as they are; above 1,000 they are divided by 1,000 and truncated
  // ("1001" gives 1k, 999,999 gives 999k); only above 1,000,000 are they divided by a million
  // (1,000,000 still gives 1000k).
  const scale_case cases[] = {
      {0, "0"}, {1000, "1000"}, {1001, "1k"}, {999'999, "999k"}, {1'000'000, "1000k"}, {1'000'001, "1M"},
      {4'000'000'000u, "4000M"},
  };
  cycles_per_run = 120'000;
  for (const scale_case& c : cases) {
    calls.clear();
    // Setting 60 makes the next frame the 61st, the one that reports.
    stats_frames = 60;
    stats_gpu_instructions = stats_dsp_instructions = stats_blitter_cycles = c.value;
    run_slice();
    const std::string t = c.text;
    EXPECT_EQ(count("debug GPU " + t + " DSP " + t + " instructions/second blitter " + t + " cycles/second\n"), 1)
        << c.value;
  }
}

TEST_F(SchedulerTest, DspSoundSlices) {
  struct dsp_case {
    const char* name;
    std::deque<int> answers;
    uint32_t ctrl;
    uint32_t flags;
    int runs;
    int interrupts;
  };
  // Answer 1 runs a slice when ctrl's GO bit is set, and posts interrupt 1 when flags has 0x20,
  // even with the DSP stopped. Answer 2 runs a last slice with no interrupt and ends the loop.
  // Answer 0 or an empty queue ends it. Any other value, such as 5 or -1, loops on without
  // running.
  const dsp_case cases[] = {
      {"no samples", {0}, 1, 0x20, 0, 0},
      {"one slice, then stop", {1, 0}, 1, 0x20, 1, 1},
      {"interrupt disabled", {1, 1, 0}, 1, 0, 2, 0},
      {"not running", {1, 1, 0}, 0, 0x20, 0, 2},
      {"last slice", {7, -1, 2, 1}, 1, 0x20, 1, 0},
      {"last slice, not running", {2}, 0, 0x20, 0, 0},
      {"others are not counted", {1, 5, 1, 9, 0}, 1, 0x20, 2, 2},
  };
  for (const dsp_case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    sound_answers = c.answers;
    dsp_state.ctrl = c.ctrl;
    dsp_state.flags = c.flags;
    run_slice();
    EXPECT_EQ(count("dsp_run 4096"), c.runs);
    EXPECT_EQ(count("profile DSP"), c.runs);
    EXPECT_EQ(count("dsp_interrupt 1"), c.interrupts);
    // Only the last-slice case leaves an answer unread, the 1 after its 2.
    EXPECT_TRUE(sound_answers.empty() || c.answers.back() == 1);
  }
}

TEST_F(SchedulerTest, DspLoopStopsAfterTenThousandSlices) {
  sound_answers.assign(10'005, 1);
  dsp_state.ctrl = 1;
  dsp_state.flags = 0x20;
  run_slice();
  // The loop stops at 10,000 slices even though more answers of 1 are waiting, leaving 5 unread.
  EXPECT_EQ(count("dsp_run 4096"), 10'000);
  EXPECT_EQ(count("dsp_interrupt 1"), 10'000);
  EXPECT_EQ(sound_answers.size(), 5u);
}

TEST_F(SchedulerTest, SingleStepDspRunsOneInstructionWithoutPolling) {
  setup_single_step_timing();
  sound_answers = {1, 1};
  dsp_state.ctrl = 1;
  run_slice();
  // In single-step timing the DSP runs one instruction and SoundPoll is never asked, so both
  // answers remain.
  EXPECT_EQ(count("dsp_run 1"), 1);
  EXPECT_EQ(count("m68k_run 1"), 1);
  EXPECT_EQ(sound_answers.size(), 2u);
}

// The timer counts 7,372,800 a second: a frame is 122,880 counts at 60
// frames a second, 147,456 at 50.
TEST_F(SchedulerTest, FrameRateLockStep) {
  struct lock_case {
    uint32_t ntsc;
    uint32_t start;
    uint32_t increment;
    uint64_t reads;
    uint32_t end;
  };
  // Each case reads until the timer is a frame past the start, and the lock then takes the value
  // actually read. With 1-count steps that is 122,880 reads to 122,980. At 50 frames a second,
  // steps of 122,880 need 2 reads to reach 147,456, ending at 100 + 245,760. A 1,000,000 jump
  // stops after one read at 1,000,100.
  const lock_case cases[] = {
      {1, 100, 1, 122'880, 122'980},     {0, 100, 1, 147'456, 147'556},   {1, 100, 122'880, 1, 122'980},
      {0, 100, 122'880, 2, 245'860},     {1, 100, 50'000, 3, 150'100},    {1, 100, 1'000'000, 1, 1'000'100},
      {1, 100, 16, 7'680, 122'980},
  };
  for (const lock_case& c : cases) {
    ntsc_mode = c.ntsc;
    frame_lock_time = c.start;
    timer_now = c.start;
    timer_increment = c.increment;
    timer_reads = 0;
    frame_rate_lock();
    EXPECT_EQ(timer_reads, c.reads);
    EXPECT_EQ(frame_lock_time, c.end);
  }
}

// Frame ends are one frame of counts apart (or the first count past it,
// for a counter that moves in bigger steps), also while the counter wraps
// past zero, and however far the counter jumps.
TEST_F(SchedulerTest, FrameEndsAreAFrameApartAcrossTheWrap) {
  // 140,000 cycles go over both the 110,800 and the 132,960 limit, so every step ends a frame.
  cycles_per_run = 140'000;  // every step ends a frame, also at 50 a second
  for (const uint32_t ntsc : {1u, 0u}) {
    const uint32_t frame = ntsc ? 122'880u : 147'456u;
    for (const uint32_t start : {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu - frame, 0xFFFFFFFFu - 3 * frame + 5}) {
      for (const uint32_t increment : {1u, 7u, 4096u, frame, frame + 1, 3 * frame}) {
        SCOPED_TRACE(testing::Message() << ntsc << " " << std::hex << start << " " << increment);
        ntsc_mode = ntsc;
        frame_lock_time = start;
        timer_now = start;
        timer_increment = increment;
        // The spacing is the smallest multiple of increment that reaches a frame: with 7 counts at
        // NTSC it is 17,555 × 7 = 122,885; with 4,096 it is exactly 122,880.
        const uint32_t spacing = (frame + increment - 1) / increment * increment;
        bool wrapped = false;
        for (int n = 0; n < 6; ++n) {
          const uint32_t before = frame_lock_time;
          run_slice();
          // Unsigned subtraction keeps the spacing correct when frame_lock_time wraps past zero.
          ASSERT_EQ(frame_lock_time - before, spacing);
          wrapped = wrapped || frame_lock_time < before;
        }
        EXPECT_TRUE(wrapped);
        calls.clear();
      }
    }
  }
}

TEST_F(SchedulerTest, PauseAndResume) {
  gpu_state.ctrl = 0x41;
  dsp_state.ctrl = 0x01;
  // Pausing clears bit 0 of each ctrl (0x41 becomes 0x40), sets risc_paused and calls the pause
  // hook once.
  pause_risc();
  EXPECT_EQ(gpu_state.ctrl, 0x40u);
  EXPECT_EQ(dsp_state.ctrl, 0u);
  EXPECT_EQ(risc_paused, 1u);
  EXPECT_EQ(count("m68k_pause_hook"), 1);
  pause_risc();  // already paused: nothing
  EXPECT_EQ(count("m68k_pause_hook"), 1);
  // This slice puts both ctrl values back and clears risc_paused, yet the GPU does not run in it.
  run_slice();
  EXPECT_EQ(count("gpu_run 10000"), 0);
  EXPECT_EQ(gpu_state.ctrl, 0x41u);
  EXPECT_EQ(dsp_state.ctrl, 0x01u);
  EXPECT_EQ(risc_paused, 0u);
}

TEST_F(SchedulerTest, ToggleThrottle) {
  testing::internal::CaptureStdout();
  // SetUp leaves throttle at 1, so the two toggles print 0 then 1, and each toggle sets the DSP
  // slice again.
  toggle_throttle();
  toggle_throttle();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Throttle 0\nThrottle 1\n");
  EXPECT_EQ(throttle, 1u);
  EXPECT_EQ(count("jerry_set_dsp_slice"), 2);
}

}  // namespace
