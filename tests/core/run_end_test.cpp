// The ends of a run from outside, each in a child process: the end signals,
// a stuck emulation, a lost standard output. The child runs the emulator on
// the synchronous handheld powered on here before the fork, so this process
// sees the child's main RAM and registers while it runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

#include "core/run_end.h"
#include "core/vlx_main.h"
#include "jerry/eeprom_file.h"
#include "platform/simulated/handheld.h"
#include "platform/platform.h"
#include "test_patience.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Main RAM's place in the handheld's physical memory.
constexpr uint32_t main_ram_physical = 0x2200000;

const std::string orderly_tail =
    "Running interactive GP2X loop...\n"
    "Saving EEPROM state...\n"
    "Turning off second ARM...\n"
    "VLX exiting...\n";

// The 32-bit value the 68000 wrote at a main RAM address.
uint32_t main_ram_long(uint32_t address) {
  const uint8_t* p = handheld::physical(main_ram_physical + address, 4);
  uint16_t high, low;
  std::memcpy(&high, p, 2);
  std::memcpy(&low, p + 2, 2);
  return static_cast<uint32_t>(high) << 16 | low;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The emulator in a child process, its standard output and error in a file
// (or in `output_fd` when given). `program` stands in for the child's whole
// life; by default the emulator alone.
int emulator_alone() { return vlx_main(); }

class child_run {
 public:
  explicit child_run(int output_fd = -1, int (*program)() = emulator_alone) {
    pid_ = fork();
    if (pid_ == 0) {
      const int out = output_fd >= 0 ? output_fd : ::open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      if (output_fd < 0) dup2(out, STDERR_FILENO);
      _exit(program());
    }
  }
  ~child_run() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int number) const { kill(pid_, number); }

  // Waits until the child's main RAM holds `value` at `address`; false when
  // the child ends first or nothing comes within test_patience.
  bool wait_for_ram(uint32_t address, uint32_t value) {
    const auto give_up = clock_type::now() + test_patience;
    while (clock_type::now() < give_up && !finished(false)) {
      if (main_ram_long(address) == value) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // The exit status once the child has ended (waiting at most
  // test_patience: a guard against a hang, not a measure).
  std::optional<int> exit_status() {
    const auto give_up = clock_type::now() + test_patience;
    while (clock_type::now() < give_up && !finished(false)) std::this_thread::sleep_for(1ms);
    return status_;
  }

 private:
  bool finished(bool wait) {
    int status = 0;
    if (!status_ && waitpid(pid_, &status, wait ? 0 : WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_.has_value();
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class RunEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("vlx-run-end-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
  }
  void TearDown() override {
    handheld::stop();
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  // A fresh handheld and folder state for the next child: the cartridge,
  // no EEPROM file, START held from the first frame.
  static void prepare(const char* cartridge, const char* script = "0 START\n3\n") {
    for (const char* name : {"Vellicor.eeprom", "Vellicor.jag", "output.txt"}) fs::remove_all(name);
    fs::copy_file(cartridge, "Vellicor.jag");
    handheld::settings s;
    s.synchronous = true;
    handheld::start(s);
    ASSERT_TRUE(handheld::set_script(script));
  }
  static void expect_second_arm_stopped() {
    EXPECT_EQ(handheld::read_register16(dualctrl940_address), 0x82u);
    EXPECT_EQ(handheld::read_register16(sysclkenreg_address) & 1u, 0u);
  }
  fs::path previous;
  fs::path folder;
};

// The counting cartridge's counter: the main loop is running once it moves.
constexpr uint32_t counter_address = 0x1010;

TEST_F(RunEndTest, EndSignalDuringARunSavesAndExitsZero) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(number));
    prepare(VLX_TEST_CARTRIDGE);
    child_run child;
    ASSERT_TRUE(child.started());
    const auto give_up = clock_type::now() + test_patience;
    while (main_ram_long(counter_address) < 1000 && clock_type::now() < give_up) std::this_thread::sleep_for(1ms);
    child.signal(number);
    EXPECT_EQ(child.exit_status(), std::optional<int>(0));
    const std::string output = read_file("output.txt");
    EXPECT_TRUE(ends_with(output, orderly_tail)) << output;
    EXPECT_EQ(fs::file_size("Vellicor.eeprom"), 128u);
    expect_second_arm_stopped();
  }
}

TEST_F(RunEndTest, EndSignalOnTheTitleScreenEndsInOrder) {
  prepare(VLX_TEST_CARTRIDGE, "");  // START is never pressed
  child_run child;
  ASSERT_TRUE(child.started());
  const auto give_up = clock_type::now() + test_patience;
  while (handheld::read_register16(dualctrl940_address) != 0x02 && clock_type::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  child.signal(SIGTERM);
  EXPECT_EQ(child.exit_status(), std::optional<int>(0));
  const std::string output = read_file("output.txt");
  EXPECT_EQ(output.find("Running interactive GP2X loop..."), std::string::npos) << output;
  EXPECT_TRUE(ends_with(output, "Saving EEPROM state...\nTurning off second ARM...\nVLX exiting...\n")) << output;
  EXPECT_EQ(fs::file_size("Vellicor.eeprom"), 128u);
}

// An end that skips the end sequence, at start-up (no cartridge) or in play
// (the 68000 writes a byte to Jerry): status 255, no save, and the second
// core stopped all the same.
TEST_F(RunEndTest, AnEndWithoutTheSequenceStillStopsTheSecondCore) {
  // move.b #0, 0xF14000; bra.s *
  std::string byte_write(0x2000, '\0');
  byte_write += std::string("\x13\xFC\x00\x00\x00\xF1\x40\x00\x60\xFE", 10);
  for (const char* cartridge : {"", byte_write.c_str()}) {
    SCOPED_TRACE(*cartridge == '\0' ? "no cartridge" : "a byte written to Jerry");
    prepare(VLX_TEST_CARTRIDGE);
    fs::remove("Vellicor.jag");
    if (*cartridge != '\0') std::ofstream("Vellicor.jag", std::ios::binary) << byte_write;
    child_run child;
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exit_status(), std::optional<int>(255));
    EXPECT_FALSE(fs::exists("Vellicor.eeprom"));
    expect_second_arm_stopped();
  }
}

// The stuck cartridge's EEPROM word 5 (bytes 10 and 11 of the file) and its
// marker, written before the blit loop.
constexpr uint32_t stuck_marker_address = 0x1000;
constexpr uint32_t stuck_marker = 0x5354554B;

TEST_F(RunEndTest, EndSignalWhileStuckInOneSliceEndsAtOnceWithTheSave) {
  struct stuck_case {
    const char* name;
    std::vector<int> signals;
    bool save_fails;
  };
  const stuck_case cases[] = {
      {"one signal, not honoured", {SIGINT}, false},
      {"two signals", {SIGINT, SIGTERM}, false},
      {"save target is a folder", {SIGHUP}, true},
  };
  for (const stuck_case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(VLX_STUCK_CARTRIDGE);
    if (c.save_fails) fs::create_directory("Vellicor.eeprom");
    child_run child;
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for_ram(stuck_marker_address, stuck_marker)) << read_file("output.txt");
    const auto signalled = clock_type::now();
    for (int number : c.signals) child.signal(number);
    const std::optional<int> status = child.exit_status();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - signalled);
    ASSERT_TRUE(status.has_value()) << "the stuck run did not end";
    std::printf("[ measured ] %s: signal to exit %lld ms\n", c.name, static_cast<long long>(took.count()));
    // The marker is still there and the blit loop never gave the slice up.
    EXPECT_EQ(main_ram_long(stuck_marker_address), stuck_marker);
    const std::string output = read_file("output.txt");
    if (c.save_fails) {
      EXPECT_EQ(status, std::optional<int>(1));
      EXPECT_TRUE(ends_with(output,
                            "Running interactive GP2X loop...\n"
                            "Saving EEPROM state...\n"
                            "Couldn't save EEPROM state to Vellicor.eeprom! (Is a directory)\n"
                            "Turning off second ARM...\n"
                            "VLX exiting...\n"))
          << output;
      EXPECT_TRUE(fs::is_directory("Vellicor.eeprom"));
    } else {
      EXPECT_EQ(status, std::optional<int>(0));
      EXPECT_TRUE(ends_with(output, orderly_tail)) << output;
      const std::string saved = read_file("Vellicor.eeprom");
      ASSERT_EQ(saved.size(), 128u);
      EXPECT_EQ(static_cast<uint8_t>(saved[10]), 0xEFu);
      EXPECT_EQ(static_cast<uint8_t>(saved[11]), 0xBEu);
    }
    expect_second_arm_stopped();
  }
}

// L and R held while the emulation is stuck inside one slice: the buttons
// are read from the end's timer, and the run ends with the save within the
// bound of an end signal. The time is printed; the check leaves generous
// slack for a loaded machine (a run that never ends is what it catches).
TEST_F(RunEndTest, LAndRWhileStuckInOneSliceEndWithTheSave) {
  prepare(VLX_STUCK_CARTRIDGE);
  child_run child;
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_for_ram(stuck_marker_address, stuck_marker)) << read_file("output.txt");
  const auto pressed = clock_type::now();
  handheld::set_inputs(handheld::input_l | handheld::input_r);
  const std::optional<int> status = child.exit_status();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - pressed);
  ASSERT_TRUE(status.has_value()) << "L and R did not end the stuck run";
  std::printf("[ measured ] L and R to exit: %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_LT(took, std::chrono::seconds(end_grace_seconds) + 10s);
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_EQ(main_ram_long(stuck_marker_address), stuck_marker);
  EXPECT_TRUE(ends_with(read_file("output.txt"), orderly_tail)) << read_file("output.txt");
  const std::string saved = read_file("Vellicor.eeprom");
  ASSERT_EQ(saved.size(), 128u);
  EXPECT_EQ(static_cast<uint8_t>(saved[10]), 0xEFu);
  EXPECT_EQ(static_cast<uint8_t>(saved[11]), 0xBEu);
  expect_second_arm_stopped();
}

