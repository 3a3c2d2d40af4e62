// End to end under a virtual X display: build/vlx opens its window with the
// title picture; closing the window, destroying it or losing the display
// ends the run in order, also while the emulation is stuck. Without a
// display it runs headless.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/simulated/handheld.h"
#include "platform/platform.h"
#include "platform/test_support.h"
#include "tom/shared_memory.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

std::optional<int> exit_status(pid_t pid, bool wait) {
  int status = 0;
  if (waitpid(pid, &status, wait ? 0 : WNOHANG) != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A private X server; the display number comes back through a pipe.
struct virtual_display {
  pid_t pid = -1;
  std::string name;

  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      // Ends with the test, whatever way the test ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    name = ":" + number;
    return pid > 0 && !number.empty();
  }
  ~virtual_display() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      exit_status(pid, true);
    }
  }
};

// Windows come and go while the test looks at them: errors are not fatal.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Window find_window(Display* display, const char* title, bool viewable = true) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes;
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
      if (std::string(name) == title && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          (!viewable || attributes.map_state == IsViewable)) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The window's picture scaled back to 320 x 240 (the centre of each cell).
std::vector<uint32_t> window_picture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return {};
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  std::vector<uint32_t> picture;
  if (image == nullptr) return picture;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const unsigned long p = XGetPixel(image, (2 * x + 1) * attributes.width / 640, (2 * y + 1) * attributes.height / 480);
      picture.push_back(static_cast<uint32_t>(p & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return picture;
}

bool shows_title(const std::vector<uint32_t>& picture) {
  if (picture.size() != 320 * 240) return false;
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < picture.size(); ++i) {
    const uint8_t* rgb = &splash_image[12 + 3 * i];
    const int channels[3] = {static_cast<int>((picture[i] >> 16) & 0xFF), static_cast<int>((picture[i] >> 8) & 0xFF),
                             static_cast<int>(picture[i] & 0xFF)};
    for (int c = 0; c < 3; ++c) {
      if (std::abs(channels[c] - rgb[c]) > 12) {
        ++wrong;
        break;
      }
    }
  }
  return wrong < picture.size() / 100;
}

void close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// A cartridge whose 68000 code spins on the spot (bra.s *).
std::string spinning_cartridge() {
  std::string cartridge(0x2002, '\0');
  cartridge[0x2000] = '\x60';
  cartridge[0x2001] = '\xFE';
  return cartridge;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The 32-bit value the 68000 wrote at a main RAM address of a running
// emulator, read from its simulated physical memory; nothing when that
// cannot be read.
std::optional<uint32_t> main_ram_long(pid_t pid, uint32_t address) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code link_error;
    if (fs::read_symlink(entry.path(), link_error).string().find("memfd:handheld-physical-memory") == std::string::npos) {
      continue;
    }
    const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    uint16_t halves[2];
    const bool read = pread(fd, halves, sizeof halves, shared_memory::ram_physical + address) == sizeof halves;
    close(fd);
    if (read) return static_cast<uint32_t>(halves[0]) << 16 | halves[1];
  }
  return std::nullopt;
}

void send_key(Display* display, Window window, KeySym key, int type) {
  XEvent event{};
  event.xkey.type = type;
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.time = CurrentTime;
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(display, key);
  XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  XFlush(display);
}

void press_key(Display* display, Window window, KeySym key) { send_key(display, window, key, KeyPress); }
void release_key(Display* display, Window window, KeySym key) { send_key(display, window, key, KeyRelease); }

