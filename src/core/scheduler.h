// The frame scheduler, the frame-rate lock and the host hooks it calls.
#pragma once

#include <cstdint>

inline constexpr uint32_t m68k_cycles_per_second = 6'648'000;
inline constexpr uint32_t risc_budget_per_second = 10'000'000;
inline constexpr uint32_t default_m68k_slice = 5000;
inline constexpr uint32_t default_gpu_slice = 10000;
inline constexpr uint32_t dsp_polls_per_step = 10000;

extern uint32_t m68k_slice_cycles;
extern uint32_t stats_frames;
extern uint32_t stats_gpu_instructions;
extern uint32_t stats_dsp_instructions;
extern uint32_t stats_blitter_cycles;
extern uint32_t frame_lock_time;
extern uint32_t risc_paused;
extern uint32_t saved_gpu_ctrl;
extern uint32_t saved_dsp_ctrl;

// One scheduler step: a 68000 slice, a GPU slice, the DSP's sound slices,
// the frame end when due, then the timers.
void run_slice();
void setup_timing();
void setup_single_step_timing();
void pause_risc();
void resume_risc();
void toggle_throttle();
// Waits until the timer counter has moved on a frame (timer_counts_per_second
// / frames per second) since the last lock ended.
void frame_rate_lock();

// Host hooks; empty on this host.
void host_event_hook();
void slice_end_hook();
// 1: run a DSP slice, raise its interrupt 1, ask again; 2: run one slice
// and stop; 0: stop; anything else: ask again.
int SoundPoll();
void SoundReadSamples(int16_t* left, int16_t* right);
extern const char* status_text;
void clear_status_text();
