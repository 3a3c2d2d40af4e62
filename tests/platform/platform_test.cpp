/*
 * Tests the platform layer against a simulated handheld: memory and register mappings, both
 * framebuffers, the title picture, starting and stopping the second core, the second core's code
 * image, the sound hooks, the wrapping timer counter and the processor check. PlatformTest powers
 * the handheld on before each test and stops it after. A test that needs a fault or an odd
 * framebuffer calls power_on again with its own settings. Most tests call open_dev_mem and
 * map_host_memory before anything that touches registers. They capture stdout and compare the
 * platform's printed reports, with mapped addresses masked because they differ from run to run.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simulated/handheld.h"
#include "platform/platform.h"
#include "platform/second_arm_image.h"
#include "platform/test_support.h"
#include "tom/renderer/cry_tables.h"
#include "tom/renderer/messages.h"

namespace {

using handheld::device_fault;

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { power_on({}); }
  void TearDown() override { handheld::stop(); }
  // Every power-on is forced synchronous. forget_platform_state runs after start, so a test that
  // powers on again sees null pointers, not the previous mapping;
  // MissingDevMemFailsAtTheFirstMapping relies on this.
  void power_on(handheld::settings s) {
    s.synchronous = true;
    handheld::start(s);
    forget_platform_state();
  }
};

TEST_F(PlatformTest, MapsTheCodeSpaceAndTheRegisterWindow) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(open_dev_mem(), 0);
  EXPECT_EQ(map_host_memory(), 0);
  // mask_addresses turns each printed mmap address into "(ADDR)", since mmap results change from
  // run to run.
  EXPECT_EQ(mask_addresses(testing::internal::GetCapturedStdout()),
            "mmap second_arm_code_space: got (ADDR)\n"
            "mmap mmsp2_registers: got (ADDR)\n");
  // Each named register sits at a fixed byte offset from the start of the register window, so one
  // mapping serves them all.
  const uintptr_t m = reinterpret_cast<uintptr_t>(mmsp2_registers);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(timer_count), m + 0xA00);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gpio_c_levels), m + 0x1184);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(dualctrl940), m + 0x3B48);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(mmsp2_mlc_stl_eadr), m + 0x2912);
  // The mappings reach the handheld's memory and registers.
  EXPECT_EQ(*gpio_c_levels, 0xFFFF);
  EXPECT_EQ(*dualctrl940, handheld::power_on_dualctrl940);
  // A byte written at offset 0x1234 of the code space lands at physical 0x2001234, so the code
  // space begins at physical 0x2000000.
  second_arm_code_space[0x1234] = 0x5A;
  EXPECT_EQ(*handheld::physical(0x2001234, 1), 0x5A);
  handheld::advance_timer(37);
  EXPECT_EQ(mmsp2_read_timer(), 37u);
}

TEST_F(PlatformTest, MissingDevMemFailsAtTheFirstMapping) {
  power_on({.fault = device_fault::dev_mem_missing});
  testing::internal::CaptureStdout();
  EXPECT_EQ(open_dev_mem(), 0);
  // The code space is mapped first, so that mapping is the one that fails. It prints "mmap
  // failed!" and returns -1, leaving the register pointers null.
  EXPECT_EQ(map_host_memory(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "mmap second_arm_code_space: got (" + map_failed_text() + ")\n"
            "mmap failed!\n");
  EXPECT_EQ(mmsp2_registers, nullptr);
  EXPECT_EQ(sysclkenreg, nullptr);
}

TEST_F(PlatformTest, UnreferencedTomStructSpace) {
  open_dev_mem();
  testing::internal::CaptureStdout();
  ASSERT_EQ(map_tom_struct_space(), 0);
  EXPECT_EQ(mask_addresses(testing::internal::GetCapturedStdout()), "mmap tom_struct_space: got (ADDR)\n");
  auto* words = reinterpret_cast<uint32_t*>(tom_struct_space);
  // Fills 4096 words from byte 0x1054 with i*3+1. After the sweep, the word at 0x1050 holds the
  // last value written, 4095*3+1 = 12286.
  for (uint32_t i = 0; i < 4096; ++i) words[0x1054 / 4 + i] = i * 3 + 1;
  sweep_tom_struct_space();
  EXPECT_EQ(words[0x1050 / 4], 4095u * 3 + 1);
  EXPECT_EQ(unmap_tom_struct_space(), 0);
}

TEST_F(PlatformTest, DualCoreRegistersPrintValues) {
  open_dev_mem();
  map_host_memory();
  *dualctrl940 = 2;
  *dualpend940 = 0;
  testing::internal::CaptureStdout();
  print_dual_core_registers();
  // Only dualctrl940 (2) and sysclkenreg are nonzero. Zero values print as "(nil)", the form
  // glibc's %p gives a null pointer.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "sysclkenreg: (0xffe)\nsyscsetreg: ((nil))\na940tmodereg: ((nil))\ndualint920: ((nil))\n"
            "dualint940: ((nil))\ndualpend920: ((nil))\ndualpend940: ((nil))\ndualctrl940: (0x2)\n");
}

// ---- Framebuffers ----

const char* const fb0_report =
    "id (MMSP2 fb0)\nsmem_start (0x3101000)\nsmem_len (0x25800)\ntype ((nil))\ntype_aux: ((nil))\n"
    "visual (0x2)\nxpanstep ((nil))\nypanstep ((nil))\nywrapstep ((nil))\nline_length (0x280)\n"
    "mmio_start ((nil))\nmmio_len ((nil))\naccel ((nil))\n\n";
// Same as fb0's report but starting 0x26000 bytes higher. The length 0x25800 is 320*240*2 bytes,
// and the line length 0x280 is 640 bytes, i.e. 320 RGB565 pixels.
const char* const fb1_report =
    "id (MMSP2 fb1)\nsmem_start (0x3127000)\nsmem_len (0x25800)\ntype ((nil))\ntype_aux: ((nil))\n"
    "visual (0x2)\nxpanstep ((nil))\nypanstep ((nil))\nywrapstep ((nil))\nline_length (0x280)\n"
    "mmio_start ((nil))\nmmio_len ((nil))\naccel ((nil))\n\n";

TEST_F(PlatformTest, OpensBothFramebuffers) {
  open_dev_mem();
  map_host_memory();
  testing::internal::CaptureStdout();
  // After both framebuffers are mapped, the layer registers are set so that both the odd and even
  // addresses point at fb0.
  ASSERT_EQ(open_framebuffers(), 0);
  EXPECT_EQ(mask_addresses(testing::internal::GetCapturedStdout()),
            std::string(fb0_report) + "mmap fb0: got (ADDR)\n\n" + fb1_report +
                "mmap fb1: got (ADDR)\n\n"
                "mmsp2_mlc_stl_cntl (0x30)\nmmsp2_mlc_stl_hw (0x280)\n"
                "mmsp2_mlc_stl_oadr (0x3101000)\nmmsp2_mlc_stl_eadr (0x3101000)\n");
  EXPECT_EQ(fb0_phys, handheld::fb0_physical);
  EXPECT_EQ(fb1_phys, handheld::fb1_physical);
  // fb0 starts out shown, and fb1 is the buffer drawn into.
  EXPECT_EQ(displayed_fb, fb0_phys);
  EXPECT_EQ(back_framebuffer(), fb1_phys);
  fb0[5] = 0x1234;
  EXPECT_EQ(handheld::framebuffer()[5], 0x1234);

  // A flip swaps the shown and back buffers and writes the newly shown one's address into the oadr
  // pair.
  flip_framebuffers();
  EXPECT_EQ(displayed_fb, fb1_phys);
  EXPECT_EQ(read_register_pair(mmsp2_mlc_stl_oadr), fb1_phys);
  flip_framebuffers();
  EXPECT_EQ(displayed_fb, fb0_phys);
  EXPECT_EQ(back_fb, fb1_phys);
  EXPECT_EQ(read_register_pair(mmsp2_mlc_stl_oadr), fb0_phys);
  EXPECT_EQ(read_register_pair(mmsp2_mlc_stl_eadr), fb0_phys);
  // The pair's halves: low half at the lower address.
  EXPECT_EQ(handheld::read_register16(mmsp2_mlc_stl_eadr_address), 0x1000);
  EXPECT_EQ(handheld::read_register16(mmsp2_mlc_stl_eadr_address + 2), 0x0310);
  // After a reset, the eadr pair points at fb1.
  reset_framebuffers();
  EXPECT_EQ(read_register_pair(mmsp2_mlc_stl_eadr), fb1_phys);
}

// One injected device fault and the stdout expected before open_framebuffers returns -1.
struct framebuffer_failure {
  device_fault fault;
  std::string output;  // after the device reports that succeeded
};

TEST_F(PlatformTest, FramebufferFailures) {
  const std::string fb0_ok = std::string(fb0_report) + "mmap fb0: got (ADDR)\n\n";
  const std::vector<framebuffer_failure> cases = {
      {device_fault::fb0_missing, "Failed to open /dev/fb/0!\n"},
      {device_fault::fb1_missing, fb0_ok + "Failed to open /dev/fb/1!\n"},
      {device_fault::fb0_info_refused, "Error reading fixed information.\n"},
      {device_fault::fb1_info_refused, fb0_ok + "Error reading fixed information.\n"},
      {device_fault::fb0_map_fails,
       replace_all(fb0_report, "0x3101000", "0x3101002") +
           "mmap fb0: got (" + map_failed_text() + ")\nmmap failed!\n"},
      {device_fault::fb1_map_fails, fb0_ok + replace_all(fb1_report, "0x3127000", "0x3127002") +
                                        "mmap fb1: got (" + map_failed_text() + ")\nmmap failed!\n"},
  };
  for (const framebuffer_failure& c : cases) {
    // Tags any failure with the fault's number, so the failing case can be told apart in the loop.
    SCOPED_TRACE(static_cast<int>(c.fault));
    power_on({.fault = c.fault});
    open_dev_mem();
    map_host_memory();
    testing::internal::CaptureStdout();
    EXPECT_EQ(open_framebuffers(), -1);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mask_addresses(output), c.output);
  }
}

TEST(TitlePicture, ConversionToRgb565) {
  struct conversion {
    uint8_t r, g, b;
    uint16_t pixel;
  };
  // Each channel keeps its top bits, 5, 6 and 5. For 0x08,0x04,0x08 that gives 1<<11 | 1<<5 | 1 =
  // 0x0821. For 0x07,0x03,0x07 every channel shifts to 0.
  const conversion cases[] = {
      {0xFF, 0xFF, 0xFF, 0xFFFF},
      {0x08, 0x04, 0x08, 0x0821},
      {0x07, 0x03, 0x07, 0x0000},
      {0xF8, 0x00, 0x00, 0xF800},
  };
  for (const conversion& c : cases) EXPECT_EQ(rgb565_from_rgb(c.r, c.g, c.b), c.pixel);
  // The picture's header gives width 320 (little-endian, bytes 0-1), 240 at byte 4 and 3 at byte
  // 8. Pixel data starts at byte 12.
  EXPECT_EQ(splash_image[0] | splash_image[1] << 8, 320);
  EXPECT_EQ(splash_image[4], 240);
  EXPECT_EQ(splash_image[8], 3);
}

// Reference conversion of the first lines of the picture: three bytes per pixel from byte 12,
// packed to RGB565 the same way as rgb565_from_rgb.
std::vector<uint16_t> expected_splash(uint32_t lines) {
  std::vector<uint16_t> pixels;
  for (uint32_t i = 0; i < lines * 320; ++i) {
    const uint8_t* p = &splash_image[12 + 3 * i];
    pixels.push_back(static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)));
  }
  return pixels;
}

TEST_F(PlatformTest, DrawsTheTitlePicture) {
  // A line length other than 640 changes nothing.
  power_on({.fb_line_length = 1280});
  open_dev_mem();
  map_host_memory();
  testing::internal::CaptureStdout();
  ASSERT_EQ(open_framebuffers(), 0);
  testing::internal::GetCapturedStdout();
  // A sentinel colour shows which pixels the drawing left untouched.
  std::fill_n(fb0, handheld::framebuffer_pixels, 0xBEEF);
  // Drawing zero lines writes nothing.
  draw_splash(0);
  EXPECT_EQ(fb0[0], 0xBEEF);
  draw_splash(200);
  const std::vector<uint16_t> first = expected_splash(200);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), fb0));
  EXPECT_TRUE(std::all_of(fb0 + 64000, fb0 + 76800, [](uint16_t p) { return p == 0xBEEF; }));
  draw_splash(240);
  const std::vector<uint16_t> whole = expected_splash(240);
  // Even with a 1280-byte line length, the picture lands as 240 contiguous 320-pixel lines.
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), handheld::framebuffer()));
  // The prompt on lines 200-239 is drawn in white.
  EXPECT_GT(std::count(whole.begin() + 64000, whole.end(), 0xFFFF), 500);
  // Saves the screen as PNG and raw RGB565 under the test output path for inspection.
  EXPECT_TRUE(handheld::capture_png(test_output_path("title.png").c_str()));
  EXPECT_TRUE(handheld::capture_raw(test_output_path("title.rgb565").c_str()));
}

TEST_F(PlatformTest, TitlePictureStaysInsideAShortFramebuffer) {
  // A 1000-byte fb0 holds only 500 pixels. Drawing stops there, and the rest of the screen stays
  // 0.
  power_on({.fb0_length = 1000});
  open_dev_mem();
  map_host_memory();
  testing::internal::CaptureStdout();
  ASSERT_EQ(open_framebuffers(), 0);
  testing::internal::GetCapturedStdout();
  draw_splash(240);
  const uint16_t* shown = handheld::framebuffer();
  const std::vector<uint16_t> whole = expected_splash(240);
  EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + 500, shown));
  EXPECT_TRUE(std::all_of(shown + 500, shown + 76800, [](uint16_t p) { return p == 0; }));
}

// ---- The second core ----

TEST_F(PlatformTest, StartsAndStopsTheSecondCore) {
  open_dev_mem();
  map_host_memory();
  testing::internal::CaptureStdout();
  // start_second_arm prints its banner and the number of bytes copied from the built-in image into
  // the code space.
  EXPECT_EQ(start_second_arm(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Striking from a secret base in hyperspace...\n"
            "load_second_arm_code_from_array: transferred (" + std::to_string(second_arm_code_length) + ") bytes\n");
  EXPECT_EQ(std::memcmp(second_arm_code_space, second_arm_code_array.bytes, second_arm_code_length), 0);
  // 0x02 in dualctrl940 with sysclkenreg bit 0 set means running. Turning the core off sets 0x80
  // and clears bit 0.
  EXPECT_EQ(*dualctrl940, 0x02);
  EXPECT_EQ(*sysclkenreg, handheld::power_on_sysclkenreg | 1);
  turn_off_second_arm();
  EXPECT_EQ(*dualctrl940, 0x82);
  EXPECT_EQ(*sysclkenreg, handheld::power_on_sysclkenreg & 0xFFFE);

  // arm940_hold_reset writes its argument as given; arm940_run clears bit 0x80, so 0x85 becomes
  // 0x05.
  arm940_hold_reset(0x85);
  EXPECT_EQ(*dualctrl940, 0x85);
  arm940_run(0x85);
  EXPECT_EQ(*dualctrl940, 0x05);
  *gpio_h_output = 0x1234;
  // led_off clears bit 4 of the GPIO H output: 0x1234 becomes 0x1224.
  led_off();
  EXPECT_EQ(*gpio_h_output, 0x1224);
}

TEST(SecondArmImage, Layout) {
  namespace symbol = second_arm_symbols;
  const uint8_t* image = second_arm_code_array.bytes;
  const uint8_t* image_end = image + second_arm_code_length;
  // memcpy reads a word at any offset without alignment trouble, in the host's byte order.
  auto word = [&](uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, image + offset, 4);
    return w;
  };
  EXPECT_EQ(second_arm_code_array.length, second_arm_code_length);
  // The output pointer is the first word after the copied bytes, and the
  // program fits below its stack.
  EXPECT_EQ(symbol::op_output_pointer, second_arm_code_length);
  EXPECT_LT(second_arm_code_length, 0xF0000u);
  // Vector i at 4i reads pc as 4i+8, and 4i+8+24 = 0x20+4i, so each vector loads its entry from
  // the table at 0x20. All eight entries point at the reset code.
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(word(4 * i), 0xE59FF018u);  // ldr pc, [pc, #24]
    EXPECT_EQ(word(0x20 + 4 * i), symbol::second_arm_reset);
  }
  EXPECT_EQ(word(symbol::second_arm_output_address), shared_memory::second_core_output);
  EXPECT_EQ(word(symbol::second_arm_tom_record_address), shared_memory::second_core_tom_record);
  EXPECT_EQ(word(symbol::second_arm_ram_address), shared_memory::second_core_ram);
  // The three colour tables, 768 bytes in all.
  EXPECT_EQ(std::memcmp(image + symbol::cry_red, cry_red.data(), sizeof cry_red), 0);
  EXPECT_EQ(std::memcmp(image + symbol::cry_green, cry_green.data(), sizeof cry_green), 0);
  EXPECT_EQ(std::memcmp(image + symbol::cry_blue, cry_blue.data(), sizeof cry_blue), 0);
  // Each message text must appear in the image together with its terminating NUL.
  for (const char* text : op::text::all) {
    const std::string_view with_nul(text, std::strlen(text) + 1);
    EXPECT_NE(std::search(image, image_end, with_nul.begin(), with_nul.end()), image_end) << text;
  }
}

TEST_F(PlatformTest, UnreferencedCodeLoaderAndDump) {
  open_dev_mem();
  map_host_memory();
  const std::string big = test_output_path("second_arm_big.bin");
  const std::string empty = test_output_path("second_arm_empty.bin");
  // A 2 MB file, twice the size of the code space, and an empty file.
  std::ofstream(big, std::ios::binary) << std::string(0x200000, 'x');
  std::ofstream(empty, std::ios::binary).close();
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_second_arm_code(big.c_str()), 0);
  EXPECT_EQ(load_second_arm_code(empty.c_str()), 0);
  EXPECT_EQ(load_second_arm_code("/nonexistent/arm.bin"), -1);
  // The loader reads at most 1048576 bytes. An empty file still returns 0, and only a file that
  // cannot be opened returns -1.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "load_second_arm_code: read (1048576) bytes from second arm code file (" + big + ")\n" +
                "load_second_arm_code: read (0) bytes from second arm code file (" + empty + ")\n" +
                "load_second_arm_code: failed to open second arm code file (/nonexistent/arm.bin)\n");
  // The last byte of the 1 MB code space was filled from the big file.
  EXPECT_EQ(second_arm_code_space[0xFFFFF], 'x');

  // Reloads the built-in image, so the dump shows the vector word and the table entries.
  load_second_arm_code_from_array();
  testing::internal::CaptureStdout();
  dump_code_space();
  const std::string dump = testing::internal::GetCapturedStdout();
  // The dump prints exactly 21 lines.
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 21);
  EXPECT_NE(dump.find("): (0xe59ff018)\n"), std::string::npos);
  EXPECT_NE(dump.find("): (0x000040)\n"), std::string::npos);
}

// ---- Sound hooks ----

TEST(SoundHooks, FrequencyAndSwitching) {
  testing::internal::CaptureStderr();
  // Each call is logged to stderr, even when the frequency does not change.
  SoundSetFreq(20774);
  SoundSetFreq(20774);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SoundSetFreq(20774)\nSoundSetFreq(20774)\n");
  EXPECT_EQ(sound_frequency, 20774);
  // sound_is_muted reports the opposite of sound_on, and toggle_sound flips sound_on.
  enable_sound();
  EXPECT_EQ(sound_is_muted(), 0);
  disable_sound();
  EXPECT_EQ(sound_on, 0);
  EXPECT_EQ(sound_is_muted(), 1);
  toggle_sound();
  EXPECT_EQ(sound_on, 1);
  toggle_sound();
  EXPECT_EQ(sound_on, 0);
  // These calls only have to return; the test checks no result.
  SoundWriteSample(0, 0x1234);
  SoundStart();
  SoundStop();
}

// The profiler's clock on the handheld: the timer counter, read many times
// a wrap, as a 64-bit count that goes on across its wraps.
TEST(ExtendedCounter, CountsOnAcrossWraps) {
  // A reading below the previous one counts as a wrap and adds 2^32. A repeated reading adds
  // nothing, and 0 to 0x80000000 is a forward step rather than a wrap.
  const struct {
    uint32_t reading;
    uint64_t ticks;
  } readings[] = {
      {7'372'800, 7'372'800},        {0xFFFF'FF00u, 0xFFFF'FF00u},
      {0x0000'0100u, 0x1'0000'0100u}, {0x0000'0100u, 0x1'0000'0100u},
      {0xFFFF'FFFFu, 0x1'FFFF'FFFFu}, {0x0000'0000u, 0x2'0000'0000u},
      {0x8000'0000u, 0x2'8000'0000u}, {0x0000'0001u, 0x3'0000'0001u},
  };
  // The counter keeps its previous reading and wrap count between calls, so the readings must be
  // fed in order.
  extended_counter counter;
  for (const auto& r : readings) EXPECT_EQ(counter.read(r.reading), r.ticks) << std::hex << r.reading;
}

// The handheld build checks the processor before it opens /dev/mem.
TEST(HandheldCheck, CpuinfoNamesTheArm920t) {
  const struct {
    const char* cpuinfo;
    bool handheld;
  } cases[] = {
      // The stock firmware's (Linux 2.4.25), as it reads.
      {"Processor\t: Arm920Tid(wb) rev 0 (v4l)\nBogoMIPS\t: 199.47\nFeatures\t: swp half thumb\n\n"
       "Hardware\t: GP2X\nRevision\t: 0000\nSerial\t\t: 0000000000000000\n",
       true},
      // Later kernels.
      {"Processor\t: ARM920Tid(wb) rev 0 (v4l)\nBogoMIPS\t: 199.47\n", true},
      {"processor\t: 0\nmodel name\t: ARM920T rev 0 (v4l)\n", true},
      // Other processors.
      {"Processor\t: ARM926EJ-S rev 5 (v5l)\nBogoMIPS\t: 226.09\n", false},
      {"Processor\t: Arm920\n", false},
      {"processor\t: 0\nmodel name\t: ARMv7 Processor rev 4 (v7l)\nCPU part\t: 0xc07\n", false},
      {"processor\t: 0\nvendor_id\t: GenuineIntel\n", false},
      {"", false},
  };
  // The name matches whatever the case of its letters, but it must be the whole "ARM920T":
  // "Arm920" alone and the empty text are rejected.
  for (const auto& c : cases) EXPECT_EQ(cpuinfo_names_arm920t(c.cpuinfo), c.handheld) << c.cpuinfo;
}

}  // namespace
