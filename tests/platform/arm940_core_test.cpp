// The simulated ARM core running a small program of the tests' own
// (arm_handshake.s): start and stop from the board's registers, the
// handshake in ARM code, exact instruction counts, exceptions and a
// program that never answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "platform/simulated/handheld.h"
#include "platform/platform.h"
#include "platform/second_arm_image.h"
#include "platform/test_support.h"
#include "tom/tom.h"

namespace {

using namespace std::chrono_literals;

// The program's words in the code space and its orders in main RAM.
constexpr uint32_t resets_word = 0x80000;
constexpr uint32_t cpsr_word = 0x80004;
constexpr uint32_t lr_word = 0x80008;
enum order : uint32_t { fault = 0, pixel_count = 4, pixel_value = 8 };
enum fault_kind : uint32_t {
  no_fault,
  undefined,  // 1 to 4: in the reset code, on the first boot
  software_interrupt,
  data_abort,
  prefetch_abort,
  never_answer,
  undefined_in_picture,
  undefined_every_boot,
};

uint32_t code_word(uint32_t address) {
  uint32_t word;
  std::memcpy(&word, second_arm_code_space + address, sizeof word);
  return word;
}

void set_order(order which, uint32_t value) { std::memcpy(jaguar_ram + which, &value, sizeof value); }

class SecondCoreTest : public ::testing::Test {
 protected:
  void TearDown() override { handheld::stop(); }

  // Powers the handheld on and maps what the handshake needs.
  void map_shared_memory(handheld::settings s) {
    handheld::start(s);
    forget_platform_state();
    ::map_shared_memory();
  }
  // The same in a death test's child, whose standard error the test reads:
  // standard output goes nowhere, the Tom record's mapping line stays.
  void map_shared_memory_in_child(handheld::settings s) {
    handheld::start(s);
    forget_platform_state();
    std::fflush(stdout);
    const int saved = dup(1);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, 1);
    open_dev_mem();
    map_host_memory();
    open_framebuffers();
    initialise_tom_common_memory();
    initialise_vlx_common_memory();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(nowhere);
  }

  // Starts the second core on the test program in place of the built-in one.
  void start(handheld::settings s) {
    map_shared_memory(s);
    load_and_release();
  }
  void start_in_child(handheld::settings s) {
    map_shared_memory_in_child(s);
    load_and_release();
  }
  void load_and_release() {
    std::ifstream file(VLX_ARM_HANDSHAKE, std::ios::binary);
    const std::vector<char> program{std::istreambuf_iterator<char>(file), {}};
    ASSERT_FALSE(program.empty());
    arm940_hold_reset(2);
    std::memcpy(second_arm_code_space, program.data(), program.size());
    // Where the simulation finds the record: the program's word for it.
    const uint32_t record = shared_memory::second_core_tom_record;
    std::memcpy(second_arm_code_space + second_arm_symbols::second_arm_tom_record_address, &record, sizeof record);
    arm940_clock_on();
    arm940_run(2);
  }

  // One render request in synchronous mode; true when the core answered.
  bool picture() {
    testing::internal::CaptureStderr();
    request_second_arm_render();
    stderr_text = testing::internal::GetCapturedStderr();
    return handheld::second_arm_answered();
  }
  std::string stderr_text;
};

TEST_F(SecondCoreTest, AnswersEachRequestInArmCode) {
  start({.synchronous = true});
  set_order(pixel_count, 320);
  set_order(pixel_value, 0xBEEF);
  EXPECT_EQ(handheld::frames(), 0u);
  ASSERT_TRUE(picture());
  EXPECT_EQ(tom->op_request, 1u);
  EXPECT_EQ(tom->op_busy, 0u);
  EXPECT_EQ(handheld::frames(), 1u);
  EXPECT_EQ(handheld::framebuffer()[319], 0xBEEF);
  EXPECT_EQ(handheld::framebuffer()[320], 0);
  EXPECT_EQ(code_word(resets_word), 1u);
  EXPECT_EQ(handheld::second_arm_restarts(), 0u);
  set_order(pixel_value, 0x1234);
  ASSERT_TRUE(picture());
  EXPECT_EQ(handheld::framebuffer()[0], 0x1234);
  EXPECT_EQ(handheld::frames(), 2u);
  // Held in reset, the core answers nothing; released, it starts afresh
  // from its reset code.
  turn_off_second_arm();
  EXPECT_FALSE(picture());
  EXPECT_EQ(tom->op_request, 0u);
  EXPECT_EQ(handheld::frames(), 2u);
  EXPECT_FALSE(handheld::second_arm_running());
  arm940_clock_on();
  arm940_run(2);
  ASSERT_TRUE(picture());
  EXPECT_EQ(code_word(resets_word), 2u);
  EXPECT_EQ(handheld::frames(), 3u);
}

