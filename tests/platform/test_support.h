// Helpers of the platform tests.
#pragma once

#include <filesystem>
#include <regex>
#include <string>

#include "platform/platform.h"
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

// Replaces the host addresses that mappings report ("got (0x...)") by ADDR;
// the failure value stays.
inline std::string mask_addresses(const std::string& text) {
  static const std::regex address("got \\(0x(?!f{16}\\))[0-9a-f]+\\)");
  return std::regex_replace(text, address, "got (ADDR)");
}

// A file in the tests' output folder (kept after the run).
inline std::string test_output_path(const std::string& name) {
  const std::filesystem::path folder(VLX_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}
