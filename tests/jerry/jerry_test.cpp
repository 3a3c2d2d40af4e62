/*
 * Tests Jerry's register file: joypad matrix reads, the two programmable timers, JINTCTRL,
 * unlisted and odd addresses, SCLK with the DSP slice, initialisation, and routing through the bus
 * page tables. Every test starts from jerry_test::reset_all through the fixture, then drives
 * registers with JerryRegWrite and JerryRegRead or the bus functions. Results are checked as
 * register reads, jerry_struct fields, or text captured from stdout and stderr. The joypad and
 * unlisted-read suites run tables of cases through one test body each.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <vector>

#include "core/memory.h"
#include "core/settings.h"
#include "jerry/jerry.h"
#include "jerry_test_support.h"
#include "risc/risc.h"

namespace {

using jerry_test::stdout_of;

class JerryTest : public ::testing::Test {
 protected:
  // Every test starts from reset state, so values left by one test never reach another.
  void SetUp() override { jerry_test::reset_all(); }
};

// One joypad row: js is written to 0xF14000, joypad and ntsc are set before reading, and joystick
// and joybuts are the expected reads of 0xF14000 and 0xF14002.
struct JoypadCase {
  const char* name;
  uint16_t js;
  uint32_t joypad;
  uint32_t ntsc;
  uint32_t joystick;
  uint32_t joybuts;
};
// Printing only the name makes failure messages identify the case.
std::ostream& operator<<(std::ostream& out, const JoypadCase& c) { return out << c.name; }


class JoypadMatrix : public JerryTest, public ::testing::WithParamInterface<JoypadCase> {};

TEST_P(JoypadMatrix, Reads) {
  const JoypadCase& c = GetParam();
  JerryRegWrite(0xF14000, c.js);
  joypad_state = c.joypad;
  ntsc_mode = c.ntsc;
  EXPECT_EQ(JerryRegRead(0xF14000), c.joystick);
  EXPECT_EQ(JerryRegRead(0xF14002), c.joybuts);
}

// In row1_lines, js 0xFFFD selects row 1, whose joypad bits 12 to 15 clear joystick bits 8 to 11
// (0xF0FF) and whose bits 2 and 3 clear joybuts bits 0 and 1 (0xFFFFFFFC); pal_clears_bit4 shows
// ntsc 0 clearing joybuts bit 4 with no buttons pressed.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoypadMatrix,
    ::testing::Values(
        JoypadCase{"no_row", 0xFFFF, 0xFFFFFFFF, 1, 0xFFFF, 0xFFFFFFFF},
        JoypadCase{"row0_up", 0xFFFE, 1u << 8, 1, 0xFEFF, 0xFFFFFFFF},
        JoypadCase{"row0_select", 0xFFFE, 1u << 0, 1, 0xFFFF, 0xFFFFFFFE},
        JoypadCase{"row1_lines", 0xFFFD, 0xFu << 12 | 3u << 2, 1, 0xF0FF, 0xFFFFFFFC},
        JoypadCase{"row1_ignores_row0", 0xFFFD, 0xFu << 8 | 3u, 1, 0xFFFF, 0xFFFFFFFF},
        JoypadCase{"rows_ored", 0xFFF0, 1u << 3 | 1u << 7, 1, 0xFFFF, 0xFFFFFFFD},
        JoypadCase{"row3_lines", 0xFFF7, 0xFu << 20 | 1u << 6, 1, 0xF0FF, 0xFFFFFFFE},
        JoypadCase{"joypad2_rows_read_nothing", 0xFF0F, 0xFFFFFFFF, 1, 0xFFFF, 0xFFFFFFFF},
        JoypadCase{"high_bits_select_nothing", 0x00FF, 0xFFFFFFFF, 1, 0xFFFF, 0xFFFFFFFF},
        JoypadCase{"pal_clears_bit4", 0xFFFF, 0, 0, 0xFFFF, 0xFFFFFFEF}),
    [](const auto& info) { return std::string(info.param.name); });

// With all four row lines high, no buttons are read, so bit 0 alone shows the EEPROM's data-out
// line after the 9-bit command.
TEST_F(JerryTest, JoystickBitZeroIsEepromDataOut) {
  JerryRegWrite(0xF14000, 0xFFFF);
  jerry_test::cart_select();
  jerry_test::cart_send(0b110000011, 9);  // READ word 3: data-out reads 0 first
  EXPECT_EQ(JerryRegRead(0xF14000), 0xFFFEu);
}

struct TimerStep {
  uint32_t prescale;
  uint32_t divide;
};

// Prescale reads 100 at every sample point, so each step ends on a reload, and the divider cycles
// back to 3 after 1.
TEST_F(JerryTest, TimerDividerSequence) {
  JerryRegWrite(0xF10000, 100);
  JerryRegWrite(0xF10002, 3);
  const std::vector<TimerStep> expected = {{100, 2}, {100, 1}, {100, 3}, {100, 2}};
  for (const TimerStep& step : expected) {
    jerry_pit_tick(2 * 5000);  // one scheduler step: 20,000 system clocks
    EXPECT_EQ(JerryRegRead(0xF10036), step.prescale);
    EXPECT_EQ(JerryRegRead(0xF10038), step.divide);
  }
}

// The prescaler drops by one per system clock: 1000 minus 200 clocks is 800, and 800 more clocks
// reach zero, which reloads 1000 and takes the divider from 5 to 4.
TEST_F(JerryTest, TimerPrescalerCountsDownAndRunsOutAtZero) {
  JerryRegWrite(0xF10004, 1000);
  JerryRegWrite(0xF10006, 5);
  jerry_pit_tick(100);  // 200 clocks
  EXPECT_EQ(JerryRegRead(0xF1003A), 800u);
  EXPECT_EQ(JerryRegRead(0xF1003C), 5u);
  jerry_pit_tick(400);  // exactly the rest: runs out
  EXPECT_EQ(JerryRegRead(0xF1003A), 1000u);
  EXPECT_EQ(JerryRegRead(0xF1003C), 4u);
}

// Writing 0 to JPIT1 stops timer 1: its prescaler reads 0 while the divider keeps 8.
TEST_F(JerryTest, TimerStopsAndKeepsDivider) {
  JerryRegWrite(0xF10000, 10);
  JerryRegWrite(0xF10002, 9);
  jerry_pit_tick(100);
  EXPECT_EQ(JerryRegRead(0xF10038), 8u);
  JerryRegWrite(0xF10000, 0);
  jerry_pit_tick(100);
  EXPECT_EQ(JerryRegRead(0xF10036), 0u);
  EXPECT_EQ(JerryRegRead(0xF10038), 8u);
}

// With the divider counter at 0, a run-out wraps it to 0xFFFF, a 16-bit value.
TEST_F(JerryTest, TimerDividerWrapsFromZero) {
  JerryRegWrite(0xF10004, 10);  // divider counter still 0
  jerry_pit_tick(100);
  EXPECT_EQ(JerryRegRead(0xF1003C), 0xFFFFu);
}

// Zeroing the reload value lets the running prescaler finish once, taking the divider from 4 to 3,
// and then stops the timer.
TEST_F(JerryTest, TimerReloadValueZeroStopsAfterRunOut) {
  JerryRegWrite(0xF10000, 10);
  JerryRegWrite(0xF10002, 4);
  jerry.pit1_prescale = 0;  // reload value only
  jerry_pit_tick(100);
  EXPECT_EQ(jerry.pit1_divide_count, 3u);
  jerry_pit_tick(100);
  EXPECT_EQ(jerry.pit1_divide_count, 3u);
}

// A JPIT4 write sets both the divider's reload value and its counter.
TEST_F(JerryTest, Jpit4SetsReloadAndCounter) {
  JerryRegWrite(0xF10006, 0x10007);  // only the low 16 bits count
  EXPECT_EQ(jerry.pit2_divide, 7u);
  EXPECT_EQ(JerryRegRead(0xF1003C), 7u);
}

// Both values are stored, but only 0x01 prints the message.
TEST_F(JerryTest, JintctrlStoredAndReported) {
  EXPECT_EQ(stdout_of([] { JerryRegWrite(0xF10020, 0x40); }), "");
  EXPECT_EQ(jerry.jintctrl, 0x40u);
  EXPECT_EQ(stdout_of([] { JerryRegWrite(0xF10020, 0x01); }), "68K Jerry interrupts");
  EXPECT_EQ(jerry.jintctrl, 0x01u);
}

struct ReadCase {
  uint32_t address;
  const char* message;
};
// The address is printed in hex to identify the case.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
  return out << std::hex << c.address;
}


class UnlistedReads : public JerryTest, public ::testing::WithParamInterface<ReadCase> {};

// value starts at 1 so the check proves the read returned 0 rather than leaving it unset.
TEST_P(UnlistedReads, AnswerZeroWithMessage) {
  uint32_t value = 1;
  EXPECT_EQ(stdout_of([&] { value = JerryRegRead(GetParam().address); }), GetParam().message);
  EXPECT_EQ(value, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnlistedReads,
                         ::testing::Values(ReadCase{0xF14001, "Jerry byte read"},
                                           ReadCase{0xF10037, "Jerry byte read"},
                                           ReadCase{0xF10000, "Jerry reg read"},
                                           ReadCase{0xF1A150, "Jerry reg read"},
                                           ReadCase{0xF1A154, "Jerry reg read"},
                                           ReadCase{0xF1FFFE, "Jerry reg read"}));

// The snapshot is taken after the JS write, so the byte-wise comparison of the whole struct also
// covers that field.
TEST_F(JerryTest, UnlistedWriteChangesNothing) {
  JerryRegWrite(0xF14000, 0x1234);
  const jerry_struct before = jerry;
  EXPECT_EQ(stdout_of([] { JerryRegWrite(0xF10010, 0xFFFF); }), "Jerry reg write");
  EXPECT_EQ(stdout_of([] { JerryRegWrite(0xF14002, 0xFFFF); }), "");  // JOYBUTS: ignored
  EXPECT_EQ(std::memcmp(&before, &jerry, sizeof jerry), 0);
}

// An odd address on a word write ends the process with status 255.
TEST_F(JerryTest, OddWriteEndsTheProcess) {
  EXPECT_EXIT(JerryRegWrite(0xF14001, 0), ::testing::ExitedWithCode(255), "");
}

// Writing 0 to the SCLK high half is silent; a nonzero value ends the process.
TEST_F(JerryTest, SclkHighHalf) {
  EXPECT_EQ(stdout_of([] { JerryRegWrite(0xF1A150, 0); }), "");
  EXPECT_EXIT(JerryRegWrite(0xF1A150, 1), ::testing::ExitedWithCode(255), "");
}

// Before any SCLK write the slice is 4096; in this test and the bus test, the slice comes out as
// half of sample_period (16384 and 8192, 1280 and 640).
TEST_F(JerryTest, DspSliceFollowsSclk) {
  jerry_set_dsp_slice();
  EXPECT_EQ(dsp_state.slice, 4096u);
  testing::internal::CaptureStderr();
  JerryRegWrite(0xF1A152, 0x13);
  JerryRegWrite(0xF1A152, 0xFF);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SoundSetFreq(20774)\nSoundSetFreq(1622)\n");
  EXPECT_EQ(jerry.sample_period, 16384u);
  EXPECT_EQ(dsp_state.slice, 8192u);
}

// Initialisation zeroes all of jerry_struct, the DSP's local RAM and its PC, yet sets the DSP's id
// to 1.
TEST_F(JerryTest, InitialiseClearsJerryAndDsp) {
  JerryRegWrite(0xF14000, 0x1234);
  jerry.cart_eeprom.data[5] = 7;
  dsp_local_ram[100] = 9;
  dsp_state.pc = 0xF1B010;
  initialise_jerry();
  const jerry_struct zero{};
  EXPECT_EQ(std::memcmp(&jerry, &zero, sizeof jerry), 0);
  EXPECT_EQ(dsp_local_ram[100], 0);
  EXPECT_EQ(dsp_state.pc, 0u);
  EXPECT_EQ(dsp_state.id, 1u);
}

TEST_F(JerryTest, DspWindowOddReadAnswersItself) {
  uint32_t value = 1;
  EXPECT_EQ(stdout_of([&] { value = JerryDspRegRead(0xF1A117); }), "DSP byte read");
  EXPECT_EQ(value, 0u);
}

// Word accesses through the bus page tables reach Jerry, its audio registers
// or the DSP's window.
class JerryBusTest : public JerryTest {
 protected:
  void SetUp() override {
    JerryTest::SetUp();
    // jaguar_ram is pointed at a zeroed buffer of ram_size before the page tables are built.
    ram.assign(ram_size, 0);
    jaguar_ram = ram.data();
    initialise_fast_memory_map();
  }
  std::vector<uint8_t> ram;
};

// 0xF1A150 reaches Jerry's unlisted-read path while 0xF1A160 does not; stderr is captured to keep
// the SoundSetFreq line out of the output.
TEST_F(JerryBusTest, AudioRegistersStayWithJerry) {
  EXPECT_EQ(stdout_of([] { bus_read16(0xF1A150); }), "Jerry reg read");
  EXPECT_EQ(stdout_of([] { bus_read16(0xF1A160); }).find("Jerry"), std::string::npos);
  testing::internal::CaptureStderr();
  bus_write16(0xF1A152, 0x113);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(jerry.sclk, 0x113u);
  EXPECT_EQ(jerry.sample_period, 1280u);
  EXPECT_EQ(dsp_state.slice, 640u);
}

TEST_F(JerryBusTest, TimersAndJoypadOnTheBus) {
  // A long write splits into two word writes: the high half to 0xF10000 and the low half to
  // 0xF10002.
  bus_write32(0xF10000, 100u << 16 | 3u);  // JPIT1 and JPIT2 in one long write
  EXPECT_EQ(jerry.pit1_prescale, 100u);
  EXPECT_EQ(jerry.pit1_divide_count, 3u);
  bus_write16(0xF14000, 0xFFFE);
  joypad_state = 1u << 8;
  EXPECT_EQ(bus_read16(0xF14000), 0xFEFFu);
  EXPECT_EQ(bus_read8(0xF14000), 0u);  // byte reads never reach Jerry
}

// The window keeps the low six address bits, so it repeats every 64 bytes.
TEST_F(JerryBusTest, DspWindowRepeats) {
  // 0xF1A102, 0xF1A142 and 0xF1A1C2 share low six bits 0x02, and the writes at 0x190 and 0x192
  // land on offsets 0x10 and 0x12, the PC halves.
  dsp_state.z_flag = 1;
  EXPECT_EQ(bus_read16(0xF1A102), 1u);
  EXPECT_EQ(bus_read16(0xF1A142), 1u);
  EXPECT_EQ(bus_read16(0xF1A1C2), 1u);
  bus_write16(0xF1A110 + 0x80, 0x00F1);  // PC high half
  bus_write16(0xF1A112 + 0x80, 0xB020);
  EXPECT_EQ(dsp_state.pc, 0xF1B020u);
  // Odd write addresses reach the control registers too.
  EXPECT_EQ(stdout_of([] { bus_write16(0xF1A101, 0); }), "RISC reg write JagRISC_regwrite");
}

}  // namespace