// Each pixel costs three instructions (store, count, branch); the rest of a
// request is the same every time.
TEST_F(SecondCoreTest, CountsInstructionsExactly) {
  start({.synchronous = true});
  set_order(pixel_count, 10);
  ASSERT_TRUE(picture());  // the first also runs the reset code
  ASSERT_TRUE(picture());
  const uint64_t ten = handheld::second_arm_picture_instructions();
  set_order(pixel_count, 1000);
  ASSERT_TRUE(picture());
  EXPECT_EQ(handheld::second_arm_picture_instructions() - ten, 3u * 990);
  // Poll (3), take (4), the orders (5), the loop's set-up (3), the loop,
  // return (1), op_busy cleared and back to the poll (3).
  EXPECT_EQ(ten, 3u + 4 + 5 + 3 + 3 * 10 + 1 + 3);
  const uint64_t total = handheld::second_arm_instructions();
  ASSERT_TRUE(picture());
  EXPECT_EQ(handheld::second_arm_instructions() - total, handheld::second_arm_picture_instructions());
}

struct exception_case {
  fault_kind kind;
  const char* name;
  uint32_t mode;
  uint32_t return_offset;  // from the reported address to LR
  uint32_t faulting_word;  // 0: not checked
};

// An exception sends the program through its vector to the reset code; the
// first is reported with where it happened, and the program then answers.
TEST_F(SecondCoreTest, ExceptionsRestartTheProgramAtItsResetCode) {
  const exception_case cases[] = {
      {undefined, "undefined instruction", 0x1B, 4, 0xE7F000F0},
      {software_interrupt, "software interrupt", 0x13, 4, 0xEF000000},
      // The library reports a data abort at the start of the block that
      // made it, not at the load.
      {data_abort, "data abort", 0x17, 8, 0},
      {prefetch_abort, "prefetch abort", 0x17, 4, 0},
  };
  for (const exception_case& c : cases) {
    SCOPED_TRACE(c.name);
    start({.synchronous = true});
    set_order(fault, c.kind);
    set_order(pixel_count, 1);
    set_order(pixel_value, 0x7777);
    EXPECT_TRUE(picture());
    EXPECT_EQ(handheld::second_arm_restarts(), 1u);
    EXPECT_EQ(code_word(resets_word), 2u);
    EXPECT_EQ(handheld::framebuffer()[0], 0x7777);
    const uint32_t cpsr = code_word(cpsr_word);
    EXPECT_EQ(cpsr & 0x1F, c.mode);
    EXPECT_NE(cpsr & 0x80, 0u);
    const uint32_t at = code_word(lr_word) - c.return_offset;
    if (c.faulting_word != 0) {
      EXPECT_EQ(code_word(at), c.faulting_word);
    }
    if (c.kind == prefetch_abort) {
      EXPECT_EQ(at, 0x5000000u);
    }
    char expected[80];
    std::snprintf(expected, sizeof expected, "second core: %s at 0x%X\n", c.name, at);
    EXPECT_EQ(stderr_text, expected);
    handheld::stop();
  }
}

