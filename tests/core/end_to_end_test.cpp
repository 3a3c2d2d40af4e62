// The whole emulator on the simulated handheld in synchronous mode, with a
// tiny cartridge assembled from cartridge/cartridge.s.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/settings.h"
#include "core/vlx_main.h"
#include "platform/simulated/handheld.h"
#include "platform/platform.h"
#include "platform/second_arm_image.h"
#include "risc/gpu_copy_program.h"
#include "risc/risc.h"
#include "risc_assembler.h"

namespace {

namespace fs = std::filesystem;

// What the second core found in framebuffer 0 when it took its first
// request: the whole title picture.
std::vector<uint16_t> first_picture;
void recording_renderer(const second_arm_view& view) {
  if (first_picture.empty()) first_picture.assign(view.output, view.output + 320 * 240);
}

// Replaces every "(0x...)" and "((nil))" by "(P)".
std::string mask(const std::string& text) {
  std::string masked;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = std::string::npos;
    if (text.compare(i, 7, "((nil))") == 0) {
      end = i + 7;
    } else if (text.compare(i, 3, "(0x") == 0) {
      std::size_t j = i + 3;
      while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
      if (j > i + 3 && j < text.size() && text[j] == ')') end = j + 1;
    }
    if (end == std::string::npos) {
      masked += text[i++];
    } else {
      masked += "(P)";
      i = end;
    }
  }
  return masked;
}

const std::string startup_text =
    "VLX starting...\n"
    "mmap second_arm_code_space: got (P)\n"
    "mmap mmsp2_registers: got (P)\n"
    "Opening framebuffers...\n"
    "id (MMSP2 fb0)\nsmem_start (P)\nsmem_len (P)\ntype (P)\ntype_aux: (P)\n"
    "visual (P)\nxpanstep (P)\nypanstep (P)\nywrapstep (P)\nline_length (P)\n"
    "mmio_start (P)\nmmio_len (P)\naccel (P)\n\nmmap fb0: got (P)\n\n"
    "id (MMSP2 fb1)\nsmem_start (P)\nsmem_len (P)\ntype (P)\ntype_aux: (P)\n"
    "visual (P)\nxpanstep (P)\nypanstep (P)\nywrapstep (P)\nline_length (P)\n"
    "mmio_start (P)\nmmio_len (P)\naccel (P)\n\nmmap fb1: got (P)\n\n"
    "mmsp2_mlc_stl_cntl (P)\nmmsp2_mlc_stl_hw (P)\n"
    "mmsp2_mlc_stl_oadr (P)\nmmsp2_mlc_stl_eadr (P)\n"
    "Mapping shared memory...\n"
    "initialise_vlx_common_memory: mmap ram: got (P)\n"
    "Starting second ARM...\n"
    "Striking from a secret base in hyperspace...\n"
    "load_second_arm_code_from_array: transferred (" +
    std::to_string(second_arm_code_length) +
    ") bytes\n"
    "Initialising fast memory map handling...\n"
    "Initialising emulator...\n";

// Start-up, then a run that L and R end in order.
const std::string orderly_run_text = startup_text +
                                     "Initialising frame rate lock...\n"
                                     "Running interactive GP2X loop...\n"
                                     "Saving EEPROM state...\n"
                                     "Turning off second ARM...\n"
                                     "VLX exiting...\n";

// Each test runs in a fresh folder of its own.
class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("vlx-e2e-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    first_picture.clear();
    quit_requested = 0;
    joypad_state = 0;
  }
  void TearDown() override {
    handheld::stop();
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  static void put_cartridge(const char* image = VLX_TEST_CARTRIDGE) { fs::copy_file(image, "Vellicor.jag"); }
  static void start_handheld(handheld::device_fault fault = handheld::device_fault::none) {
    handheld::settings s;
    s.synchronous = true;
    s.fault = fault;
    s.renderer = recording_renderer;
    handheld::start(s);
  }
  fs::path previous;
  fs::path folder;
};

TEST_F(EndToEndTest, TitleStartFramesAndOrderlyEnd) {
  put_cartridge();
  start_handheld();
  ASSERT_TRUE(handheld::set_script("0 START\n3\n12 L R\n"));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = vlx_main();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(mask(out), orderly_run_text);
  EXPECT_EQ(mask(err), "initialise_tom_common_memory: mmap tom: got (P)\n");

  // The title picture was complete before the first frame.
  ASSERT_EQ(first_picture.size(), 320u * 240u);
  for (uint32_t i = 0; i < 320 * 240; ++i) {
    const uint8_t* rgb = splash_image.data() + splash_header_size + i * 3;
    const uint16_t expected = static_cast<uint16_t>(((rgb[0] & 0xF8) << 8) | ((rgb[1] & 0xFC) << 3) | (rgb[2] >> 3));
    ASSERT_EQ(first_picture[i], expected) << i;
  }

  // The cartridge's code ran: its pattern, the routine it called in RAM
  // through the mirror, and its counter.
  EXPECT_EQ(bus_read32(0x1000), 0x56454C4Cu);
  EXPECT_EQ(bus_read16(0x1004), 0x4943u);
  EXPECT_EQ(bus_read8(0x1006), 0x4Fu);
  EXPECT_EQ(bus_read8(0x1007), 0x52u);
  EXPECT_EQ(bus_read32(0x1008), 0x12345678u);
  EXPECT_GT(bus_read32(0x1010), 20000u);

  EXPECT_EQ(handheld::frames(), 12u);
  EXPECT_EQ(handheld::read_register16(dualctrl940_address), 0x82u);  // held in reset
  EXPECT_EQ(handheld::read_register16(sysclkenreg_address) & 1u, 0u);  // clock off
  EXPECT_EQ(quit_requested, 1u);
  EXPECT_EQ(fs::file_size("Vellicor.eeprom"), 128u);
}

