/*
 * Checks the serial EEPROM model and its save file. The protocol tests clock 9-bit commands into
 * jerry.cart_eeprom, either through the jerry_test helpers or directly through eeprom_data_in and
 * eeprom_clock. They expect the process to end with code 255 on anything outside the supported
 * sequences. The file tests load and save the 64 words as 128 bytes, and swap single eeprom_io
 * members to make one output step fail. They check that a save follows links, refuses non-regular
 * or unreadable targets with a reason, replaces the file rather than writing into it, and removes
 * only stale temporary files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "jerry/eeprom_file.h"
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

// A command is 9 bits with 0x100 as its leading bit, then 0x80 for a read or 0x40 for a write, and
// the word address in the low bits, 0 to 63 here.
constexpr uint32_t read_command(uint32_t a) { return 0x180 | a; }
constexpr uint32_t write_command(uint32_t a) { return 0x140 | a; }
// These are fixed 9-bit values; a violation case below shows that the first one with any address
// bits set ends the process.
constexpr uint32_t ewen = 0x130;
constexpr uint32_t ewds = 0x100;

TEST_F(EepromTest, ReadShiftsOutMostSignificantBitFirst) {
  cart().data[3] = 0xA5C3;
  cart_select();
  cart_send(read_command(3), 9);
  // Right after the 9 command bits the output shows a 0, before any data clock.
  EXPECT_EQ(cart_data_out(), 0u);
  for (int k = 1; k <= 16; ++k) {
    cart_clock();
    EXPECT_EQ(cart_data_out(), (0xA5C3u >> (16 - k)) & 1) << "clock " << k;
  }
  // Only 16 data bits exist, so a seventeenth clock ends the process; EXPECT_EXIT runs it in a
  // child.
  EXPECT_EXIT(cart_clock(), ::testing::ExitedWithCode(255), "");
}

TEST_F(EepromTest, WriteStoresWordAndReadsBack) {
  cart_select();
  cart_send(write_command(5), 9);
  cart_send(0xBEEF, 16);
  EXPECT_EQ(cart().data[5], 0xBEEF);
  // The word is stored on the sixteenth data bit, and the chip, now idle, drives its output to 1.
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
  // EWDS sets bit 0 of write_protect, yet the write to word 63 below still lands.
  EXPECT_EQ(cart().write_protect & 1, 1u);
  cart_select();
  cart_send(write_command(63), 9);
  cart_send(0x1234, 16);
  EXPECT_EQ(cart().data[63], 0x1234);
  cart_select();
  cart_send(ewen, 9);
  EXPECT_EQ(cart().write_protect, 0u);
  EXPECT_EQ(cart().state, eeprom_idle);
  // Seven clocks after EWEN are accepted; a violation case shows that an eighth ends the process.
  for (int k = 0; k < 7; ++k) cart_clock();  // harmless after EWEN
}

TEST_F(EepromTest, SelectAbandonsTransfers) {
  cart().data[2] = 0x1111;
  cart_select();
  cart_send(write_command(2), 9);
  cart_send(0xFF, 8);
  // A select halfway through the 16 data bits drops the write: the state goes back to taking a
  // command and word 2 keeps 0x1111.
  cart_select();
  EXPECT_EQ(cart().state, eeprom_command);
  EXPECT_EQ(cart().data[2], 0x1111);
  cart_send(read_command(2), 9);
  // Two clocks into a read, a select again abandons it, and a full write afterwards still
  // succeeds.
  cart_clock();
  cart_clock();
  cart_select();
  cart_send(write_command(2), 9);
  cart_send(0x2222, 16);
  EXPECT_EQ(cart().data[2], 0x2222);
}

TEST_F(EepromTest, DataInIgnoredWhileIdleOrReading) {
  // Zero-initialized, the struct is idle: data in is ignored there and the output reads 1.
  eeprom_struct e{};
  eeprom_data_in(&e, 1);
  EXPECT_EQ(e.shift, 0u);
  EXPECT_EQ(eeprom_data_out(&e), 1u);
  e.data[0] = 0;
  eeprom_reset(&e);
  for (int i = 0; i < 9; ++i) {
    // Bits go in most significant first: (command >> (8 - i)) & 1 takes bit 8 on the first pass
    // and bit 0 on the ninth, each followed by a clock.
    eeprom_data_in(&e, (read_command(0) >> (8 - i)) & 1);
    eeprom_clock(&e);
  }
  eeprom_data_in(&e, 1);
  EXPECT_EQ(e.shift, 0u);
  // During a read, data in is ignored as well, and the output is the 0 that precedes the data.
  EXPECT_EQ(eeprom_data_out(&e), 0u);
}

struct Violation {
  const char* name;
  uint32_t command;
  int extra_bits;  // bits sent after the command (write data)
  // Clocks given after the command and any data bits.
  int extra_clocks;
};
std::ostream& operator<<(std::ostream& out, const Violation& v) { return out << v.name; }


class EepromViolation : public EepromTest, public ::testing::WithParamInterface<Violation> {};

TEST_P(EepromViolation, EndsTheProcess) {
  const Violation& v = GetParam();
  // The whole sequence runs in the child. The exit(0) at its end makes a sequence that finishes
  // normally fail the code-255 check.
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

// eral, erase and wral are not supported and end the process, as does a command without its
// leading 0x100 bit.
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
  // Filled by load_eeprom and passed on to save_eeprom, which refuses a target the load marked
  // unreadable.
  eeprom_file_status status;
};

struct LoadCase {
  const char* name;
  std::size_t size;
  // load_eeprom's return value, which is 1 only when the file holds at least the 128 bytes.
  int result;
};
std::ostream& operator<<(std::ostream& out, const LoadCase& c) { return out << c.name; }


class EepromLoad : public EepromFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(EepromLoad, FillsWhatTheFileHolds) {
  const LoadCase& c = GetParam();
  std::vector<uint8_t> bytes(c.size);
  // Bytes are numbered from 1, so a zero can only mean a byte the file did not reach.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  jerry_test::write_file(file(), bytes);
  EXPECT_EQ(load_eeprom(file().c_str(), &cart(), &status), c.result);
  for (std::size_t word = 0; word < 64; ++word) {
    // Byte 2w is the low half of word w and byte 2w+1 the high half. For three_bytes, word 0 is
    // 0x0201, word 1 is 0x0003, the rest are 0 and the result is 0. For long, bytes past 128 are
    // ignored and the result is 1.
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
  EXPECT_EQ(load_eeprom(file().c_str(), &cart(), &status), 0);
  for (uint16_t word : cart().data) EXPECT_EQ(word, 0);
  // A missing file returns 0 like a short one but is not marked unreadable, so a later save may
  // still create it.
  EXPECT_FALSE(status.unreadable);
}

TEST_F(EepromFileTest, SaveRoundTripsByteExact) {
  std::vector<uint8_t> expected(128);
  for (uint32_t word = 0; word < 64; ++word) {
    // Word w holds 0xA500 + 3w, so its file bytes are 3w then 0xA5; word 5 is 0xA50F.
    cart().data[word] = static_cast<uint16_t>(0xA500 + word * 3);
    expected[2 * word] = static_cast<uint8_t>(word * 3);
    expected[2 * word + 1] = 0xA5;
  }
  // The old file is filled with 0x77, so any leftover or appended byte would show in the
  // comparison.
  jerry_test::write_file(file(), std::vector<uint8_t>(128, 0x77));
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  EXPECT_EQ(jerry_test::read_file(file()), expected);
  // No temporary file is left beside the save file.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"Vellicor.eeprom"});
  // reset_all clears the words, so the load must bring 0xA50F back from the file itself.
  jerry_test::reset_all();
  EXPECT_EQ(load_eeprom(file().c_str(), &cart(), &status), 1);
  EXPECT_EQ(cart().data[5], 0xA50F);
}

TEST_F(EepromFileTest, SavedWriteLandsAtItsBytes) {
  cart_select();
  cart_send(write_command(5), 9);
  cart_send(0xBEEF, 16);
  ASSERT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  const auto bytes = jerry_test::read_file(file());
  ASSERT_EQ(bytes.size(), 128u);
  // Word 5 occupies bytes 10 and 11, low byte first.
  EXPECT_EQ(bytes[10], 0xEF);
  EXPECT_EQ(bytes[11], 0xBE);
}

TEST_F(EepromFileTest, SaveCreatesFileWithUsualMode) {
  // The umask is fixed at 022 so the expected 0644 does not depend on the caller's mask, which is
  // restored right after the save.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Each output step in turn fails.
ssize_t short_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size / 2) > 0 ? 0 : -1; }
int failing_sync(int) {
  errno = EIO;
  return -1;
}
// Closes the descriptor for real before reporting failure, so the test leaks no descriptor.
int failing_close(int fd) {
  ::close(fd);
  errno = EIO;
  return -1;
}
// EXDEV gives the rename case its own reason, "Invalid cross-device link", distinct from the
// Input/output error of the other steps.
int failing_rename(const char*, const char*) {
  errno = EXDEV;
  return -1;
}

struct SaveFailureCase {
  const char* step;
  const char* reason;
};
std::ostream& operator<<(std::ostream& out, const SaveFailureCase& c) { return out << c.step; }

class EepromSaveFailure : public EepromFileTest, public ::testing::WithParamInterface<SaveFailureCase> {
 protected:
  // Swaps in only the eeprom_io member named by the case. short_write writes half the buffer and
  // reports 0 bytes without setting errno, yet that case also expects "Input/output error".
  void SetUp() override {
    EepromFileTest::SetUp();
    const std::string step = GetParam().step;
    if (step == "write") eeprom_io.write = short_write;
    if (step == "sync") eeprom_io.sync = failing_sync;
    if (step == "close") eeprom_io.close = failing_close;
    if (step == "rename") eeprom_io.rename = failing_rename;
  }
  // The save's result and its reason.
  void expect_failure(const std::string& file_name, const char* reason) {
    // save_eeprom's fourth argument receives the reason text; it must be set whenever the save
    // returns 0.
    const char* failure = nullptr;
    EXPECT_EQ(save_eeprom(file_name.c_str(), &cart(), status, &failure), 0);
    ASSERT_NE(failure, nullptr);
    EXPECT_STREQ(failure, reason);
  }
};

TEST_P(EepromSaveFailure, KeepsTheOldFile) {
  std::vector<uint8_t> old(128);
  // Bytes 0xFF - i make every position distinct, so any partial overwrite would show.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(0xFF - i);
  jerry_test::write_file(file(), old);
  cart().data[0] = 0x1234;
  expect_failure(file(), GetParam().reason);
  EXPECT_EQ(jerry_test::read_file(file()), old);
  // Only the save file remains; the failed step's temporary file is gone.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"Vellicor.eeprom"});
}

TEST_P(EepromSaveFailure, LeavesNothingWhenThereWasNoFile) {
  expect_failure(file(), GetParam().reason);
  // Without an old file, a failed save leaves the folder empty.
  EXPECT_TRUE(folder.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, EepromSaveFailure,
                         ::testing::Values(SaveFailureCase{"write", "Input/output error"},
                                           SaveFailureCase{"sync", "Input/output error"},
                                           SaveFailureCase{"close", "Input/output error"},
                                           SaveFailureCase{"rename", "Invalid cross-device link"}),
                         [](const auto& info) { return std::string(info.param.step); });

// What is in the file's place but cannot be loaded is reported, never
// opened when it is no regular file (a named pipe would block the start),
// and left alone by the save.
TEST_F(EepromFileTest, UnreadableTargetsAreRefusedAtLoadAndSave) {
  struct refused_case {
    const char* name;
    // true makes a named pipe at the save file's name; false makes a directory there.
    bool fifo;
    const char* load_reason;
    const char* save_reason;
  };
  const refused_case cases[] = {
      {"folder", false, "Is a directory", "Is a directory"},
      {"named pipe", true, "not a regular file", "not a regular file"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    jerry_test::TempFolder place;
    const std::string name = place.path("Vellicor.eeprom");
    // A fresh folder per case keeps the two targets apart.
    ASSERT_EQ(c.fifo ? ::mkfifo(name.c_str(), 0600) : ::mkdir(name.c_str(), 0755), 0);
    cart().data[0] = 0x1234;
    int result = -1;
    const std::string printed = jerry_test::stdout_of([&] { result = load_eeprom(name.c_str(), &cart(), &status); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(status.unreadable);
    // A failed load leaves the words as they were, here the 0x1234 set just before.
    EXPECT_EQ(cart().data[0], 0x1234);
    EXPECT_EQ(printed, "Couldn't load EEPROM state from " + name + "! (" + c.load_reason + ")\n");
    const char* failure = nullptr;
    // The save refuses the same node, using the status left by that load.
    EXPECT_EQ(save_eeprom(name.c_str(), &cart(), status, &failure), 0);
    EXPECT_STREQ(failure, c.save_reason);
    struct stat st {};
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    // The node keeps its kind and remains the folder's only entry.
    EXPECT_EQ(c.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
    EXPECT_EQ(place.entries(), std::vector<std::string>{"Vellicor.eeprom"});
  }
}

// A save file that is not there, also behind a dangling link: the save
// makes it where the folder is there, and the load says so at once where it
// is not; the end never fails unannounced.
TEST_F(EepromFileTest, MissingSaveFileIsMadeOrItsMissingFolderIsSaidAtLoad) {
  struct missing_case {
    const char* name;
    const char* link;     // what Vellicor.eeprom links to, or nullptr for no link
    const char* made;     // the file the save makes, or nullptr when it fails
    bool said_at_load;    // the load says the save will fail
  };
  const missing_case cases[] = {
      {"no file", nullptr, "Vellicor.eeprom", false},
      {"dangling link", "saves/slot1", "saves/slot1", false},
      {"dangling link into a missing folder", "missing/slot1", nullptr, true},
  };
  for (const missing_case& c : cases) {
    SCOPED_TRACE(c.name);
    jerry_test::TempFolder place;
    // The saves folder exists in every case, so only the link into missing/ names an absent
    // folder.
    ASSERT_EQ(::mkdir(place.path("saves").c_str(), 0755), 0);
    const std::string name = place.path("Vellicor.eeprom");
    if (c.link != nullptr) {
      ASSERT_EQ(::symlink(c.link, name.c_str()), 0);
    }
    int result = -1;
    const std::string printed = jerry_test::stdout_of([&] { result = load_eeprom(name.c_str(), &cart(), &status); });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(status.unreadable);
    if (!c.said_at_load) {
      EXPECT_EQ(printed, "");
    } else {
      // The link's text is resolved beside the link.
      const std::string link_target = place.path(c.link);
      EXPECT_EQ(printed, "EEPROM state can't be saved to " + name + "! (it links to " + link_target +
                             ", whose folder is not there)\n");
    }
    // 0x5AA5 makes the first file byte 0xA5, the low byte, which is checked in the file made.
    cart().data[0] = 0x5AA5;
    const char* failure = nullptr;
    const int saved = save_eeprom(name.c_str(), &cart(), status, &failure);
    if (c.made != nullptr) {
      EXPECT_EQ(saved, 1);
      // The file made is the link's target path, so for the dangling link the bytes land in
      // saves/slot1.
      const auto bytes = jerry_test::read_file(place.path(c.made));
      ASSERT_EQ(bytes.size(), 128u);
      EXPECT_EQ(bytes[0], 0xA5);
    } else {
      EXPECT_EQ(saved, 0);
      EXPECT_STREQ(failure, "No such file or directory");
    }
  }
}

TEST_F(EepromFileTest, UnreadableRegularFileIsNotOverwritten) {
  jerry_test::write_file(file(), std::vector<uint8_t>(128, 0x55));
  // Set by hand, as load_eeprom would set it. The save refuses even though this regular file
  // itself could be written.
  status.unreadable = true;
  const char* failure = nullptr;
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status, &failure), 0);
  EXPECT_STREQ(failure, "it could not be read at start-up");
  EXPECT_EQ(jerry_test::read_file(file()), std::vector<uint8_t>(128, 0x55));
}

TEST_F(EepromFileTest, MissingFolderFails) {
  const char* failure = nullptr;
  // The path's folders do not exist, so the save fails with the text for ENOENT.
  EXPECT_EQ(save_eeprom(folder.path("no/such/Vellicor.eeprom").c_str(), &cart(), status, &failure), 0);
  EXPECT_STREQ(failure, "No such file or directory");
}

// Returns a sorted copy so that folder listings compare regardless of directory order.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// What the save makes of each kind of target: written (through links), or
// refused with the reason and left as it was.
TEST_F(EepromFileTest, SaveTargets) {
  enum class kind {
    regular,
    link_to_regular,
    link_to_device,
    device,
    fifo,
    directory,
    dangling_link,
    dangling_link_no_folder,
    link_loop
  };
  struct target_case {
    const char* name;
    kind what;
    const char* reason;  // nullptr: written
  };
  const target_case cases[] = {
      {"regular file", kind::regular, nullptr},
      {"link to a regular file", kind::link_to_regular, nullptr},
      {"link to a character device", kind::link_to_device, "not a regular file"},
      {"character device", kind::device, "not a regular file"},
      {"link to a named pipe", kind::fifo, "not a regular file"},
      {"directory", kind::directory, "Is a directory"},
      {"dangling link: the file it names is made", kind::dangling_link, nullptr},
      {"dangling link into a missing folder", kind::dangling_link_no_folder, "No such file or directory"},
      {"link loop", kind::link_loop, "Too many levels of symbolic links"},
  };
  for (const target_case& c : cases) {
    SCOPED_TRACE(c.name);
    jerry_test::TempFolder place;
    const std::string save = place.path("Vellicor.eeprom");
    const std::string other = place.path("other");
    // Records whether setting up the case succeeded; it is checked once, after the switch.
    bool made = true;
    switch (c.what) {
      case kind::regular:
        jerry_test::write_file(save, std::vector<uint8_t>(128, 0));
        break;
      case kind::link_to_regular:
        jerry_test::write_file(other, std::vector<uint8_t>(128, 0));
        made = ::symlink("other", save.c_str()) == 0;
        break;
      case kind::link_to_device:
      case kind::device:
        // A private node of the null device, made only here; never a
        // system one. Needs root (and a system that allows it).
        if (::mknod((c.what == kind::device ? save : other).c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
          // The device cases need rights the test may lack, so they print a skip line and continue
          // with the next case instead of ending the loop.
          std::printf("[ skipped  ] %s: cannot make a device node here\n", c.name);
          continue;
        }
        if (c.what == kind::link_to_device) made = ::symlink(other.c_str(), save.c_str()) == 0;
        break;
      case kind::fifo:
        // This case is a link to a named pipe, not the pipe itself.
        made = ::mkfifo(other.c_str(), 0600) == 0 && ::symlink("other", save.c_str()) == 0;
        break;
      case kind::directory:
        made = ::mkdir(save.c_str(), 0755) == 0;
        break;
      case kind::dangling_link:
        made = ::symlink("other", save.c_str()) == 0;
        break;
      case kind::dangling_link_no_folder:
        made = ::symlink("missing/other", save.c_str()) == 0;
        break;
      case kind::link_loop:
        // Two links naming each other, so following the save file's name never ends.
        made = ::symlink("other", save.c_str()) == 0 && ::symlink("Vellicor.eeprom", other.c_str()) == 0;
        break;
    }
    ASSERT_TRUE(made);
    struct stat before {};
    ASSERT_EQ(::lstat(save.c_str(), &before), 0);
    // Decides which file the written bytes are read back from.
    const bool through_link = S_ISLNK(before.st_mode);
    struct stat target_before {};
    // stat follows links, so a dangling link or a loop counts as having no target.
    const bool target_there = ::stat(save.c_str(), &target_before) == 0;
    const std::vector<std::string> entries_before = sorted(place.entries());

    cart().data[0] = 0xA1B2;
    const char* failure = nullptr;
    const int result = save_eeprom(save.c_str(), &cart(), status, &failure);
    if (c.reason == nullptr) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(failure, nullptr);
      // Through a link, the bytes land in other, the file the link names.
      const auto bytes = jerry_test::read_file(through_link ? other : save);
      ASSERT_EQ(bytes.size(), 128u);
      // 0xA1B2 in word 0 is stored low byte first: 0xB2, then 0xA1.
      EXPECT_EQ(bytes[0], 0xB2);
      EXPECT_EQ(bytes[1], 0xA1);
    } else {
      EXPECT_EQ(result, 0);
      ASSERT_NE(failure, nullptr);
      EXPECT_STREQ(failure, c.reason);
      if (target_there) {
        // The node itself is untouched: same kind, same inode.
        struct stat target_after {};
        ASSERT_EQ(::stat(save.c_str(), &target_after), 0);
        EXPECT_EQ(target_after.st_mode, target_before.st_mode);
        EXPECT_EQ(target_after.st_ino, target_before.st_ino);
      }
    }
    // The link stays a link, and nothing else appears or goes but the file
    // a dangling link names.
    struct stat after {};
    ASSERT_EQ(::lstat(save.c_str(), &after), 0);
    EXPECT_EQ(S_ISLNK(after.st_mode), through_link);
    std::vector<std::string> entries_after = entries_before;
    // Only the dangling-link case gains an entry: other, the file the save made.
    if (c.what == kind::dangling_link) entries_after.push_back("other");
    EXPECT_EQ(sorted(place.entries()), sorted(entries_after));
  }
}

// A process id that no process has any more.
pid_t ended_process() {
  // The child exits at once and is reaped, so its number names no process afterwards unless it is
  // reused.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(EepromFileTest, SuccessfulSaveRemovesOnlyStaleTempFilesOfOurs) {
  const std::string ended = std::to_string(ended_process());
  // A temporary file carrying this process's own id is also expected to go, since no save of this
  // process is writing it.
  const std::string own = std::to_string(::getpid());
  // The user's own files, named like the temporary files of an earlier
  // version, and temporary files another running process may still write.
  const std::vector<std::string> kept = {
      "Vellicor.eeprom.backup", "Vellicor.eeprom.BACKUP",  "Vellicor.eeprom.2024v1",
      "Vellicor.eeprom.copy01", "Vellicor.eeprom.a1B2c3",  "Vellicor.eeprom.bak",
      "Other.eeprom.vlx-tmp-" + ended + "-abcdef",         "Vellicor.eeprom.vlx-tmp-1-abcdef",
      "Vellicor.eeprom.vlx-tmp-" + ended + "-abcdefg",     "Vellicor.eeprom.vlx-tmp--abcdef",
      "Vellicor.eeprom.vlx-tmp-" + ended + "-abc_ef",
  };
  // Stale names match the save file's name, then six letters or digits after an id that names no
  // process, or this process's own id. Each kept name differs in one part: another save's name, id
  // 1 (whose process exists), an empty id, seven letters, or an underscore.
  const std::vector<std::string> stale = {
      "Vellicor.eeprom.vlx-tmp-" + ended + "-a1B2c3",
      "Vellicor.eeprom.vlx-tmp-" + own + "-ZZZZZZ",
  };
  for (const std::string& name : kept) jerry_test::write_file(folder.path(name), std::vector<uint8_t>(128, 1));
  for (const std::string& name : stale) jerry_test::write_file(folder.path(name), std::vector<uint8_t>(128, 1));
  // Ours by name, but no save file of ours: too big, or a folder.
  const std::string bigger = "Vellicor.eeprom.vlx-tmp-" + ended + "-BIGGER";
  const std::string folder_name = "Vellicor.eeprom.vlx-tmp-" + ended + "-folder";
  jerry_test::write_file(folder.path(bigger), std::vector<uint8_t>(4096, 1));
  ASSERT_EQ(::mkdir(folder.path(folder_name).c_str(), 0755), 0);
  std::vector<std::string> expected = kept;
  expected.push_back(bigger);
  expected.push_back(folder_name);

  // A failed save leaves everything.
  eeprom_io.rename = failing_rename;
  // The rename fails, and the count shows that nothing was removed, stale files included; removal
  // comes only with a successful save.
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 0);
  EXPECT_EQ(folder.entries().size(), expected.size() + stale.size());

  // Puts back every default step before the save that must succeed.
  eeprom_io = eeprom_default_io;
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  expected.push_back("Vellicor.eeprom");
  // Exactly the two stale files are gone, and the save file is added.
  EXPECT_EQ(sorted(folder.entries()), sorted(expected));
}

// A temporary file whose writer holds its lock is being written, whatever
// its process id says here; once the lock is gone it is swept.
TEST_F(EepromFileTest, LockedTempFileSurvivesUntilItsLockIsGone) {
  const std::string temp = folder.path("Vellicor.eeprom.vlx-tmp-" + std::to_string(ended_process()) + "-Locked");
  jerry_test::write_file(temp, std::vector<uint8_t>(128, 1));
  // A flock on this separate descriptor stands for a writer still at work, while the file's id
  // names no process.
  const int lock = ::open(temp.c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  // With the lock held, the file survives even though its id names no process.
  EXPECT_EQ(::access(temp.c_str(), F_OK), 0);
  ::close(lock);
  // Closing the descriptor released the lock, so this save removes the file.
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  EXPECT_NE(::access(temp.c_str(), F_OK), 0);
}

// The writer in another pid namespace: held just before its rename.
int writer_ready_fd = -1;
// Stands in for the rename. It tells the test through the pipe that the temporary file is written,
// then waits until killed, so the file stays in place.
int announce_and_hold(const char*, const char*) {
  static_cast<void>(::write(writer_ready_fd, "r", 1));
  for (;;) ::pause();
}

// A save in another pid namespace (a container sharing the folder), whose
// process id here belongs to no process, keeps its temporary file through a
// save of ours. Needs the rights to make a pid namespace and to choose the
// next process id in it (root).
TEST_F(EepromFileTest, LiveTempFileOfAnotherPidNamespaceSurvivesASave) {
  const pid_t ended = ended_process();
  int ready[2];
  int finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(finish), 0);
  // The outer child builds the namespace. Exit code 77 anywhere below means the setup is not
  // possible here, and the test turns it into a skip.
  const pid_t outer = ::fork();
  if (outer == 0) {
    ::close(ready[0]);
    ::close(finish[1]);
    // Only children forked after this call join the new namespace.
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
    const pid_t init = ::fork();  // process 1 of the new namespace
    if (init == 0) {
      // Its next process takes the number that is free here.
      std::FILE* last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
      // ns_last_pid holds the last number handed out, so writing ended - 1 asks for ended next.
      // Failing to open, write or close it means a skip.
      if (last == nullptr || std::fprintf(last, "%d", ended - 1) < 0 || std::fclose(last) != 0) ::_exit(77);
      const pid_t writer = ::fork();
      if (writer == 0) {
        // If another number came out, the case cannot be built here.
        if (::getpid() != ended) ::_exit(77);
        writer_ready_fd = ready[1];
        eeprom_io.rename = announce_and_hold;
        // The writer saves with the hooked rename, so it stops once its temporary file is written.
        write_eeprom_file(file().c_str(), &cart(), status);
        ::_exit(1);
      }
      // init waits until the test closes its end of finish, then kills and reaps the writer.
      char go;
      static_cast<void>(::read(finish[0], &go, 1));
      ::kill(writer, SIGKILL);
      ::waitpid(writer, nullptr, 0);
      ::_exit(0);
    }
    // Passes init's exit code on, so a 77 reaches the test.
    int init_status = 0;
    ::waitpid(init, &init_status, 0);
    ::_exit(WIFEXITED(init_status) ? WEXITSTATUS(init_status) : 1);
  }
  ::close(ready[1]);
  ::close(finish[0]);
  char c;
  // A byte arrives only once the writer is held at its rename.
  const bool held = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!held) {
    ::close(finish[1]);
    int outer_status = 0;
    ::waitpid(outer, &outer_status, 0);
    // Exit code 77 marks a setup this system does not allow, so the test is skipped rather than
    // failed.
    if (WIFEXITED(outer_status) && WEXITSTATUS(outer_status) == 77) GTEST_SKIP() << "no pid namespace can be made here";
    FAIL() << "the writer in the other namespace did not get to its rename";
  }
  // The writer's temporary file carries the id ended, which in this namespace names no process.
  const std::string temp_prefix = "Vellicor.eeprom.vlx-tmp-" + std::to_string(ended) + "-";
  auto temps = [&] {
    std::vector<std::string> found;
    for (const std::string& name : folder.entries()) {
      if (name.starts_with(temp_prefix)) found.push_back(name);
    }
    return found;
  };
  // One temporary file, the held writer's, exists before our save.
  ASSERT_EQ(temps().size(), 1u);
  // Our save's temporary file carries this process's id, so the prefix still matches only the
  // writer's file.
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  EXPECT_EQ(temps().size(), 1u) << "the live writer's temporary file was removed";
  // The writer ends without its rename: its file is stale now.
  ::close(finish[1]);
  ::waitpid(outer, nullptr, 0);
  // With the writer killed, the next save removes the same file.
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  EXPECT_TRUE(temps().empty());
}

// Through a link the sweep looks beside the file the link names, and there
// too a user's file survives.
TEST_F(EepromFileTest, UsersFilesBesideALinkedTargetSurvive) {
  const std::string saves = folder.path("saves");
  ASSERT_EQ(::mkdir(saves.c_str(), 0755), 0);
  // slot1.backup sits beside the link's target, not beside the link, so only a sweep of that
  // folder could reach it.
  jerry_test::write_file(saves + "/slot1", std::vector<uint8_t>(128, 0));
  jerry_test::write_file(saves + "/slot1.backup", std::vector<uint8_t>(128, 7));
  ASSERT_EQ(::symlink("saves/slot1", file().c_str()), 0);
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  EXPECT_EQ(jerry_test::read_file(saves + "/slot1.backup"), std::vector<uint8_t>(128, 7));
}

// The new file keeps the old one's mode and owner; a hard link to the old
// file keeps the old contents.
TEST_F(EepromFileTest, SaveKeepsModeAndOwnerAndReplacesTheFile) {
  jerry_test::write_file(file(), std::vector<uint8_t>(128, 0x11));
  const std::string other_link = folder.path("hard.link");
  // The hard link shares the old inode, so it keeps the old contents only if the save puts a new
  // file in place instead of writing into the old one.
  ASSERT_EQ(::link(file().c_str(), other_link.c_str()), 0);
  ASSERT_EQ(::chmod(file().c_str(), 0640), 0);
  // Another owner can be given only by root.
  const bool root = ::geteuid() == 0;
  // The owner is changed only as root, and only then is it checked after the save.
  if (root) {
    ASSERT_EQ(::chown(file().c_str(), 4321, 4322), 0);
  }
  cart().data[0] = 0x2233;
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // 07777 also covers the set-id and sticky bits, so the new file must match 0640 exactly.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(jerry_test::read_file(file())[0], 0x33);
  EXPECT_EQ(jerry_test::read_file(other_link), std::vector<uint8_t>(128, 0x11));
}

TEST_F(EepromFileTest, SaveThroughLinkReplacesTarget) {
  const std::string target = folder.path("real.eeprom");
  jerry_test::write_file(target, std::vector<uint8_t>(128, 0));
  // An absolute link target, unlike the relative ones in the tests above.
  ASSERT_EQ(::symlink(target.c_str(), file().c_str()), 0);
  cart().data[1] = 0x0102;
  EXPECT_EQ(save_eeprom(file().c_str(), &cart(), status), 1);
  struct stat st {};
  ASSERT_EQ(::lstat(file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Byte 2 is the low byte of word 1, 0x0102, so it reads 0x02 in the target, while the save
  // file's name stays a link.
  EXPECT_EQ(jerry_test::read_file(target)[2], 0x02);
}

}  // namespace
