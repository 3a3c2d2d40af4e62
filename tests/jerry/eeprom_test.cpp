#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jerry/eeprom.h"
#include "jerry/jerry.h"
#include "jerry_test_support.h"

namespace {

using jerry_test::cart_clock;
using jerry_test::cart_data_out;
using jerry_test::cart_select;
using jerry_test::cart_send;

eeprom_struct& cart() { return jerry.cart_eeprom; }

class EepromTest : public ::testing::Test {
 protected:
  void SetUp() override { jerry_test::reset_all(); }
};

constexpr uint32_t read_command(uint32_t a) { return 0x180 | a; }
constexpr uint32_t write_command(uint32_t a) { return 0x140 | a; }
constexpr uint32_t ewen = 0x130;
constexpr uint32_t ewds = 0x100;

TEST_F(EepromTest, ReadShiftsOutMostSignificantBitFirst) {
  cart().data[3] = 0xA5C3;
  cart_select();
  cart_send(read_command(3), 9);
  EXPECT_EQ(cart_data_out(), 0u);
  for (int k = 1; k <= 16; ++k) {
    cart_clock();
    EXPECT_EQ(cart_data_out(), (0xA5C3u >> (16 - k)) & 1) << "clock " << k;
  }
  EXPECT_EXIT(cart_clock(), ::testing::ExitedWithCode(255), "");
}

TEST_F(EepromTest, WriteStoresWordAndReadsBack) {
  cart_select();
  cart_send(write_command(5), 9);
  cart_send(0xBEEF, 16);
  EXPECT_EQ(cart().data[5], 0xBEEF);
  EXPECT_EQ(cart().state, eeprom_idle);
  EXPECT_EQ(cart_data_out(), 1u);
  cart_select();
  cart_send(read_command(5), 9);
  uint32_t word = 0;
  for (int k = 0; k < 16; ++k) {
    cart_clock();
    word = word << 1 | cart_data_out();
  }
  EXPECT_EQ(word, 0xBEEFu);
}

TEST_F(EepromTest, WriteProtectIsNeverConsulted) {
  cart_select();
  cart_send(ewds, 9);
  EXPECT_EQ(cart().write_protect & 1, 1u);
  cart_select();
  cart_send(write_command(63), 9);
  cart_send(0x1234, 16);
  EXPECT_EQ(cart().data[63], 0x1234);
  cart_select();
  cart_send(ewen, 9);
  EXPECT_EQ(cart().write_protect, 0u);
  EXPECT_EQ(cart().state, eeprom_idle);
  for (int k = 0; k < 7; ++k) cart_clock();  // harmless after EWEN
}

TEST_F(EepromTest, SelectAbandonsTransfers) {
  cart().data[2] = 0x1111;
  cart_select();
  cart_send(write_command(2), 9);
  cart_send(0xFF, 8);
  cart_select();
  EXPECT_EQ(cart().state, eeprom_command);
  EXPECT_EQ(cart().data[2], 0x1111);
  cart_send(read_command(2), 9);
  cart_clock();
  cart_clock();
  cart_select();
  cart_send(write_command(2), 9);
  cart_send(0x2222, 16);
  EXPECT_EQ(cart().data[2], 0x2222);
}

TEST_F(EepromTest, DataInIgnoredWhileIdleOrReading) {
  eeprom_struct e{};
  eeprom_data_in(&e, 1);
  EXPECT_EQ(e.shift, 0u);
  EXPECT_EQ(eeprom_data_out(&e), 1u);
  e.data[0] = 0;
  eeprom_reset(&e);
  for (int i = 0; i < 9; ++i) {
    eeprom_data_in(&e, (read_command(0) >> (8 - i)) & 1);
    eeprom_clock(&e);
  }
  eeprom_data_in(&e, 1);
  EXPECT_EQ(e.shift, 0u);
  EXPECT_EQ(eeprom_data_out(&e), 0u);
}

struct Violation {
  const char* name;
  uint32_t command;
  int extra_bits;  // bits sent after the command (write data)
  int extra_clocks;
};
std::ostream& operator<<(std::ostream& out, const Violation& v) { return out << v.name; }


class EepromViolation : public EepromTest, public ::testing::WithParamInterface<Violation> {};

TEST_P(EepromViolation, EndsTheProcess) {
  const Violation& v = GetParam();
  EXPECT_EXIT(
      {
        cart_select();
        cart_send(v.command, 9);
        cart_send(0, v.extra_bits);
        for (int k = 0; k < v.extra_clocks; ++k) cart_clock();
        std::exit(0);
      },
      ::testing::ExitedWithCode(255), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, EepromViolation,
                         ::testing::Values(Violation{"seventeenth_read_clock", read_command(3), 0, 17},
                                           Violation{"clock_after_write", write_command(1), 16, 1},
                                           Violation{"eighth_clock_after_ewen", ewen, 0, 8},
                                           Violation{"ewen_with_address_bits", 0x13F, 0, 0},
                                           Violation{"eral", 0x120, 0, 0},
                                           Violation{"erase", 0x1C5, 0, 0},
                                           Violation{"wral", 0x110, 0, 0},
                                           Violation{"no_start_bit", 0x083, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The save file: 64 words, each low byte first.
class EepromFileTest : public EepromTest {
 protected:
  std::string file() const { return folder.path("Vellicor.eeprom"); }
  jerry_test::TempFolder folder;
  eeprom_file_status status;
};

struct LoadCase {
  const char* name;
  std::size_t size;
  int result;
};
std::ostream& operator<<(std::ostream& out, const LoadCase& c) { return out << c.name; }


class EepromLoad : public EepromFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(EepromLoad, FillsWhatTheFileHolds) {
  const LoadCase& c = GetParam();
  std::vector<uint8_t> bytes(c.size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  jerry_test::write_file(file(), bytes);
  EXPECT_EQ(load_eeprom(file().c_str(), &status), c.result);
  for (std::size_t word = 0; word < 64; ++word) {
    const uint16_t low = 2 * word < c.size ? static_cast<uint16_t>(2 * word + 1) : 0;
    const uint16_t high = 2 * word + 1 < c.size ? static_cast<uint16_t>(2 * word + 2) : 0;
    EXPECT_EQ(cart().data[word], low | high << 8) << "word " << word;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EepromLoad,
                         ::testing::Values(LoadCase{"empty", 0, 0}, LoadCase{"three_bytes", 3, 0},
                                           LoadCase{"exact", 128, 1}, LoadCase{"long", 200, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EepromFileTest, MissingFileLeavesZeros) {
  EXPECT_EQ(load_eeprom(file().c_str(), &status), 0);
  for (uint16_t word : cart().data) EXPECT_EQ(word, 0);
  EXPECT_TRUE(status.unreadable_file.empty());
}

TEST_F(EepromFileTest, SaveRoundTripsByteExact) {
  std::vector<uint8_t> expected(128);
  for (uint32_t word = 0; word < 64; ++word) {
    cart().data[word] = static_cast<uint16_t>(0xA500 + word * 3);
    expected[2 * word] = static_cast<uint8_t>(word * 3);
    expected[2 * word + 1] = 0xA5;
  }
  jerry_test::write_file(file(), std::vector<uint8_t>(128, 0x77));
  EXPECT_EQ(save_eeprom(file().c_str(), status), 1);
  EXPECT_EQ(jerry_test::read_file(file()), expected);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"Vellicor.eeprom"});
  jerry_test::reset_all();
  EXPECT_EQ(load_eeprom(file().c_str(), &status), 1);
  EXPECT_EQ(cart().data[5], 0xA50F);
}

TEST_F(EepromFileTest, SavedWriteLandsAtItsBytes) {
  cart_select();
  cart_send(write_command(5), 9);
  cart_send(0xBEEF, 16);
  ASSERT_EQ(save_eeprom(file().c_str(), status), 1);
  const auto bytes = jerry_test::read_file(file());
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes[10], 0xEF);
  EXPECT_EQ(bytes[11], 0xBE);
}

TEST_F(EepromFileTest, SaveCreatesFileWithUsualMode) {
  const mode_t mask = ::umask(022);
  EXPECT_EQ(save_eeprom(file().c_str(), status), 1);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Each output step in turn fails.
std::size_t short_write(const void* data, std::size_t size, std::size_t count, std::FILE* file) {
  return std::fwrite(data, size, count / 2, file);
}
int failing_flush(std::FILE*) { return EOF; }
int failing_sync(int) { return -1; }
int failing_close(std::FILE* file) {
  std::fclose(file);
  return EOF;
}
int failing_rename(const char*, const char*) { return -1; }

class EepromSaveFailure : public EepromFileTest, public ::testing::WithParamInterface<const char*> {
 protected:
  static eeprom_save_io io_for(const std::string& name) {
    eeprom_save_io io = eeprom_default_io;
    if (name == "write") io.write = short_write;
    if (name == "flush") io.flush = failing_flush;
    if (name == "sync") io.sync = failing_sync;
    if (name == "close") io.close = failing_close;
    if (name == "rename") io.rename = failing_rename;
    return io;
  }
};

TEST_P(EepromSaveFailure, KeepsTheOldFile) {
  std::vector<uint8_t> old(128);
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(0xFF - i);
  jerry_test::write_file(file(), old);
  cart().data[0] = 0x1234;
  eeprom_io = io_for(GetParam());
  EXPECT_EQ(save_eeprom(file().c_str(), status), 0);
  EXPECT_EQ(jerry_test::read_file(file()), old);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"Vellicor.eeprom"});
}

TEST_P(EepromSaveFailure, LeavesNothingWhenThereWasNoFile) {
  eeprom_io = io_for(GetParam());
  EXPECT_EQ(save_eeprom(file().c_str(), status), 0);
  EXPECT_TRUE(folder.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, EepromSaveFailure, ::testing::Values("write", "flush", "sync", "close", "rename"));

TEST_F(EepromFileTest, UnreadableFileIsNotOverwritten) {
  // A folder in the file's place opens but cannot be read.
  ASSERT_EQ(::mkdir(file().c_str(), 0755), 0);
  EXPECT_EQ(load_eeprom(file().c_str(), &status), 0);
  EXPECT_EQ(save_eeprom(file().c_str(), status), 0);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"Vellicor.eeprom"});
}

TEST_F(EepromFileTest, MissingFolderFails) {
  EXPECT_EQ(save_eeprom(folder.path("no/such/Vellicor.eeprom").c_str(), status), 0);
}

TEST_F(EepromFileTest, SaveThroughLinkReplacesTarget) {
  const std::string target = folder.path("real.eeprom");
  jerry_test::write_file(target, std::vector<uint8_t>(128, 0));
  ASSERT_EQ(::symlink(target.c_str(), file().c_str()), 0);
  cart().data[1] = 0x0102;
  EXPECT_EQ(save_eeprom(file().c_str(), status), 1);
  struct stat st {};
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(jerry_test::read_file(target)[2], 0x02);
}

}  // namespace
