/*
 * Runs the emulation one slice at a time: the 68000 first, then the GPU and the sound-driven DSP
 * slices, then a frame end once the 68000's cycle count since the last frame end passes its
 * per-frame share (or, when throttled, once GPU instructions plus blitter cycles pass theirs),
 * then the timers advanced by the slice's cycles. A pause of the RISC cores lasts only until the
 * end of the slice that set it, where run_slice resumes them.
 */
#include "core/scheduler.h"

#include <cstdio>

#include "blitter/blitter.h"
#include "core/console.h"
#include "core/settings.h"
#include "jerry/jerry.h"
#include "m68k/m68k.h"
#include "platform/devices.h"
#include "platform/platform.h"
#include "risc/risc.h"
#include "tom/tom.h"

uint32_t m68k_slice_cycles;
uint32_t stats_frames;
uint32_t stats_gpu_instructions;
uint32_t stats_dsp_instructions;
uint32_t stats_blitter_cycles;
// Timer reading taken when the last frame_rate_lock returned; the next lock measures its wait from
// it.
uint32_t frame_lock_time;
uint32_t risc_paused;
uint32_t saved_gpu_ctrl;
uint32_t saved_dsp_ctrl;

namespace {

constexpr uint32_t go_bit = 1;
constexpr uint32_t dsp_interrupt_1_enable = 1u << 5;
// Tom's interrupts, the vertical blank and the timer, reach the 68000 here.
constexpr uint32_t m68k_tom_level = 2;
constexpr uint32_t m68k_tom_vector = 64;

uint32_t frames_per_second() { return ntsc_mode ? 60 : 50; }

bool running(const JagRISCState& state) { return (state.ctrl & go_bit) != 0; }

void run_dsp_slice() {
  if (!running(dsp_state)) return;
  profiler_switch(profile_dsp);
  JagRISC_Run(&dsp_state, dsp_state.slice);
}

// At a slice of 1 (single stepping) the DSP runs exactly one instruction. Otherwise each poll
// result of 1 runs a slice and raises DSP interrupt 1 if enabled, up to dsp_polls_per_step of
// them; 2 runs a last slice; 0 stops; any other result polls again.
void give_dsp_sound_slices() {
  if (dsp_state.slice == 1) {
    if (running(dsp_state)) {
      profiler_switch(profile_dsp);
      JagRISC_Run(&dsp_state, 1);
    }
    return;
  }
  uint32_t n = 0;
  for (;;) {
    const int r = SoundPoll();
    if (r == 1) {
      ++n;
      run_dsp_slice();
      if (dsp_state.flags & dsp_interrupt_1_enable) JagRISC_Interrupt(&dsp_state, 1);
      if (n == dsp_polls_per_step) return;
    } else if (r == 2) {
      run_dsp_slice();
      return;
    } else if (r == 0) {
      return;
    }
  }
}

struct scaled {
  int value;
  const char* suffix;
};
// Truncates: 2,500,000 prints as 2M, and exactly 1,000,000 as 1000k.
scaled scale(uint32_t value) {
  if (value > 1'000'000) return {static_cast<int>(value / 1'000'000), "M"};
  if (value > 1'000) return {static_cast<int>(value / 1'000), "k"};
  return {static_cast<int>(value), ""};
}

void count_frame_statistics(uint32_t fps) {
  stats_gpu_instructions += gpu_state.executed;
  stats_dsp_instructions += dsp_state.executed;
  stats_blitter_cycles += blitter_frame_cycles;
  // Tested before the increment, so with fps 60 the calls at counts 0 to 59 stay silent and the
  // next reports the totals of all frames since the reset.
  const bool report = stats_frames == fps;
  ++stats_frames;
  if (!report) return;
  profiler_report();
  const scaled gpu = scale(stats_gpu_instructions);
  const scaled dsp = scale(stats_dsp_instructions);
  const scaled blitter = scale(stats_blitter_cycles);
  debug_printf("GPU %d%s DSP %d%s instructions/second blitter %d%s cycles/second\n", gpu.value, gpu.suffix,
               dsp.value, dsp.suffix, blitter.value, blitter.suffix);
  stats_frames = 0;
  stats_gpu_instructions = 0;
  stats_dsp_instructions = 0;
  stats_blitter_cycles = 0;
}