// Programs that never answer: one spinning in the middle of a picture, one
// restarted in the middle of a picture (op_busy stays 1, so the main core
// would wait for good) and one that faults on every boot (it never takes
// the request). Each ends the run with status 255 and says so, in both
// modes.
TEST_F(SecondCoreTest, AProgramThatNeverAnswersEndsTheRun) {
  const struct {
    fault_kind kind;
    const char* message;
  } cases[] = {
      {never_answer, "\nsecond core: no answer to the render request after 50000 instructions, at 0x[0-9A-F]+\n$"},
      {undefined_in_picture,
       "\nsecond core: undefined instruction at 0x[0-9A-F]+\n"
       "second core: no answer to the render request after [0-9]+ instructions, at 0x[0-9A-F]+\n$"},
      {undefined_every_boot,
       "\nsecond core: undefined instruction at 0x[0-9A-F]+\n"
       "(second core: undefined instruction at 0x[0-9A-F]+; restarted [0-9]+ times\n)*"
       "second core: no answer to the render request after [0-9]+ instructions, at 0x[0-9A-F]+\n$"},
  };
  for (const auto& c : cases) {
    for (const bool synchronous : {true, false}) {
      SCOPED_TRACE(std::to_string(c.kind) + (synchronous ? " synchronous" : " threaded"));
      EXPECT_EXIT(
          {
            start_in_child({.synchronous = synchronous, .arm_instruction_budget = 50000});
            set_order(fault, c.kind);
            set_order(pixel_count, 1);
            for (int i = 0; i < 2; ++i) {
              request_second_arm_render();
              eventually([] { return load_atomic(tom->op_request) != 0; });
              wait_second_arm_idle();
            }
            std::exit(0);
          },
          ::testing::ExitedWithCode(255), synchronous || c.kind != never_answer ? c.message : "no answer");
    }
  }
}

// Where the built-in program's main loop calls its picture routine (a BL),
// in the code space or in the image.
uint32_t picture_routine_in(const uint8_t* program) {
  for (uint32_t at = second_arm_symbols::second_arm_main_loop; at < second_arm_symbols::second_arm_main_loop + 0x80;
       at += 4) {
    uint32_t word;
    std::memcpy(&word, program + at, sizeof word);
    if ((word & 0xFF000000) == 0xEB000000) {
      return at + 8 + static_cast<uint32_t>(static_cast<int32_t>(word << 8) >> 6);
    }
  }
  return 0;
}
uint32_t picture_routine() { return picture_routine_in(second_arm_code_space); }
uint32_t picture_routine_of_image() { return picture_routine_in(second_arm_code_array.bytes); }

// The built-in program with the first words of its picture routine
// overwritten, as in the handheld's memory gone bad: the run ends with a
// message and status 255 at the first picture, in both modes, with the
// bound left as it is.
TEST_F(SecondCoreTest, CorruptedBuiltInProgramEndsTheRun) {
  const struct {
    const char* name;
    std::vector<uint32_t> words;
    const char* exception;
  } cases[] = {
      {"b .", {0xEAFFFFFE}, nullptr},
      {"undefined instruction", {0xE7F000F0}, "undefined instruction"},
      {"load outside memory", {0xE3A00405, 0xE5900000}, "data abort"},  // mov r0, #0x5000000; ldr r0, [r0]
  };
  for (const auto& c : cases) {
    for (const bool synchronous : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (synchronous ? " synchronous" : " threaded"));
      // The whole run in the child, whose threads it starts itself.
      const auto run = [&] {
        map_shared_memory_in_child({.synchronous = synchronous});
        arm940_hold_reset(2);
        std::memcpy(second_arm_code_space, second_arm_code_array.bytes, second_arm_code_length);
        const uint32_t at = picture_routine();
        for (std::size_t i = 0; i < c.words.size(); ++i) {
          std::memcpy(second_arm_code_space + at + 4 * i, &c.words[i], 4);
        }
        arm940_clock_on();
        arm940_run(2);
        for (int i = 0; i < 2; ++i) {
          wait_second_arm_idle();
          request_second_arm_render();
          eventually([] { return load_atomic(tom->op_request) != 0; });
        }
        wait_second_arm_idle();
        std::exit(0);
      };
      const uint32_t at = picture_routine_of_image();
      ASSERT_NE(at, 0u);
      char expected[200];
      if (c.exception != nullptr) {
        std::snprintf(expected, sizeof expected,
                      "\nsecond core: %s at 0x%X\nsecond core: no answer to the render request after [0-9]+ "
                      "instructions, at 0x[0-9A-F]+\n$",
                      c.exception, at);
      } else {
        std::snprintf(expected, sizeof expected,
                      "\nsecond core: no answer to the render request after [0-9]+ instructions, at 0x%X\n$", at);
      }
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(255), expected);
    }
  }
}

