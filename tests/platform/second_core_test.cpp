// The simulated ARM core running a small program of the tests' own
// (arm_handshake.s): start and stop from the board's registers, the
// handshake in ARM code, exact instruction counts, exceptions and a
// program that never answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "platform/handheld.h"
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
enum fault_kind : uint32_t { no_fault, undefined, software_interrupt, data_abort, prefetch_abort, never_answer };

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

  // Starts the second core on the test program in place of the built-in one.
  void start(handheld::settings s) {
    map_shared_memory(s);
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
  // Poll (3), take (4), the orders (14), the loop's set-up (3), the loop,
  // return (1), op_busy cleared and back to the poll (3).
  EXPECT_EQ(ten, 3u + 4 + 14 + 3 + 3 * 10 + 1 + 3);
  const uint64_t total = handheld::second_arm_instructions();
  ASSERT_TRUE(picture());
  EXPECT_EQ(handheld::second_arm_instructions() - total, handheld::second_arm_picture_instructions());
}

struct exception_case {
  fault_kind kind;
  uint32_t mode;
  uint32_t return_offset;  // from the faulting instruction to LR
  uint32_t faulting_word;  // 0: not checked
};

// An exception sends the program through its vector to the reset code,
// which keeps the handshake words: it then takes the next request anew.
TEST_F(SecondCoreTest, ExceptionsRestartTheProgramAtItsResetCode) {
  const exception_case cases[] = {
      {undefined, 0x1B, 4, 0xE7F000F0},
      {software_interrupt, 0x13, 4, 0xEF000000},
      // The library reports a data abort at the start of the block that
      // made it, not at the load.
      {data_abort, 0x17, 8, 0},
      {prefetch_abort, 0x17, 4, 0x5000000},
  };
  for (const exception_case& c : cases) {
    SCOPED_TRACE(c.kind);
    start({.synchronous = true, .arm_instruction_budget = 100000});
    set_order(fault, c.kind);
    set_order(pixel_count, 1);
    set_order(pixel_value, 0x7777);
    // Restarted in the middle of the picture: op_busy stays 1.
    EXPECT_FALSE(picture());
    EXPECT_NE(stderr_text.find("has not answered"), std::string::npos) << stderr_text;
    EXPECT_EQ(handheld::second_arm_restarts(), 1u);
    EXPECT_EQ(code_word(resets_word), 2u);
    EXPECT_EQ(tom->op_busy, 1u);
    EXPECT_EQ(tom->op_request, 1u);
    const uint32_t cpsr = code_word(cpsr_word);
    EXPECT_EQ(cpsr & 0x1F, c.mode);
    EXPECT_NE(cpsr & 0x80, 0u);
    const uint32_t lr = code_word(lr_word);
    if (c.kind == prefetch_abort) {
      EXPECT_EQ(lr - c.return_offset, c.faulting_word);
    } else if (c.faulting_word != 0) {
      EXPECT_EQ(code_word(lr - c.return_offset), c.faulting_word);
    }
    EXPECT_EQ(handheld::framebuffer()[0], 0);
    // The next request is drawn.
    tom->op_busy = 0;
    EXPECT_TRUE(picture());
    EXPECT_EQ(handheld::framebuffer()[0], 0x7777);
    handheld::stop();
  }
}

TEST_F(SecondCoreTest, AProgramThatNeverAnswersEndsThePassAtItsBudget) {
  start({.synchronous = true, .arm_instruction_budget = 50000});
  set_order(fault, never_answer);
  EXPECT_FALSE(picture());
  EXPECT_EQ(handheld::second_arm_picture_instructions(), 50000u);
  EXPECT_EQ(tom->op_busy, 1u);
  EXPECT_EQ(handheld::frames(), 1u);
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
// sides, and keeps the protection unit's enable bit (control bit 0) at 0.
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
      {"control: caches on, asynchronous clocks", 1, 0, 0, 0xC0001004},
  };
  for (const cp15_case& c : cases) {
    EXPECT_EQ(handheld::second_arm_cp15(c.crn, c.crm, c.opc2), c.value) << c.what;
  }
}

}  // namespace
