// Helpers of the platform tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "core/memory.h"
#include "platform/platform.h"
#include "test_patience.h"
#include "tom/tom.h"

// Forgets what earlier tests mapped, as a fresh process would have it.
inline void forget_platform_state() {
  dev_mem_fd = -1;
  mmsp2_registers = nullptr;
  second_arm_code_space = nullptr;
  tom_struct_space = nullptr;
  for (volatile uint16_t** p : {&sysclkenreg, &syscsetreg, &a940tmodereg, &gpio_h_output, &gpio_c_levels,
                                &gpio_d_levels, &gpio_m_levels, &mmsp2_mlc_stl_cntl, &mmsp2_mlc_stl_hw,
                                &mmsp2_mlc_stl_oadr, &mmsp2_mlc_stl_eadr, &dualint920, &dualint940, &dualpend920,
                                &dualpend940, &dualctrl940}) {
    *p = nullptr;
  }
  timer_count = nullptr;
  fb0 = fb1 = nullptr;
  tom = nullptr;
}

// Maps everything the handshake needs, without starting the second core;
// the console output of the steps is dropped.
inline void map_shared_memory() {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  open_dev_mem();
  map_host_memory();
  open_framebuffers();
  initialise_tom_common_memory();
  initialise_vlx_common_memory();
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
}

// MAP_FAILED as the pointer format prints it on this platform.
inline std::string map_failed_text() {
  char text[32];
  std::snprintf(text, sizeof text, "%p", MAP_FAILED);
  return text;
}

// Replaces the host addresses that mappings report ("got (0x...)") by ADDR;
// the failure value stays.
inline std::string mask_addresses(std::string text) {
  const std::string mark = "got (";
  const std::string failed = map_failed_text();
  for (std::size_t at = text.find(mark + "0x"); at != std::string::npos; at = text.find(mark + "0x", at + 1)) {
    const std::size_t first = at + mark.size();
    const std::size_t end = text.find(')', first);
    if (end == std::string::npos) break;
    if (text.compare(first, end - first, failed) != 0) text.replace(at, end - at, "got (ADDR");
  }
  return text;
}

// The text with every `from` replaced by `to`.
inline std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A file in the tests' output folder (kept after the run).
inline std::string test_output_path(const std::string& name) {
  const std::filesystem::path folder(VLX_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

// A word another thread writes, read with acquire order.
inline uint32_t load_atomic(uint32_t& word) { return std::atomic_ref<uint32_t>(word).load(std::memory_order_acquire); }

// Waits for a condition that another thread makes true; fails after
// test_patience instead of hanging.
template <typename Condition>
bool eventually(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + test_patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}