// The built-in program's poll loop: where the first conditional branch back
// in its main loop goes.
uint32_t poll_loop_of_image() {
  const uint32_t main_loop = second_arm_symbols::second_arm_main_loop;
  for (uint32_t at = main_loop; at < main_loop + 0x80; at += 4) {
    uint32_t word;
    std::memcpy(&word, second_arm_code_array.bytes + at, sizeof word);
    const bool conditional_branch = (word & 0x0F000000) == 0x0A000000 && (word >> 28) != 0xE;
    if (conditional_branch && (word & 0x00800000) != 0) {
      return at + 8 + static_cast<uint32_t>(static_cast<int32_t>(word << 8) >> 6);
    }
  }
  return 0;
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The built-in program failing before it takes a request: its poll loop
// patched to `b .`, a fault in its reset code on every boot, its record's
// address gone bad (a data abort in the poll loop). The main core's request
// is never taken, and the run ends with a message and status 255 in both
// modes (threaded, counted in the core's instructions from the request,
// whatever the host's speed), with the bound left as it is.
TEST_F(SecondCoreTest, AProgramThatTakesNoRequestEndsTheRun) {
  const uint32_t poll = poll_loop_of_image();
  ASSERT_NE(poll, 0u);
  const std::string no_answer = "second core: no answer to the render request after [0-9]+ instructions, at ";
  const std::string reset = hex(second_arm_symbols::second_arm_reset);
  const struct {
    const char* name;
    uint32_t address;
    uint32_t word;
    std::string message;
  } cases[] = {
      {"poll loop b .", poll, 0xEAFFFFFE, "\n" + no_answer + hex(poll) + "\n$"},
      {"undefined instruction in the reset code", second_arm_symbols::second_arm_reset, 0xE7F000F0,
       "\nsecond core: undefined instruction at " + reset + "\n(second core: undefined instruction at " + reset +
           "; restarted [0-9]+ times\n)*" + no_answer + "0x[0-9A-F]+\n$"},
      {"record address outside memory", second_arm_symbols::second_arm_tom_record_address, 0x5000000,
       "\nsecond core: data abort at (0x[0-9A-F]+)\n(second core: data abort at 0x[0-9A-F]+; restarted [0-9]+ "
       "times\n)*" +
           no_answer + "0x[0-9A-F]+\n$"},
  };
  for (const auto& c : cases) {
    for (const bool synchronous : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (synchronous ? " synchronous" : " threaded"));
      const auto run = [&] {
        map_shared_memory_in_child({.synchronous = synchronous});
        arm940_hold_reset(2);
        std::memcpy(second_arm_code_space, second_arm_code_array.bytes, second_arm_code_length);
        std::memcpy(second_arm_code_space + c.address, &c.word, sizeof c.word);
        arm940_clock_on();
        arm940_run(2);
        request_second_arm_render();
        // The main core goes on, its request untaken; a guard against a
        // run that never ends, not a measure.
        const auto give_up = std::chrono::steady_clock::now() + 5min;
        while (load_atomic(tom->op_request) == 0 && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(1ms);
        }
        std::exit(0);
      };
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(255), c.message);
    }
  }
}

// Threaded, a program that faults at once on every boot is reported once
// and then by its count, at most once a second, and its core naps (50 us)
// after every restart. The test follows the standard error as it is
// written and counts what it says, whatever the machine's speed.
TEST_F(SecondCoreTest, ThreadedCoreReportsRepeatedRestarts) {
  map_shared_memory({});
  set_order(fault, undefined_every_boot);
  const std::string log = test_output_path("restarts.txt");
  const auto read_log = [&] {
    std::ifstream file(log, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), {}};
  };
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  const auto started = std::chrono::steady_clock::now();
  load_and_release();
  const bool counted =
      eventually([&] { return handheld::second_arm_restarts() > 100 && read_log().find("; restarted ") != std::string::npos; });
  const uint32_t restarts = handheld::second_arm_restarts();
  handheld::stop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  const std::string text = read_log();
  ASSERT_TRUE(counted) << restarts << " restarts in " << seconds << " s:\n" << text;
  const std::size_t first_end = text.find('\n');
  ASSERT_NE(first_end, std::string::npos);
  const std::string first = text.substr(0, first_end);
  EXPECT_EQ(first.rfind("second core: undefined instruction at 0x", 0), 0u) << text;
  EXPECT_EQ(first.find(';'), std::string::npos) << text;
  EXPECT_NE(text.find(first + "; restarted "), std::string::npos) << text;
  // The first line, then a count at most once a second.
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1 + static_cast<long>(seconds)) << text;
  // No host core burnt on restarts: at least a nap between two.
  EXPECT_LE(restarts, 1 + static_cast<uint64_t>(seconds * 1e6 / 50)) << seconds << " s";
}