void end_frame(uint32_t fps) {
  count_frame_statistics(fps);
  if (tom_vblank_interrupt()) m68k_request_irq(m68k_tom_level, m68k_tom_vector);
  // Restarts the per-frame 68000 count that run_slice tests for the frame end.
  m68k_clear_total_cycles();
  profiler_switch(profile_object_processor);
  wait_second_arm_idle();
  request_second_arm_render();
  profiler_switch(profile_copy);
  frame_rate_lock();
  profiler_switch(profile_window);
  // The RISC counters are cleared only after the statistics took them, so the throttle test starts
  // each frame from zero.
  gpu_state.executed = 0;
  blitter_frame_cycles = 0;
  dsp_state.executed = 0;
  if (verbose) debug_printf("Frame\n");
  host_event_hook();
}

}  // namespace

void run_slice() {
  const uint32_t fps = frames_per_second();
  profiler_switch(profile_68k);

  const uint32_t before = m68k_total_cycles();
  m68k_run(static_cast<int32_t>(m68k_slice_cycles));
  const uint32_t slice_cycles = m68k_total_cycles() - before;

  if (running(gpu_state)) {
    profiler_switch(profile_gpu);
    JagRISC_Run(&gpu_state, gpu_state.slice);
  }

  give_dsp_sound_slices();

  profiler_switch(profile_other);
  // Both budgets are per second, divided by the frame rate to give a per-frame share.
  const bool frame_over =
      m68k_total_cycles() > m68k_cycles_per_second / fps ||
      (throttle && gpu_state.executed + blitter_frame_cycles > risc_budget_per_second / fps);
  if (frame_over) end_frame(fps);

  // The timers advance by twice the 68000 cycles this slice actually took, which may differ from
  // m68k_slice_cycles.
  if (tom_pit_tick(2 * slice_cycles)) {
    host_event_hook();
    m68k_request_irq(m68k_tom_level, m68k_tom_vector);
  }
  jerry_pit_tick(2 * slice_cycles);
  blitter_busy_tick(static_cast<int32_t>(slice_cycles));
  if (risc_paused) resume_risc();
  slice_end_hook();
}

void setup_timing() {
  gpu_state.slice = default_gpu_slice;
  jerry_set_dsp_slice();
  m68k_slice_cycles = default_m68k_slice;
}

void setup_single_step_timing() {
  m68k_slice_cycles = 1;
  gpu_state.slice = 1;
  dsp_state.slice = 1;
}

void pause_risc() {
  // A second pause would save the cleared go bits over the real ones.
  if (risc_paused) return;
  risc_paused = 1;
  saved_gpu_ctrl = gpu_state.ctrl;
  saved_dsp_ctrl = dsp_state.ctrl;
  m68k_pause_hook();
  gpu_state.ctrl &= ~go_bit;
  dsp_state.ctrl &= ~go_bit;
}

void resume_risc() {
  // Only the go bits are put back, ORed in; other control bits keep whatever was written during
  // the pause.
  gpu_state.ctrl |= saved_gpu_ctrl & go_bit;
  dsp_state.ctrl |= saved_dsp_ctrl & go_bit;
  risc_paused = 0;
}

void toggle_throttle() {
  throttle = throttle ? 0 : 1;
  // setup_timing also replaces any single-step slices with the defaults.
  setup_timing();
  std::printf("Throttle %d\n", static_cast<int>(throttle));
  std::fflush(stdout);
}

void frame_rate_lock() {
  const uint32_t step = timer_counts_per_second / frames_per_second();
  const uint32_t then = frame_lock_time;
  // Elapsed counts in modulo-2^32 arithmetic, so a counter that wraps
  // during the wait still ends it.
  for (;;) {
    const uint32_t now = mmsp2_read_timer();
    frame_lock_time = now;
    // The difference is taken modulo 2^32: then 0xFFFFFF00 and now 0x100 give 0x200 elapsed, so a
    // wrap does not end the wait early or late.
    if (now - then >= step) return;
    device_timer_polled(then + step);
  }
}
