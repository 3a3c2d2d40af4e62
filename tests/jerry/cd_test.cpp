/*
 * Drives the CD unit through CD_read and CD_write at offsets from 0xDFFF00. It covers fixed
 * register answers, command responses that repeat until the next command write, a table handed out
 * one entry per read, the EEPROM lines at offset 0x2E that feed cd_eeprom, process exits for
 * unlisted offsets, and the cd_frames_to_msf conversion. The track count and table length are
 * globals that some tests set, so TearDown clears them.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "jerry/cd.h"
#include "jerry/cd_audio.h"
#include "jerry_test_support.h"

namespace {

using jerry_test::stdout_of;

class CdTest : public ::testing::Test {
 protected:
  void SetUp() override { jerry_test::reset_all(); }
  void TearDown() override {
    cd_track_count = 0;
    cd_toc_length = 0;
  }
};

struct CdReadCase {
  uint32_t offset;
  uint32_t value;
};
std::ostream& operator<<(std::ostream& out, const CdReadCase& c) { return out << std::hex << c.offset; }


class CdRead : public CdTest, public ::testing::WithParamInterface<CdReadCase> {};

TEST_P(CdRead, FixedAnswers) {
  uint32_t value = 0xDEAD;
  // stdout_of captures what the read prints, so each fixed answer must also come with no message.
  // 0xDEAD is overwritten only by the read.
  EXPECT_EQ(stdout_of([&] { value = CD_read(0xDFFF00 + GetParam().offset); }), "");
  EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, CdRead,
                         ::testing::Values(CdReadCase{0x00, 0x2800}, CdReadCase{0x02, 0x2800},
                                           CdReadCase{0x04, 0}, CdReadCase{0x06, 0}, CdReadCase{0x10, 0},
                                           CdReadCase{0x12, 0}, CdReadCase{0x14, 0}, CdReadCase{0x16, 0},
                                           CdReadCase{0x2C, 0}, CdReadCase{0x0A, 0x0200},
                                           CdReadCase{0x1A, 0x34}, CdReadCase{0x2E, 8}));

TEST_F(CdTest, SubcodeRegistersReport) {
  for (uint32_t offset : {0x1Eu, 0x20u, 0x22u}) {
    uint32_t value = 1;
    // Each of the three offsets prints the same text and returns 0.
    EXPECT_EQ(stdout_of([&] { value = CD_read(0xDFFF00 + offset); }), "CD subcode data register b");
    EXPECT_EQ(value, 0u);
  }
}

struct ResponseCase {
  uint32_t command;
  uint32_t response;
};
std::ostream& operator<<(std::ostream& out, const ResponseCase& c) {
  return out << std::hex << c.command;
}


class CdResponse : public CdTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(CdResponse, RepeatsUntilTheNextCommand) {
  // The command goes to offset 0x0A and its response is read back from the same offset. A write to
  // offset 0 then drops it, after which the read gives 0x0200, as for command 0.
  CD_write(0xDFFF0A, GetParam().command);
  EXPECT_EQ(CD_read(0xDFFF0A), GetParam().response);
  EXPECT_EQ(CD_read(0xDFFF0A), GetParam().response);
  CD_write(0xDFFF00, 0);
  EXPECT_EQ(CD_read(0xDFFF0A), 0x0200u);
}

// 0x10300 answers like 0x0300, so bit 16 makes no difference. 0x1405 gives 0x0200 while 0x1400 and
// 0x1404 give 0x0402. The 0x15 commands answer under 0x17 and keep their low byte.
INSTANTIATE_TEST_SUITE_P(Cases, CdResponse,
                         ::testing::Values(ResponseCase{0x0300, 0x0402}, ResponseCase{0x0301, 0x0400},
                                           ResponseCase{0x1400, 0x0402}, ResponseCase{0x1404, 0x0402},
                                           ResponseCase{0x1405, 0x0200}, ResponseCase{0x1501, 0x1701},
                                           ResponseCase{0x150A, 0x170A}, ResponseCase{0x7001, 0x7001},
                                           ResponseCase{0x10300, 0x0402}, ResponseCase{0, 0x0200}));

TEST_F(CdTest, TableIsHandedOutWithATrackList) {
  // There are four tracks but a table length of 3: three table entries come out, and then the
  // ordinary response 0x0402 returns.
  cd_track_count = 4;
  cd_toc_length = 3;
  CD_write(0xDFFF0A, 0x1402);
  EXPECT_EQ(CD_read(0xDFFF0A), 0x6001u);
  EXPECT_EQ(CD_read(0xDFFF0A), 0x6200u);
  EXPECT_EQ(CD_read(0xDFFF0A), 0x6302u);
  EXPECT_EQ(CD_read(0xDFFF0A), 0x0402u);
  // A new command starts the table again from its first entry.
  CD_write(0xDFFF0A, 0x1400);
  EXPECT_EQ(CD_read(0xDFFF0A), 0x6001u);
  cd_toc_length = 100;  // never past the table
  // One entry was read above and these 15 reads bring the count to 16, so the seventeenth read is
  // past the table. At most 16 entries come out, even with cd_toc_length 100.
  for (int i = 1; i < 16; ++i) CD_read(0xDFFF0A);
  EXPECT_EQ(CD_read(0xDFFF0A), 0x0402u);
}

TEST_F(CdTest, EepromLines) {
  // As in the next test, 1 then 0 selects, 4 puts a 1 on data in with the clock low, and 6 raises
  // the clock with it.
  for (uint32_t v : {1u, 0u, 4u, 6u}) CD_write(0xDFFF2E, v);
  EXPECT_EQ(cd_eeprom.state, eeprom_command);
  EXPECT_EQ(cd_eeprom.bit_count, 1);
  EXPECT_EQ(cd_eeprom.shift, 2u);  // the 1 clocked in, shifted up
  CD_write(0xDFFF2E, 6);           // clock stays high: no clock
  EXPECT_EQ(cd_eeprom.bit_count, 1);
  EXPECT_EQ(CD_read(0xDFFF2E), 12u);
}

TEST_F(CdTest, EepromReadThroughLines) {
  cd_eeprom.data[7] = 0x8001;
  CD_write(0xDFFF2E, 1);
  CD_write(0xDFFF2E, 0);  // select
  for (int i = 8; i >= 0; --i) {
    // The 9-bit command 0x187, a read at address 7, goes out most significant bit first. Each bit
    // is set up with the clock low and then clocked by raising bit 1.
    const uint32_t bit = ((0x180u | 7u) >> i) & 1;
    CD_write(0xDFFF2E, bit << 2);
    CD_write(0xDFFF2E, bit << 2 | 2);
  }
  uint32_t word = 0;
  // Each of the 16 clocks brings the next data bit, taken from bit 3 of the register, most
  // significant first, so the word rebuilds as 0x8001.
  for (int k = 0; k < 16; ++k) {
    CD_write(0xDFFF2E, 0);
    CD_write(0xDFFF2E, 2);
    word = word << 1 | (CD_read(0xDFFF2E) >> 3 & 1);
  }
  EXPECT_EQ(word, 0x8001u);
}

TEST_F(CdTest, IgnoredWritesChangeNothing) {
  CD_write(0xDFFF0A, 0x0300);
  // Writes to these offsets are accepted but leave the pending command and the line latch as they
  // were.
  for (uint32_t offset : {0x04u, 0x06u, 0x10u, 0x12u, 0x14u, 0x16u, 0x2Cu}) CD_write(0xDFFF00 + offset, 0x1234);
  EXPECT_EQ(cd_unit_state.command, 0x0300u);
  EXPECT_EQ(cd_unit_state.line_latch, 0u);
}

TEST_F(CdTest, UnlistedRegistersEndTheProcess) {
  // EXPECT_EXIT runs each access in a child process. An odd offset such as 0x01 ends the process
  // too.
  EXPECT_EXIT(CD_read(0xDFFF08), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(CD_read(0xDFFF01), ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(CD_write(0xDFFF30, 0), ::testing::ExitedWithCode(255), "");
}

TEST_F(CdTest, FramesToMsf) {
  uint16_t msf[3] = {};
  // The second call below uses 3000 units per minute and 50 per second. On those units, 9150 is 3
  // × 3000 + 3 × 50 + 0. The base is added to the first field, and 0x100 and 0x200 more to the
  // next two, giving 0x6203, 0x6303 and 0x6400.
  cd_frames_to_msf(9150, msf, 0x6200);
  EXPECT_EQ(msf[0], 0x6203);
  EXPECT_EQ(msf[1], 0x6303);
  EXPECT_EQ(msf[2], 0x6400);
  cd_frames_to_msf(12 * 3000 + 2 * 50 + 7, msf, 0);
  EXPECT_EQ(msf[0], 12);
  EXPECT_EQ(msf[1], 0x100 | 2);
  EXPECT_EQ(msf[2], 0x200 | 7);
}

}  // namespace