// The emulator under a private X server, in a working folder of its own
// with the cartridge given.
class WindowedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(x.start());
    const auto give_up = std::chrono::steady_clock::now() + test_patience;
    while (display == nullptr && std::chrono::steady_clock::now() < give_up) {
      display = XOpenDisplay(x.name.c_str());
      if (display == nullptr) std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(ignore_x_error);
    folder = fs::temp_directory_path() / ("vlx-e2e-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (vlx > 0 && !status) {
      kill(vlx, SIGKILL);
      exit_status(vlx, true);
    }
    if (display != nullptr) XCloseDisplay(display);
    if (!folder.empty()) fs::remove_all(folder);
  }

  void spawn_vlx(const std::string& cartridge, const std::string& second_core = "native") {
    std::ofstream(folder / "Vellicor.jag", std::ios::binary) << cartridge;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> environment = {"DISPLAY=" + x.name, "PATH=/usr/bin:/bin", "VLX_SECOND_CORE=" + second_core};
    vlx = spawn({VLX_EXECUTABLE}, environment, &actions);
    posix_spawn_file_actions_destroy(&actions);
  }
  // Waits for the whole title picture in the window (or for an early end).
  bool wait_for_title() {
    bool title = false;
    const auto give_up = std::chrono::steady_clock::now() + test_patience;
    while (!title && !status && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(100ms);
      status = exit_status(vlx, false);
      if (window == 0) window = find_window(display, "VLX");
      if (window != 0) title = shows_title(window_picture(display, window));
    }
    return title;
  }
  // Waits until the run has ended (a guard against a hang, not a measure).
  void wait_for_end() {
    const auto end_by = std::chrono::steady_clock::now() + test_patience;
    while (!status && std::chrono::steady_clock::now() < end_by) {
      std::this_thread::sleep_for(1ms);
      status = exit_status(vlx, false);
    }
  }
  std::string output() const { return read_file(folder / "stdout.txt"); }
  std::string errors() const { return read_file(folder / "stderr.txt"); }

  virtual_display x;
  Display* display = nullptr;
  fs::path folder;
  pid_t vlx = -1;
  Window window = 0;
  std::optional<int> status;
};

TEST_F(WindowedRun, WindowShowsTheTitleAndClosingEndsTheRun) {
  const std::string cartridge = spinning_cartridge();
  spawn_vlx(cartridge);
  ASSERT_GT(vlx, 0);

  const bool title = wait_for_title();
  ASSERT_NE(output().find("VLX starting..."), std::string::npos) << output() << errors();
  ASSERT_TRUE(title) << output() << errors();
  const std::vector<uint32_t> shown = window_picture(display, window);
  std::vector<uint16_t> pixels;
  for (uint32_t p : shown) {
    pixels.push_back(static_cast<uint16_t>(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F)));
  }
  EXPECT_TRUE(handheld::write_png(test_output_path("title_window.png").c_str(), pixels.data(), 320, 240));

  close_window(display, window);
  wait_for_end();
  ASSERT_TRUE(status) << "closing the window did not end the run";
  EXPECT_EQ(*status, 0) << output() << errors();
  EXPECT_NE(output().find("VLX exiting...\n"), std::string::npos) << output();
  EXPECT_TRUE(fs::exists(folder / "Vellicor.eeprom"));
}

// A cartridge that writes its EEPROM and then keeps its first 68000 slice
// from ever ending: closing the window still ends the run, with the save.
TEST_F(WindowedRun, ClosingTheWindowWhileTheEmulationIsStuckEndsWithTheSave) {
  spawn_vlx(read_file(VLX_STUCK_CARTRIDGE));
  ASSERT_GT(vlx, 0);
  ASSERT_TRUE(wait_for_title()) << output() << errors();
  press_key(display, window, XK_Return);  // START
  // The cartridge leaves its marker once it has written the EEPROM.
  constexpr uint32_t stuck_marker_address = 0x1000;
  constexpr uint32_t stuck_marker = 0x5354554B;
  const auto give_up = std::chrono::steady_clock::now() + test_patience;
  while (main_ram_long(vlx, stuck_marker_address) != stuck_marker && !status &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
    status = exit_status(vlx, false);
  }
  ASSERT_FALSE(status) << output() << errors();
  ASSERT_EQ(main_ram_long(vlx, stuck_marker_address), stuck_marker) << output() << errors();

  close_window(display, window);
  const auto closed = std::chrono::steady_clock::now();
  wait_for_end();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed);
  ASSERT_TRUE(status) << "closing the window did not end the stuck run";
  std::printf("[ measured ] window closed to exit: %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_EQ(*status, 0) << output() << errors();
  EXPECT_NE(output().find("Running interactive GP2X loop...\n"
                          "Saving EEPROM state...\n"
                          "Turning off second ARM...\n"
                          "VLX exiting...\n"),
            std::string::npos)
      << output();
  const std::string saved = read_file(folder / "Vellicor.eeprom");
  ASSERT_EQ(saved.size(), 128u);
  EXPECT_EQ(static_cast<uint8_t>(saved[10]), 0xEFu);
  EXPECT_EQ(static_cast<uint8_t>(saved[11]), 0xBEu);
}