TEST_F(EndToEndTest, FailedEepromSaveIsReported) {
  put_cartridge();
  fs::create_directory("Vellicor.eeprom");  // cannot be opened for writing
  start_handheld();
  ASSERT_TRUE(handheld::set_script("0 START L R\n"));
  testing::internal::CaptureStdout();
  const int status = vlx_main();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("Saving EEPROM state...\n"
                     "Couldn't save EEPROM state to Vellicor.eeprom! (Is a directory)\n"
                     "Turning off second ARM...\n"
                     "VLX exiting...\n"),
            std::string::npos);
}

// The GPU copy cartridge (cartridge/gpu_copy.s) keeps a slot for the GPU
// program at this image offset: a word count, then the words, big-endian.
constexpr std::size_t gpu_program_slot = 0x3000;
constexpr std::size_t gpu_program_slot_bytes = 0x200;
// Its guard words around the destination, and where it leaves "DONE".
constexpr uint32_t guard_start = 0x1F00;
constexpr uint32_t guard_end = 0x2200;
constexpr uint32_t done_address = 0x3000;
constexpr uint32_t done = 0x444F4E45;

// Puts the GPU copy cartridge with the program assembled here in its slot.
void put_gpu_copy_cartridge(const std::vector<uint16_t>& words) {
  std::ifstream in(VLX_GPU_COPY_CARTRIDGE, std::ios::binary);
  std::vector<char> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(image.size(), gpu_program_slot + gpu_program_slot_bytes);
  ASSERT_LE(2 * (words.size() + 1), gpu_program_slot_bytes);
  std::size_t at = gpu_program_slot;
  auto put = [&](uint16_t w) {
    image[at++] = static_cast<char>(w >> 8);
    image[at++] = static_cast<char>(w & 0xFF);
  };
  put(static_cast<uint16_t>(words.size()));
  for (uint16_t w : words) put(w);
  std::ofstream("Vellicor.jag", std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
}

TEST_F(EndToEndTest, GpuStartedByThe68000CopiesABlockOfMainRam) {
  using namespace gpu_copy;
  const risc_program copy = risc_assemble(origin, program);
  ASSERT_EQ(copy.error, "");
  put_gpu_copy_cartridge(copy.words);
  ASSERT_FALSE(HasFatalFailure());
  start_handheld();
  ASSERT_TRUE(handheld::set_script("0 START\n3\n8 L R\n"));
  testing::internal::CaptureStdout();
  const int status = vlx_main();
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(mask(out), orderly_run_text);  // nothing reported on the way
  // The 68000 saw GO clear, and the GPU stopped at its last STORE.
  EXPECT_EQ(bus_read32(done_address), done);
  EXPECT_EQ(gpu_state.ctrl & risc_ctrl_go, 0u);
  EXPECT_EQ(gpu_state.pc, origin + 2 * (copy.words.size() - 1));
  for (std::size_t i = 0; i < copy.words.size(); ++i) {
    ASSERT_EQ(bus_read16(origin + 2 * static_cast<uint32_t>(i)), copy.words[i]) << i;
  }

  // The 68000's source pattern, copied exactly, the guards around it kept.
  for (uint32_t i = 0; i < bytes / 2; ++i) {
    const uint16_t expected = static_cast<uint16_t>(0x1234 + i * 0x9E37);
    ASSERT_EQ(bus_read16(source + 2 * i), expected) << i;
    ASSERT_EQ(bus_read16(destination + 2 * i), expected) << i;
  }
  for (uint32_t a = guard_start; a < guard_end; a += 2) {
    if (a == destination) a += bytes;
    ASSERT_EQ(bus_read16(a), 0xEEEEu) << std::hex << a;
  }
  EXPECT_EQ(gpu_state.regs[1], source + bytes);
  EXPECT_EQ(gpu_state.regs[2], destination + bytes);
  EXPECT_EQ(gpu_state.regs[3], 0u);
}

// Ends the process in the child with both streams on standard error.
void run_main_to_stderr() {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  vlx_main();
  std::exit(100);
}

TEST_F(EndToEndTest, MissingCartridge) {
  start_handheld();
  handheld::set_inputs(handheld::input_start);
  EXPECT_EXIT(run_main_to_stderr(), ::testing::ExitedWithCode(255),
              "Initialising emulator...\nCouldn't open rom Vellicor.jag for reading!\n$");
}

TEST_F(EndToEndTest, FailedHostSetUpEndsWithStatusOne) {
  struct setup_case {
    handheld::device_fault fault;
    const char* tail;
  };
  const setup_case cases[] = {
      {handheld::device_fault::dev_mem_missing, "VLX starting...\nmmap second_arm_code_space: got [^\n]*\nmmap failed!\n$"},
      {handheld::device_fault::fb0_missing, "Opening framebuffers...\nFailed to open /dev/fb/0!\n$"},
      {handheld::device_fault::fb1_missing, "mmap fb0: got [^\n]*\n\nFailed to open /dev/fb/1!\n$"},
      {handheld::device_fault::fb1_info_refused, "Error reading fixed information.\n$"},
      {handheld::device_fault::fb0_map_fails, "mmap fb0: got [^\n]*\nmmap failed!\n$"},
  };
  put_cartridge();
  for (const setup_case& c : cases) {
    start_handheld(c.fault);
    EXPECT_EXIT(run_main_to_stderr(), ::testing::ExitedWithCode(1), c.tail);
  }
}

}  // namespace