TEST_F(RunEndTest, ClosedStandardOutputStillSaves) {
  prepare(VLX_TEST_CARTRIDGE, "0 START\n3\n8 L R\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // nobody reads: every message meets a broken pipe
  child_run child(fds[1]);
  close(fds[1]);
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.exit_status(), std::optional<int>(0));
  EXPECT_EQ(fs::file_size("Vellicor.eeprom"), 128u);
  expect_second_arm_stopped();
}

// Closed standard descriptors are opened on /dev/null before anything else,
// open ones are left as they are: the next file opened is none of them.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnTheNullDevice) {
  const std::vector<std::vector<int>> closed_sets = {{}, {0}, {1}, {2}, {0, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closed_sets) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    struct stat before[3] {};
    for (int fd = 0; fd < 3; ++fd) ASSERT_EQ(::fstat(fd, &before[fd]), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      for (int fd : closed) ::close(fd);
      open_standard_descriptors();
      struct stat null_device {};
      if (::stat("/dev/null", &null_device) != 0) ::_exit(10);
      for (int fd = 0; fd < 3; ++fd) {
        struct stat now {};
        if (::fstat(fd, &now) != 0) ::_exit(20 + fd);
        const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        const struct stat& expected = was_closed ? null_device : before[fd];
        if (now.st_rdev != expected.st_rdev || now.st_ino != expected.st_ino) ::_exit(30 + fd);
      }
      const int next = ::open("/dev/null", O_RDONLY);
      ::_exit(next > 2 ? 0 : 40);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// The save held where the two ends once met: it announces itself with a
// file ("saving") and syncs only once the test has sent its last signal
// (the file "signalled").
int slow_sync(int fd) {
  ::close(::open("saving", O_WRONLY | O_CREAT, 0644));
  const auto give_up = clock_type::now() + test_patience;
  while (!fs::exists("signalled") && clock_type::now() < give_up) std::this_thread::sleep_for(1ms);
  return ::fsync(fd);
}
int emulator_with_slow_save() {
  eeprom_io.sync = slow_sync;
  return vlx_main();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Two end signals together: one save, no false failure, status 0, and no
// temporary file left, whether the second comes at once or during the save.
TEST_F(RunEndTest, TwoEndSignalsTogetherSaveOnce) {
  for (const bool during_save : {false, true}) {
    SCOPED_TRACE(during_save ? "second signal during the save" : "back to back");
    prepare(VLX_TEST_CARTRIDGE, "");  // the title screen
    fs::remove("saving");
    fs::remove("signalled");
    child_run child(-1, emulator_with_slow_save);
    ASSERT_TRUE(child.started());
    // The title screen: the EEPROM has been loaded.
    const auto give_up = clock_type::now() + test_patience;
    while (read_file("output.txt").find("Initialising frame rate lock...") == std::string::npos &&
           clock_type::now() < give_up) {
      std::this_thread::sleep_for(1ms);
    }
    child.signal(SIGINT);
    if (during_save) {
      while (!fs::exists("saving") && clock_type::now() < give_up) std::this_thread::sleep_for(1ms);
    }
    child.signal(SIGTERM);
    ::close(::open("signalled", O_WRONLY | O_CREAT, 0644));
    EXPECT_EQ(child.exit_status(), std::optional<int>(0));
    const std::string output = read_file("output.txt");
    EXPECT_EQ(output.find("Couldn't"), std::string::npos) << output;
    EXPECT_EQ(count_of(output, "Saving EEPROM state...\n"), 1u) << output;
    EXPECT_TRUE(ends_with(output, "Saving EEPROM state...\nTurning off second ARM...\nVLX exiting...\n")) << output;
    EXPECT_EQ(fs::file_size("Vellicor.eeprom"), 128u);
    for (const auto& entry : fs::directory_iterator(".")) {
      EXPECT_EQ(entry.path().filename().string().find("vlx-tmp"), std::string::npos) << entry.path();
    }
  }
}

// The program's own life: the end handlers first, the emulator, then a
// teardown of `teardown_ms` before exit.
int teardown_ms = 0;
int program_with_teardown() {
  install_end_handlers();
  const int status = vlx_main();
  std::this_thread::sleep_for(std::chrono::milliseconds(teardown_ms));
  std::exit(status);
}

// End signals once the run has said goodbye change nothing, and a teardown
// that would never end in the test's time is cut short with the run's
// status.
TEST_F(RunEndTest, EndSignalsDuringTeardownKeepTheStatus) {
  struct teardown_case {
    const char* name;
    int teardown_ms;
    bool save_fails;
    int status;
  };
  const teardown_case cases[] = {
      {"saved", 500, false, 0},
      {"save failed", 500, true, 1},
      {"teardown stuck", static_cast<int>(std::chrono::milliseconds(2 * test_patience).count()), false, 0},
  };
  for (const teardown_case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare(VLX_TEST_CARTRIDGE, "0 START\n3\n5 L R\n");
    if (c.save_fails) fs::create_directory("Vellicor.eeprom");
    teardown_ms = c.teardown_ms;
    child_run child(-1, program_with_teardown);
    ASSERT_TRUE(child.started());
    const auto give_up = clock_type::now() + test_patience;
    while (read_file("output.txt").find("VLX exiting...") == std::string::npos && clock_type::now() < give_up) {
      std::this_thread::sleep_for(1ms);
    }
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGTERM}) child.signal(number);
    EXPECT_EQ(child.exit_status(), std::optional<int>(c.status)) << read_file("output.txt");
  }
}

// A named pipe in place of the cartridge or the EEPROM file blocks nothing:
// the cartridge is refused with the loader's message and status 255; the
// EEPROM file is reported, left alone, and the save's failure gives 1.
TEST_F(RunEndTest, NamedPipesAreRefusedWithoutBlocking) {
  prepare(VLX_TEST_CARTRIDGE);
  fs::remove("Vellicor.jag");
  ASSERT_EQ(::mkfifo("Vellicor.jag", 0600), 0);
  {
    child_run child;
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exit_status(), std::optional<int>(255));
    EXPECT_TRUE(ends_with(read_file("output.txt"), "Couldn't open rom Vellicor.jag for reading!\n"))
        << read_file("output.txt");
  }
  prepare(VLX_TEST_CARTRIDGE, "0 START\n3\n5 L R\n");
  ASSERT_EQ(::mkfifo("Vellicor.eeprom", 0600), 0);
  child_run child;
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.exit_status(), std::optional<int>(1));
  const std::string output = read_file("output.txt");
  EXPECT_NE(output.find("Couldn't load EEPROM state from Vellicor.eeprom! (not a regular file)\n"), std::string::npos)
      << output;
  EXPECT_TRUE(ends_with(output,
                        "Saving EEPROM state...\n"
                        "Couldn't save EEPROM state to Vellicor.eeprom! (not a regular file)\n"
                        "Turning off second ARM...\n"
                        "VLX exiting...\n"))
      << output;
  struct stat st {};
  ASSERT_EQ(::lstat("Vellicor.eeprom", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