// Keys tapped on the title screen: L and R together, then A, which do
// nothing there, then START, which leaves it. None of them reaches the game,
// which records every joypad input it sees: play goes on, and L and R held
// in play end it with the save.
TEST_F(WindowedRun, KeysTappedAtTheTitleStayThere) {
  spawn_vlx(read_file(VLX_JOYPAD_CARTRIDGE));
  ASSERT_GT(vlx, 0);
  ASSERT_TRUE(wait_for_title()) << output() << errors();
  press_key(display, window, XK_q);  // L
  press_key(display, window, XK_w);  // R
  release_key(display, window, XK_q);
  release_key(display, window, XK_w);
  press_key(display, window, XK_z);  // A
  release_key(display, window, XK_z);
  press_key(display, window, XK_Return);  // START
  release_key(display, window, XK_Return);

  // The cartridge's record: the inputs it has seen, and its passes (about
  // 900 a frame: these are some four seconds of play).
  constexpr uint32_t seen_address = 0x1000;
  constexpr uint32_t passes_address = 0x1004;
  constexpr uint32_t enough_passes = 200'000;
  const auto give_up = std::chrono::steady_clock::now() + test_patience;
  while (main_ram_long(vlx, passes_address).value_or(0) < enough_passes && !status &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
    status = exit_status(vlx, false);
  }
  ASSERT_FALSE(status) << "the run ended: " << output() << errors();
  ASSERT_GE(main_ram_long(vlx, passes_address).value_or(0), enough_passes) << output() << errors();
  EXPECT_EQ(main_ram_long(vlx, seen_address), 0u);

  press_key(display, window, XK_q);
  press_key(display, window, XK_w);
  wait_for_end();
  ASSERT_TRUE(status) << "L and R held in play did not end the run";
  EXPECT_EQ(*status, 0) << output() << errors();
  EXPECT_TRUE(output().ends_with("Running interactive GP2X loop...\n"
                                 "Saving EEPROM state...\n"
                                 "Turning off second ARM...\n"
                                 "VLX exiting...\n"))
      << output();
  EXPECT_EQ(fs::file_size(folder / "Vellicor.eeprom"), 128u);
}

// A close request sent the moment a window of the run's name exists, while
// the window may still be being built, is never lost: the run ends in order.
TEST_F(WindowedRun, CloseRequestWhileTheWindowIsBuiltEndsTheRun) {
  const std::string cartridge = spinning_cartridge();
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    status.reset();
    spawn_vlx(cartridge);
    ASSERT_GT(vlx, 0);
    Window early = 0;
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (early == 0 && !status && std::chrono::steady_clock::now() < give_up) {
      early = find_window(display, "VLX", false);
      if (early == 0) std::this_thread::sleep_for(1ms);
      status = exit_status(vlx, false);
    }
    ASSERT_NE(early, 0u) << output() << errors();
    close_window(display, early);
    wait_for_end();
    ASSERT_TRUE(status) << "the close request was lost";
    EXPECT_EQ(*status, 0) << output() << errors();
    EXPECT_TRUE(output().ends_with("VLX exiting...\n")) << output();
  }
}

