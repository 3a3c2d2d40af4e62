/*
 * Tests the simulated handheld by driving the emulator's own platform functions against it. Each
 * fixture test first calls power_on, which starts the handheld with its settings and then forgets
 * the platform state. TearDown stops the handheld after every test. Captured stdout and stderr are
 * compared after mask_addresses has replaced the pointers they contain. Other tests cover the pin
 * levels derived from inputs and input scripts, the render handshake with the second core in
 * synchronous and threaded form, picture capture, the timer's counting and the key-hold logic.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "platform/devices.h"
#include "platform/simulated/handheld.h"
#include "platform/simulated/machine.h"
#include "platform/platform.h"
#include "platform/second_arm_image.h"
#include "platform/test_support.h"
#include "platform/simulated/window.h"
#include "tom/tom.h"

namespace {

using namespace std::chrono_literals;

// A renderer whose picture depends only on the record and RAM.
void scene_renderer(const second_arm_view& view) {
  // The shift comes from the RAM word at 0x100. Each pixel takes the clut entry at index (row +
  // column + shift) & 255, XORed with VMODE. Only 239 rows are drawn, so row 239 is never touched.
  const uint16_t shift = load_host_word(view.ram, 0x100);
  for (uint32_t i = 0; i < 320 * 239; ++i) {
    view.output[i] = static_cast<uint16_t>(view.record->clut[(i / 320 + i % 320 + shift) & 255] ^ view.record->VMODE);
  }
  // Writes clut[7] back to RAM word 0x102. run_frames returns that word so a test can see the
  // renderer ran on the current record.
  store_host_word(view.ram, 0x102, view.record->clut[7]);
}

// The log expected from bring_up. ADDR marks pointers hidden by mask_addresses, and the code
// length is appended so the last line follows the image.
const std::string startup_stdout =
    "mmap second_arm_code_space: got (ADDR)\n"
    "mmap mmsp2_registers: got (ADDR)\n"
    "Opening framebuffers...\n"
    "id (MMSP2 fb0)\nsmem_start (0x3101000)\nsmem_len (0x25800)\ntype ((nil))\ntype_aux: ((nil))\n"
    "visual (0x2)\nxpanstep ((nil))\nypanstep ((nil))\nywrapstep ((nil))\nline_length (0x280)\n"
    "mmio_start ((nil))\nmmio_len ((nil))\naccel ((nil))\n\nmmap fb0: got (ADDR)\n\n"
    "id (MMSP2 fb1)\nsmem_start (0x3127000)\nsmem_len (0x25800)\ntype ((nil))\ntype_aux: ((nil))\n"
    "visual (0x2)\nxpanstep ((nil))\nypanstep ((nil))\nywrapstep ((nil))\nline_length (0x280)\n"
    "mmio_start ((nil))\nmmio_len ((nil))\naccel ((nil))\n\nmmap fb1: got (ADDR)\n\n"
    "mmsp2_mlc_stl_cntl (0x30)\nmmsp2_mlc_stl_hw (0x280)\n"
    "mmsp2_mlc_stl_oadr (0x3101000)\nmmsp2_mlc_stl_eadr (0x3101000)\n"
    "Mapping shared memory...\n"
    "initialise_vlx_common_memory: mmap ram: got (ADDR)\n"
    "Starting second ARM...\n"
    "Striking from a secret base in hyperspace...\n"
    "load_second_arm_code_from_array: transferred (" + std::to_string(second_arm_code_length) + ") bytes\n";

// Start-up steps 2 to 7 as the emulator runs them.
void bring_up() {
  // ASSERT_EQ returns from bring_up at the first failing step, so later steps never run on a
  // half-initialised platform.
  ASSERT_EQ(open_dev_mem(), 0);
  ASSERT_EQ(map_host_memory(), 0);
  std::printf("Opening framebuffers...\n");
  ASSERT_EQ(open_framebuffers(), 0);
  draw_splash(200);
  std::printf("Mapping shared memory...\n");
  ASSERT_EQ(initialise_tom_common_memory(), 0);
  ASSERT_EQ(initialise_vlx_common_memory(), 0);
  std::printf("Starting second ARM...\n");
  ASSERT_EQ(start_second_arm(), 0);
}

class HandheldTest : public ::testing::Test {
 protected:
  // Stops the handheld even after a failed test, so the next power_on starts a fresh one.
  void TearDown() override { handheld::stop(); }
  void power_on(handheld::settings s) {
    handheld::start(s);
    forget_platform_state();
  }
};

TEST_F(HandheldTest, StartUpStepsOnTheSimulatedHandheld) {
  power_on({.synchronous = true});
  // Capture has to begin before bring_up, or the printf lines would escape the comparison.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  bring_up();
  EXPECT_EQ(mask_addresses(testing::internal::GetCapturedStdout()), startup_stdout);
  EXPECT_EQ(mask_addresses(testing::internal::GetCapturedStderr()),
            "initialise_tom_common_memory: mmap tom: got (ADDR)\n");
  // The mappings lie at their physical addresses.
  tom->VMODE = 0x6C1;
  EXPECT_EQ(reinterpret_cast<tom_struct*>(handheld::physical(shared_memory::tom_record_physical, sizeof(tom_struct)))->VMODE, 0x6C1);
  // Index 0x1FFFFF of RAM appears at physical 0x23FFFFF, which puts the RAM base at 0x2200000.
  jaguar_ram[0x1FFFFF] = 0xA5;
  EXPECT_EQ(*handheld::physical(0x23FFFFF, 1), 0xA5);
  EXPECT_EQ(std::memcmp(handheld::physical(shared_memory::code_space_physical, second_arm_code_length), second_arm_code_array.bytes,
                        second_arm_code_length),
            0);
  // Holds whether or not the second core is running yet, as long as no frame has been served
  // without it.
  EXPECT_TRUE(handheld::second_arm_running() || handheld::frames() == 0);
}

TEST_F(HandheldTest, TomRecordAfterSetUp) {
  power_on({.synchronous = true});
  // Fills the record's range with 0x77 first, so any byte that map_shared_memory fails to set
  // stays visibly nonzero.
  std::memset(handheld::physical(shared_memory::tom_record_physical, 0x80000), 0x77, 0x80000);
  map_shared_memory();
  const auto* block = reinterpret_cast<const uint8_t*>(tom);
  EXPECT_EQ(tom->op_busy, 0u);
  EXPECT_EQ(tom->op_request, 1u);
  // From byte 8 onward the whole 0x80000-byte block must be zero. Only op_busy and op_request are
  // expected to hold values.
  EXPECT_TRUE(std::all_of(block + 8, block + 0x80000, [](uint8_t b) { return b == 0; }));
}

TEST_F(HandheldTest, TomRecordMappingFails) {
  power_on({.synchronous = true, .fault = handheld::device_fault::dev_mem_missing});
  // The result is ignored because the fault makes the next call fail, and that failure and its
  // message are what the test checks.
  open_dev_mem();
  testing::internal::CaptureStderr();
  EXPECT_EQ(initialise_tom_common_memory(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "initialise_tom_common_memory: mmap tom: got (" + map_failed_text() + ")\nmmap failed!\n");
}

TEST_F(HandheldTest, AnonymousTomRecord) {
  // A free address is taken; an address already mapped is refused, not replaced.
  void* probe = mmap(nullptr, 0x10000, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(probe, MAP_FAILED);
  munmap(probe, 0x10000);
  const auto free_address = reinterpret_cast<uintptr_t>(probe);
  testing::internal::CaptureStderr();
  EXPECT_EQ(map_anonymous_tom(free_address), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(tom), free_address);
  tom->HP = 5;
  // A second mapping at the same address must be refused. HP still reads 5, which shows the first
  // mapping was kept.
  EXPECT_EQ(map_anonymous_tom(free_address), -1);
  const std::string report = testing::internal::GetCapturedStderr();
  // The refusal report must include a line of 73 '|' characters.
  EXPECT_NE(report.find(std::string(73, '|') + "\n"), std::string::npos);
  EXPECT_EQ(reinterpret_cast<tom_struct*>(free_address)->HP, 5);
  // probe holds the same address as free_address, so this unmaps the record mapped above.
  munmap(probe, sizeof(tom_struct));
}

struct pins_case {
  uint32_t pressed;
  uint16_t gpio_c;
  uint16_t gpio_m;
};

TEST(HandheldInputs, PinLevels) {
  using namespace handheld;
  // The levels are active low. START clears bit 8 (0xFEFF), L and R clear bits 10 and 11 (0xF3FF),
  // and A, B, X, Y and SELECT together clear 0xF200 (0x0DFF). Each of the eight directions clears
  // one bit of GPIO M, going round from up at bit 0 to up-right at bit 7, and up with down clears
  // nothing.
  const pins_case cases[] = {
      {0, 0xFFFF, 0xFFFF},
      {input_start, 0xFEFF, 0xFFFF},
      {input_l | input_r, 0xF3FF, 0xFFFF},
      {input_a | input_b | input_x | input_y | input_select, 0x0DFF, 0xFFFF},
      {input_up, 0xFFFF, 0xFFFE},
      {input_up | input_left, 0xFFFF, 0xFFFD},
      {input_left, 0xFFFF, 0xFFFB},
      {input_down | input_left, 0xFFFF, 0xFFF7},
      {input_down, 0xFFFF, 0xFFEF},
      {input_down | input_right, 0xFFFF, 0xFFDF},
      {input_right, 0xFFFF, 0xFFBF},
      {input_up | input_right, 0xFFFF, 0xFF7F},
      {input_up | input_down, 0xFFFF, 0xFFFF},
  };
  for (const pins_case& c : cases) {
    EXPECT_EQ(gpio_c_for(c.pressed), c.gpio_c) << c.pressed;
    EXPECT_EQ(gpio_m_for(c.pressed), c.gpio_m) << c.pressed;
  }
}

TEST_F(HandheldTest, InputsReachTheRegisters) {
  power_on({.synchronous = true});
  open_dev_mem();
  testing::internal::CaptureStdout();
  map_host_memory();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(*gpio_d_levels, 0xFFFF);
  handheld::set_inputs(handheld::input_start | handheld::input_up | handheld::input_left);
  EXPECT_EQ(*gpio_c_levels, 0xFEFF);
  EXPECT_EQ(*gpio_m_levels, 0xFFFD);
  handheld::set_inputs(0);
  EXPECT_EQ(*gpio_c_levels, 0xFFFF);
  EXPECT_EQ(*gpio_m_levels, 0xFFFF);
}

TEST_F(HandheldTest, ScriptFollowsThePictures) {
  power_on({.synchronous = true});
  // Rejected because JUMP is not a button name.
  EXPECT_FALSE(handheld::set_script("0 START\n5 JUMP\n"));
  // Rejected because the frame number is not numeric.
  EXPECT_FALSE(handheld::set_script("x START\n"));
  // Shows that comment lines, blank lines and trailing comments are accepted, and that a bare
  // frame number releases every key.
  ASSERT_TRUE(handheld::set_script("# title screen\n0 START\n2\n\n3 L R  # quit\n"));
  map_shared_memory();
  // The script's frame 0 entry takes effect as soon as the memory is mapped.
  EXPECT_EQ(*gpio_c_levels, 0xFEFF);
  testing::internal::CaptureStdout();
  start_second_arm();
  testing::internal::GetCapturedStdout();
  // After request n, frames() is n. Frame 1 has no entry, so START stays pressed. Frame 2 releases
  // everything, and frame 3's L R stays in force for frame 4 as well.
  const uint16_t expected[] = {0xFEFF, 0xFFFF, 0xF3FF, 0xF3FF};
  for (uint16_t levels : expected) {
    wait_second_arm_idle();
    request_second_arm_render();
    EXPECT_EQ(*gpio_c_levels, levels) << handheld::frames();
  }
  EXPECT_EQ(handheld::frames(), 4u);
  // One frame of virtual time per request.
  EXPECT_EQ(mmsp2_read_timer(), 4 * handheld::timer_counts_per_frame);
}

// Render requests are served only while the second core runs.
TEST_F(HandheldTest, SynchronousSecondCoreServesBetweenStartAndStop) {
  power_on({.synchronous = true, .renderer = scene_renderer});
  map_shared_memory();
  // The request clears op_request. With the core not started nothing answers, so it stays 0.
  request_second_arm_render();
  EXPECT_EQ(tom->op_request, 0u);
  testing::internal::CaptureStdout();
  start_second_arm();
  testing::internal::GetCapturedStdout();
  request_second_arm_render();
  EXPECT_EQ(tom->op_request, 1u);
  EXPECT_EQ(tom->op_busy, 0u);
  EXPECT_EQ(handheld::frames(), 1u);
  // The renderer draws at the output address of the copied program.
  uint32_t output_pointer;
  // Read from the program copied into the code space, the word the renderer writes through.
  std::memcpy(&output_pointer, second_arm_code_space + second_arm_symbols::op_output_pointer, 4);
  EXPECT_EQ(output_pointer, shared_memory::second_core_output);
  turn_off_second_arm();
  request_second_arm_render();
  EXPECT_EQ(tom->op_request, 0u);
  EXPECT_EQ(handheld::frames(), 1u);
}

// Both second cores find the record through the copied program's word, as
// the program does.
TEST_F(HandheldTest, BothSecondCoresFollowTheRecordAddressInTheProgram) {
  // Both cores run in one test, so each pass stops its handheld before the next power_on.
  for (const handheld::second_core core : {handheld::second_core::native, handheld::second_core::arm}) {
    SCOPED_TRACE(core == handheld::second_core::arm ? "arm" : "native");
    power_on({.synchronous = true, .core = core});
    map_shared_memory();
    testing::internal::CaptureStdout();
    start_second_arm();
    testing::internal::GetCapturedStdout();
    const uint32_t moved_record = 0x180000;
    // Moves the record word in the copied program to 0x180000. A core that follows the word serves
    // the record at second_core_base + 0x180000.
    std::memcpy(second_arm_code_space + second_arm_symbols::second_arm_tom_record_address, &moved_record, 4);
    auto* other = reinterpret_cast<tom_struct*>(
        handheld::physical(shared_memory::second_core_base + moved_record, sizeof(tom_struct)));
    other->op_request = 0;
    request_second_arm_render();
    EXPECT_EQ(other->op_request, 1u);
    EXPECT_EQ(other->op_busy, 0u);
    // The request cleared the host's own record, and no core wrote it back, so it was not the
    // record served.
    EXPECT_EQ(tom->op_request, 0u);
    EXPECT_EQ(handheld::frames(), 1u);
    handheld::stop();
  }
}

TEST_F(HandheldTest, ThreadedSecondCoreServesBetweenStartAndStop) {
  power_on({.renderer = scene_renderer});
  map_shared_memory();
  request_second_arm_render();
  // The 50 ms wait gives a running thread time to answer. Only after it can op_request still
  // reading 0 show that nothing was served.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(load_atomic(tom->op_request), 0u);
  EXPECT_EQ(handheld::frames(), 0u);
  testing::internal::CaptureStdout();
  start_second_arm();
  testing::internal::GetCapturedStdout();
  // The threaded core answers on its own time, so eventually polls instead of checking once.
  EXPECT_TRUE(eventually([] { return load_atomic(tom->op_request) == 1; }));
  wait_second_arm_idle();
  EXPECT_EQ(handheld::frames(), 1u);
  turn_off_second_arm();
  EXPECT_TRUE(eventually([] { return !handheld::second_arm_running(); }));
  request_second_arm_render();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(load_atomic(tom->op_request), 0u);
  EXPECT_EQ(handheld::frames(), 1u);
}

// N frame ends over a static scene; returns framebuffer 0 and the RAM word
// the renderer writes back.
std::vector<uint16_t> run_frames(bool synchronous, uint32_t frames) {
  handheld::settings s;
  s.synchronous = synchronous;
  s.renderer = scene_renderer;
  handheld::start(s);
  forget_platform_state();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  bring_up();
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // Fills all 512 clut entries with distinct values so every pixel depends on the record.
  for (uint32_t i = 0; i < 512; ++i) tom->clut[i] = static_cast<uint16_t>(i * 0x9E37);
  tom->VMODE = 0x6C7;
  store_host_word(jaguar_ram, 0x100, 13);
  for (uint32_t i = 0; i < frames; ++i) {
    wait_second_arm_idle();
    request_second_arm_render();
  }
  // Waits for the last request's answer before reading the framebuffer.
  EXPECT_TRUE(eventually([] { return load_atomic(tom->op_request) == 1; }));
  wait_second_arm_idle();
  // Framebuffer 0 followed by RAM word 0x102, which ends up as the vector's last element.
  std::vector<uint16_t> result(handheld::framebuffer(), handheld::framebuffer() + handheld::framebuffer_pixels);
  result.push_back(load_host_word(jaguar_ram, 0x102));
  turn_off_second_arm();
  handheld::stop();
  return result;
}

TEST(HandheldHandshake, ThreadedRunMatchesSynchronousRun) {
  const std::vector<uint16_t> synchronous = run_frames(true, 30);
  const std::vector<uint16_t> threaded = run_frames(false, 30);
  // The last element is the RAM word, clut[7] = 7 * 0x9E37 truncated to 16 bits.
  EXPECT_EQ(synchronous.back(), static_cast<uint16_t>(7 * 0x9E37));
  EXPECT_TRUE(synchronous == threaded);
  // Line 239 is not the renderer's: the title picture's last line stays.
  EXPECT_EQ(synchronous[239 * 320], 0);
}

TEST_F(HandheldTest, CapturesThePicture) {
  power_on({.synchronous = true});
  // Fills the framebuffer straight through physical memory with pixel i = i * 7, so every value
  // can be predicted.
  uint16_t* pixels = reinterpret_cast<uint16_t*>(handheld::physical(handheld::fb0_physical, handheld::framebuffer_bytes));
  for (uint32_t i = 0; i < handheld::framebuffer_pixels; ++i) pixels[i] = static_cast<uint16_t>(i * 7);
  const std::string raw = test_output_path("capture.rgb565");
  const std::string png = test_output_path("capture.png");
  ASSERT_TRUE(handheld::capture_raw(raw.c_str()));
  ASSERT_TRUE(handheld::capture_png(png.c_str()));
  EXPECT_FALSE(handheld::capture_png("/nonexistent/folder/capture.png"));

  std::ifstream file(raw, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  // 320 × 240 pixels at 2 bytes each is 153,600 bytes.
  ASSERT_EQ(bytes.size(), 153600u);
  // Pixel 1000 holds 7000, stored low byte first.
  EXPECT_EQ(bytes[2 * 1000], static_cast<uint8_t>(7000 & 0xFF));
  EXPECT_EQ(bytes[2 * 1000 + 1], static_cast<uint8_t>(7000 >> 8));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  ASSERT_EQ(image.width, 320u);
  ASSERT_EQ(image.height, 240u);
  // The indices include the first and the last (76799) of the 76,800 pixels.
  for (uint32_t i : {0u, 1u, 1000u, 76799u}) {
    const uint16_t v = static_cast<uint16_t>(i * 7);
    // Only the top bits of each 8-bit channel are compared: 5 of red, 6 of green and 5 of blue, as
    // in RGB565.
    EXPECT_EQ(rgb[3 * i] >> 3, v >> 11);
    EXPECT_EQ(rgb[3 * i + 1] >> 2, (v >> 5) & 0x3F);
    EXPECT_EQ(rgb[3 * i + 2] >> 3, v & 0x1F);
  }
}

TEST_F(HandheldTest, ThreadedTimerCounts) {
  power_on({});
  open_dev_mem();
  testing::internal::CaptureStdout();
  map_host_memory();
  testing::internal::GetCapturedStdout();
  const uint32_t first = mmsp2_read_timer();
  // Runs without synchronous, so the timer must advance by at least a frame's counts in real time.
  EXPECT_TRUE(eventually([&] { return mmsp2_read_timer() - first >= handheld::timer_counts_per_frame; }));
}

// The board's timer counts at the device's rate and wraps as a 32-bit
// counter, however long it runs.
TEST(HandheldTimer, CountsAtTheDeviceRate) {
  // The cases show 7,372,800 counts a second and 122,880 per sixtieth. 582 s gives 4,290,969,600,
  // still under 2^32. 583 s gives 4,298,342,400, which wraps to 3,375,104.
  constexpr uint64_t second = 1'000'000'000;
  const struct {
    uint64_t nanoseconds;
    uint32_t counts;
  } cases[] = {
      {0, 0},
      {second / 60, 122'880 - 1},  // 16,666,666 ns: just short of a frame
      {second / 60 + 1, 122'880},
      {second, 7'372'800},
      {582 * second, 4'290'969'600},
      {583 * second, 3'375'104},  // wrapped
      {3600 * second, static_cast<uint32_t>(uint64_t{3600} * 7'372'800)},
      {uint64_t{400} * 24 * 3600 * second + second / 2,  // 400 days and a half second
       static_cast<uint32_t>(uint64_t{400} * 24 * 3600 * 7'372'800 + 3'686'400)},
  };
  for (const auto& c : cases) EXPECT_EQ(handheld::timer_counts_after(c.nanoseconds), c.counts) << c.nanoseconds;
}

// The frame-rate lock's poll of the timer, napping: it ends once the count
// wanted shows, not before the time that count stands for, and the timer
// never goes back meanwhile (the board and the poll both bring it up).
TEST_F(HandheldTest, TimerPollNapsUntilTheCountWanted) {
  power_on({});
  open_dev_mem();
  testing::internal::CaptureStdout();
  map_host_memory();
  testing::internal::GetCapturedStdout();
  // A fiftieth of a second's counts. shortest is the time that step − 1 counts take at the timer's
  // rate.
  const uint32_t step = handheld::timer_counts_per_second / 50;
  const auto shortest = std::chrono::nanoseconds(uint64_t{step - 1} * 1'000'000'000 / handheld::timer_counts_per_second);
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    device_timer_polled(mmsp2_read_timer());  // brings the timer up to now
    const uint32_t then = mmsp2_read_timer();
    uint32_t last = then;
    for (;;) {
      const uint32_t now = mmsp2_read_timer();
      // An unsigned difference under 2^31 means the count moved forward, even across a wrap past
      // 2^32.
      ASSERT_LT(now - last, 0x80000000u) << "the timer went back from " << last << " to " << now;
      last = now;
      if (now - then >= step) break;
      // Asks the poll to nap toward then + step. The loop exits only once the count read has
      // reached it.
      device_timer_polled(then + step);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, shortest);
  }
}

// A key tapped within one poll of the window still shows until the
// emulator has read the buttons; a held key shows while it is held.
TEST(KeyHold, TapsLastUntilReadHeldKeysUntilReleased) {
  using handheld::input_a;
  using handheld::input_start;
  struct step {
    // held is the keys down now, pressed is the keys that went down since the last call, pictures
    // is the picture count, and shown is the result expected.
    uint32_t held, pressed, pictures, shown;
  };
  // START tapped at picture 10 shows until picture 13, three pictures later. A held from 13 to 20
  // shows until released at 21. A tapped again at 21 and START at 23 both show, then A drops at 24
  // (21 + 3) and START at 26 (23 + 3).
  constexpr step steps[] = {
      {0, input_start, 10, input_start},  // down and up within one poll
      {0, 0, 11, input_start},
      {0, 0, 12, input_start},
      {0, 0, 13, 0},                      // three pictures later: read
      {input_a, input_a, 13, input_a},    // held longer than the hold
      {input_a, 0, 20, input_a},
      {0, 0, 21, 0},                      // released, long since read
      {0, input_a, 21, input_a},          // tapped again: held anew
      {0, input_start, 23, input_a | input_start},
      {0, 0, 24, input_start},
      {0, 0, 26, 0},
  };
  handheld::key_hold hold;
  for (const step& s : steps) {
    SCOPED_TRACE(s.pictures);
    EXPECT_EQ(hold.update(s.held, s.pressed, s.pictures), s.shown);
  }
}

// No picture is taken on the title screen, so its taps stay until play
// begins, which lets go of them and keeps the keys still held.
TEST(KeyHold, PlayBeginningLetsGoOfTapsNotOfHeldKeys) {
  using handheld::input_a;
  using handheld::input_l;
  using handheld::input_r;
  using handheld::input_start;
  handheld::key_hold hold;
  // The picture count stays 0 on the title screen, so the taps build up instead of expiring.
  EXPECT_EQ(hold.update(0, input_l | input_r, 0), input_l | input_r);
  EXPECT_EQ(hold.update(input_start, input_start | input_a, 0), input_l | input_r | input_a | input_start);
  EXPECT_EQ(hold.update(input_start, 0, 0), input_l | input_r | input_a | input_start);
  // Drops the taps and returns the keys still held, here START alone.
  EXPECT_EQ(hold.drop_taps(), input_start);
  EXPECT_EQ(hold.update(input_start, 0, 0), input_start);
  // Once START is released at picture 1, nothing remains shown.
  EXPECT_EQ(hold.update(0, 0, 1), 0u);
}

}  // namespace
