/*
 * Loads cartridge images through load_rom and checks what the bus reads back in the ROM window at
 * 0x800000, covering images of several sizes, big-endian word and long reads, the failure messages
 * with status 255, and a whole-RAM round trip through save_ram_state and load_ram_state. The
 * fixture gives each test a fresh temporary folder as its working directory, because the loader
 * opens rom_file_name there. It also points jaguar_ram at its own zeroed buffer and rebuilds the
 * fast memory map before each test. Failing loads end the process, so those cases run in a forked
 * child.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/rom.h"
#include "jerry/eeprom_file.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh folder, since the loader reads its fixed name
// from the working directory.
class RomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir = fs::current_path();
    // The process id and the test name keep parallel runs and different tests apart; remove_all
    // clears anything a crashed run left behind.
    dir = fs::temp_directory_path() / ("vlx-rom-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    ram.assign(ram_size, 0);
    // jaguar_ram points at this test's buffer before the fast memory map is rebuilt, so the
    // ordering of these two lines matters.
    jaguar_ram = ram.data();
    initialise_fast_memory_map();
    // Filling with 0xEE means a later read of 0 past the image cannot be an old zero left in the
    // ROM array.
    std::fill(jaguar_rom, jaguar_rom + rom_image_size, 0xEE);
  }
  void TearDown() override {
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }
  // An ASSERT here only returns from this helper, not from the test; an empty vector leaves a
  // zero-length file.
  static void write_image(const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(rom_file_name, "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
  }
  static std::vector<uint8_t> pattern(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    // Every byte is odd and so never 0, which keeps loaded bytes distinct from the zeros expected
    // past the image; i >> 16 shifts the pattern in each 64 KiB block, for example i = 2 gives 14
    // | 1 = 15.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 16)) | 1);
    return bytes;
  }
  fs::path old_dir, dir;
  std::vector<uint8_t> ram;
  eeprom_file_status eeprom_status;
};

TEST_F(RomTest, ImagesOfEverySize) {
  struct image_case {
    std::size_t size;
    std::size_t loaded;  // bytes that land in the ROM
  };
  // Odd sizes lose their last byte (3 loads 2, 0x100001 loads 0x100000), and anything over
  // 0x400000 is capped there (0x600000 loads 0x400000).
  const image_case cases[] = {
      {2, 2}, {3, 2}, {0x100000, 0x100000}, {0x100001, 0x100000}, {0x400000, 0x400000}, {0x600000, 0x400000},
  };
  for (const image_case& c : cases) {
    SCOPED_TRACE(c.size);
    std::fill(jaguar_rom, jaguar_rom + rom_image_size, 0xEE);
    const std::vector<uint8_t> bytes = pattern(c.size);
    write_image(bytes);
    load_rom(&eeprom_status);
    // A stride of 0x1001 samples both even and odd offsets across the whole image.
    for (std::size_t i = 0; i < c.loaded; i += 0x1001) {
      ASSERT_EQ(bus_read8(0x800000 + static_cast<uint32_t>(i)), bytes[i]) << i;
    }
    ASSERT_EQ(bus_read16(0x800000), static_cast<uint32_t>(bytes[0] << 8 | bytes[1]));
    // Everything past the loaded words reads 0, up to the CD unit's page.
    for (uint32_t address = 0x800000 + static_cast<uint32_t>(c.loaded); address < 0xDFFF00; address += 0x7FFE) {
      ASSERT_EQ(bus_read16(address), 0u) << std::hex << address;
    }
    EXPECT_EQ(bus_read8(0x800000 + static_cast<uint32_t>(c.loaded)), 0u);
  }
}

TEST_F(RomTest, FirstWordIsBigEndian) {
  write_image({0x12, 0x34, 0x56, 0x78});
  load_rom(&eeprom_status);
  EXPECT_EQ(bus_read16(0x800000), 0x1234u);
  EXPECT_EQ(bus_read8(0x800000), 0x12u);
  EXPECT_EQ(bus_read8(0x800001), 0x34u);
  EXPECT_EQ(bus_read32(0x800000), 0x12345678u);
}

// The messages go to standard output: run the child and look at what it printed.
std::string child_output(void (*body)()) {
  // Flushing first keeps the parent's buffered output from being printed a second time by the
  // child.
  std::fflush(stdout);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    body();
    // _Exit skips atexit handlers and stdio flushing, so the child never runs the parent's test
    // teardown.
    std::_Exit(0);
  }
  // The parent must close its write end, or read never sees end of file.
  close(pipe_fds[1]);
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal reports -1 instead of an exit code.
  return out + "|exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void load_rom_with_fresh_status() {
  eeprom_file_status status;
  load_rom(&status);
}

TEST_F(RomTest, FailureMessagesAndStatus) {
  // A missing file, an empty file and a one-byte file each give their message and status 255; one
  // byte fails like none, in line with a 3-byte image loading only 2 bytes.
  EXPECT_EQ(child_output(load_rom_with_fresh_status), "Couldn't open rom Vellicor.jag for reading!\n|exit 255");
  write_image({});
  EXPECT_EQ(child_output(load_rom_with_fresh_status), "Error reading from ROM Vellicor.jag!\n|exit 255");
  write_image({0x42});
  EXPECT_EQ(child_output(load_rom_with_fresh_status), "Error reading from ROM Vellicor.jag!\n|exit 255");
}

TEST_F(RomTest, RamStateRoundTripsWholeRam) {
  // i * 13 is truncated to a byte, so neighbouring bytes differ and a misplaced byte would show.
  for (std::size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 13);
  const std::vector<uint8_t> saved = ram;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(save_ram_state(f), 1);
  std::fill(ram.begin(), ram.end(), 0);
  std::rewind(f);
  EXPECT_EQ(load_ram_state(f), 1);
  EXPECT_EQ(ram, saved);
  // The stream is at its end after the first load, so a second load returns 0.
  EXPECT_EQ(load_ram_state(f), 0);  // nothing left to read
  std::fclose(f);
}

}  // namespace