// How the window goes away: destroyed by another client (xdotool
// windowclose), its client killed (windowkill, as xkill does), the server
// ended; at the title or in play.
enum class window_loss { destroyed, client_killed, server_ended };
struct window_loss_case {
  const char* name;
  window_loss how;
  bool in_play;
};
std::ostream& operator<<(std::ostream& out, const window_loss_case& c) { return out << c.name; }

class WindowLost : public WindowedRun, public ::testing::WithParamInterface<window_loss_case> {};

TEST_P(WindowLost, EndsInOrderWithTheSave) {
  const std::string cartridge = spinning_cartridge();
  spawn_vlx(cartridge);
  ASSERT_GT(vlx, 0);
  ASSERT_TRUE(wait_for_title()) << output() << errors();
  if (GetParam().in_play) {
    press_key(display, window, XK_Return);  // START
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (output().find("Running interactive GP2X loop...") == std::string::npos && !status &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
      status = exit_status(vlx, false);
    }
    ASSERT_NE(output().find("Running interactive GP2X loop..."), std::string::npos) << output() << errors();
  }
  switch (GetParam().how) {
    case window_loss::destroyed:
      XDestroyWindow(display, window);
      XSync(display, False);
      break;
    case window_loss::client_killed:
      XKillClient(display, window);
      XSync(display, False);
      break;
    case window_loss::server_ended:
      XCloseDisplay(display);
      display = nullptr;
      kill(x.pid, SIGTERM);
      exit_status(x.pid, true);
      x.pid = -1;
      break;
  }
  wait_for_end();
  ASSERT_TRUE(status) << "the run did not end";
  EXPECT_EQ(*status, 0) << output() << errors();
  EXPECT_TRUE(output().ends_with("Saving EEPROM state...\nTurning off second ARM...\nVLX exiting...\n")) << output();
  EXPECT_EQ(fs::file_size(folder / "Vellicor.eeprom"), 128u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowLost,
    ::testing::Values(window_loss_case{"DestroyedAtTheTitle", window_loss::destroyed, false},
                      window_loss_case{"DestroyedInPlay", window_loss::destroyed, true},
                      window_loss_case{"ClientKilledAtTheTitle", window_loss::client_killed, false},
                      window_loss_case{"ClientKilledInPlay", window_loss::client_killed, true},
                      window_loss_case{"ServerEndedAtTheTitle", window_loss::server_ended, false},
                      window_loss_case{"ServerEndedInPlay", window_loss::server_ended, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An unreadable cartridge ends the process while the window may still be
// opening: the exit stops the window's thread first, so the status reaches
// the parent every time.
TEST_F(WindowedRun, EmptyCartridgeExits255WhileTheWindowOpens) {
  for (int run = 0; run < 20; ++run) {
    const std::string core = run % 2 == 0 ? "native" : "arm";
    SCOPED_TRACE("run " + std::to_string(run) + ", " + core + " second core");
    status.reset();
    spawn_vlx("", core);
    ASSERT_GT(vlx, 0);
    wait_for_end();
    ASSERT_TRUE(status) << "the run did not end";
    EXPECT_EQ(*status, 255) << output() << errors();
    EXPECT_TRUE(output().ends_with("Error reading from ROM Vellicor.jag!\n")) << output();
  }
}

// build/vlx without a window, in a folder of its own: standard output as
// `stdout_action` leaves it, standard error in a file.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("vlx-headless-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string cartridge = spinning_cartridge();
    std::ofstream(folder / "Vellicor.jag", std::ios::binary) << cartridge;
  }
  void TearDown() override {
    if (vlx > 0 && !status) {
      kill(vlx, SIGKILL);
      exit_status(vlx, true);
    }
    fs::remove_all(folder);
  }
  void spawn_vlx(const std::vector<std::string>& environment, bool close_stdout) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (close_stdout) {
      posix_spawn_file_actions_addclose(&actions, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    vlx = spawn({VLX_EXECUTABLE}, environment, &actions);
    posix_spawn_file_actions_destroy(&actions);
  }
  // Waits for `done` (or the run's end) for at most a minute.
  template <typename Condition>
  bool wait_until(Condition done) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!status && std::chrono::steady_clock::now() < give_up) {
      if (done()) return true;
      std::this_thread::sleep_for(10ms);
      status = exit_status(vlx, false);
    }
    return false;
  }
  void end_with_signal() {
    kill(vlx, SIGTERM);
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (!status && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(1ms);
      status = exit_status(vlx, false);
    }
  }
  fs::path folder;
  pid_t vlx = -1;
  std::optional<int> status;
};

// A display that is named but cannot be opened: said, and the run goes on
// headless to an orderly end.
TEST_F(HeadlessRun, UnopenableDisplayIsSaidAndTheRunGoesOnHeadless) {
  // A display number no server listens on.
  std::string number;
  for (int n = 9900; number.empty() || fs::exists(fs::path("/tmp/.X11-unix") / ("X" + number)); ++n) {
    number = std::to_string(n);
  }
  std::string name = ":";
  name += number;
  spawn_vlx({"DISPLAY=" + name, "PATH=/usr/bin:/bin"}, false);
  ASSERT_GT(vlx, 0);
  const std::string said = "VLX: couldn't open the display " + name + "; running without a window.\n";
  const auto stdout_text = [&] { return read_file(folder / "stdout.txt"); };
  ASSERT_TRUE(wait_until([&] {
    return read_file(folder / "stderr.txt").find(said) != std::string::npos &&
           stdout_text().find("Initialising frame rate lock...") != std::string::npos;
  })) << stdout_text() << read_file(folder / "stderr.txt");
  end_with_signal();
  ASSERT_TRUE(status) << "the run did not end";
  EXPECT_EQ(*status, 0) << read_file(folder / "stderr.txt");
  EXPECT_TRUE(stdout_text().ends_with("Saving EEPROM state...\nTurning off second ARM...\nVLX exiting...\n"))
      << stdout_text();
  EXPECT_EQ(fs::file_size(folder / "Vellicor.eeprom"), 128u);
}

// Standard output closed at start: it is opened on /dev/null before the
// simulated physical memory, so no message lands in that memory; the run
// still saves.
TEST_F(HeadlessRun, ClosedStandardOutputLeavesTheMemoryAloneAndSaves) {
  spawn_vlx({"PATH=/usr/bin:/bin"}, true);
  ASSERT_GT(vlx, 0);
  const fs::path descriptors = "/proc/" + std::to_string(vlx) + "/fd";
  int memory = -1;
  std::string memory_descriptor;
  // The memory's descriptor, held here so that it outlives the run.
  ASSERT_TRUE(wait_until([&] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(descriptors, error)) {
      if (fs::read_symlink(entry.path(), error).string().find("handheld-physical-memory") == std::string::npos) continue;
      memory = open(entry.path().c_str(), O_RDONLY);
      memory_descriptor = entry.path().filename().string();
      return memory >= 0;
    }
    return false;
  })) << read_file(folder / "stderr.txt");
  EXPECT_GT(std::stoi(memory_descriptor), 2);
  std::error_code error;
  EXPECT_EQ(fs::read_symlink(descriptors / "1", error), "/dev/null");
  // The title: the second core has been released.
  ASSERT_TRUE(wait_until([&] {
    uint16_t control = 0;
    return pread(memory, &control, 2, dualctrl940_address) == 2 && control == 0x02;
  })) << read_file(folder / "stderr.txt");
  end_with_signal();
  ASSERT_TRUE(status) << "the run did not end";
  EXPECT_EQ(*status, 0) << read_file(folder / "stderr.txt");
  EXPECT_EQ(fs::file_size(folder / "Vellicor.eeprom"), 128u);
  // Messages would have been written from the memory's first byte on.
  std::vector<char> start(65536);
  ASSERT_EQ(pread(memory, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
  EXPECT_EQ(std::count(start.begin(), start.end(), '\0'), static_cast<long>(start.size()))
      << std::string(start.data(), 200);
  close(memory);
}

}  // namespace