TEST_F(SecondCoreTest, ThreadedCoreServesBetweenStartAndStop) {
  start({});
  set_order(pixel_count, 320 * 239);
  set_order(pixel_value, 0x0F0F);
  for (uint32_t i = 1; i <= 3; ++i) {
    wait_second_arm_idle();
    request_second_arm_render();
    EXPECT_TRUE(eventually([] { return load_atomic(tom->op_request) == 1 && load_atomic(tom->op_busy) == 0; }));
    EXPECT_EQ(handheld::frames(), i);
  }
  EXPECT_EQ(handheld::framebuffer()[320 * 239 - 1], 0x0F0F);
  EXPECT_TRUE(handheld::second_arm_running());
  turn_off_second_arm();
  EXPECT_TRUE(eventually([] { return !handheld::second_arm_running(); }));
  request_second_arm_render();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(load_atomic(tom->op_request), 0u);
  EXPECT_EQ(handheld::frames(), 3u);
}

struct cp15_case {
  const char* what;
  uint32_t crn, crm, opc2;
  uint32_t value;
};

// The built-in program's reset code, read back from the emulated core after
// its first picture. The library's ARM946 has one region register for both
// sides, and keeps the protection unit's enable bit (control bit 0) at 0:
// that bit cannot be read back, so the word the reset code writes to the
// control register is read from the program itself.
TEST_F(SecondCoreTest, BuiltInResetCodeSetsUpTheProtectionUnitAndCaches) {
  map_shared_memory({.synchronous = true, .core = handheld::second_core::arm});
  testing::internal::CaptureStdout();
  start_second_arm();
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(handheld::second_arm_cp15(1, 0, 0).has_value());  // not run yet
  request_second_arm_render();
  ASSERT_TRUE(handheld::second_arm_answered());
  const cp15_case cases[] = {
      {"region 0: base 0, 4 GB, enabled", 6, 0, 0, 0x3F},
      {"region 1: base 0, 1 MB, enabled", 6, 1, 0, 0x27},
      {"data cached in region 1", 2, 0, 0, 2},
      {"instructions cached everywhere", 2, 0, 1, 1},
      {"data write-buffered in region 1", 3, 0, 0, 2},
      {"data access: full in regions 0 and 1", 5, 0, 0, 0xF},
      {"instruction access: full in regions 0 and 1", 5, 0, 1, 0xF},
      {"control: caches on, asynchronous clocks (bit 0 not kept by the library)", 1, 0, 0, 0xC0001004},
  };
  for (const cp15_case& c : cases) {
    EXPECT_EQ(handheld::second_arm_cp15(c.crn, c.crm, c.opc2), c.value) << c.what;
  }

  // The reset code loads the control word from its literal pool just before
  // it writes it: LDR r0, [pc, #n]; MCR p15, 0, r0, c1, c0, 0.
  constexpr uint32_t write_control = 0xEE010F10;
  constexpr uint32_t load_r0_from_pc = 0xE59F0000;
  uint32_t control_word = 0;
  for (uint32_t at = second_arm_symbols::second_arm_reset + 4; at < second_arm_symbols::second_arm_main_loop; at += 4) {
    const uint32_t load = code_word(at - 4);
    if (code_word(at) == write_control && (load & 0xFFFFF000) == load_r0_from_pc) {
      control_word = code_word(at - 4 + 8 + (load & 0xFFF));
    }
  }
  EXPECT_EQ(control_word, 0xC0001005u) << "protection unit, both caches, asynchronous clocks";
}

}  // namespace
