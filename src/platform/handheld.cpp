/*
 * Simulates the handheld's hardware on the host for the program's own platform code. One memfd
 * stands for physical memory and is mapped in two windows: the low region, which holds the second
 * core's bank and the framebuffers, and the register block. The device calls at the end hand out
 * descriptors of that memfd as /dev/mem and the framebuffers, and can inject faults. start must
 * come first. It zeroes memory, sets the power-on registers and, unless synchronous, starts a
 * board thread that drives the timer, the second core thread, the window and the inputs. In
 * synchronous mode the wrapped render request runs one second-core pass on the caller's thread
 * instead.
 */
#include "platform/handheld.h"

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "core/run_end.h"
#include "platform/devices.h"
#include "platform/platform.h"
#include "platform/second_arm_image.h"
#include "platform/second_core.h"
#include "platform/window.h"
#include "tom/tom.h"

namespace handheld {

namespace {

// The part of physical memory the second core and the framebuffers use.
constexpr uint32_t low_base = 0x2000000;
// Bank 2 at 16 MB per bank starts at 0x2000000, which is low_base, so the low window covers the
// whole of bank 2 plus 2 MB past it, up to 0x3200000.
constexpr uint32_t low_size = 0x1200000;
constexpr uint32_t bank_size = 0x1000000;
constexpr uint32_t second_arm_bank = 2;

// Where the program's main loop keeps what it needs (its linked symbols).
constexpr uint32_t output_address_word = second_arm_symbols::second_arm_output_address;
constexpr uint32_t record_address_word = second_arm_symbols::second_arm_tom_record_address;
// These constants are byte offsets into h.low, that is, addresses inside bank 2; second_arm_reset
// copies the word at output_address_word to this one.
constexpr uint32_t output_pointer_word = second_arm_symbols::op_output_pointer;
constexpr uint32_t ram_address_word = second_arm_symbols::second_arm_ram_address;

// From frame on, inputs are held until a later step replaces them; a step with no inputs releases
// all.
struct script_step {
  uint32_t frame;
  uint32_t inputs;
};

// The state shared by the caller's threads, the board thread and the second core thread; the
// atomics are the fields more than one of them touches.
struct machine {
  // -1 until the first create_memory; after that it is kept, and later starts only zero its pages.
  int memfd = -1;
  uint8_t* low = nullptr;
  uint8_t* registers = nullptr;
  // Set by start and cleared by stop; device_open and the render wrapper do nothing simulated
  // while it is false.
  bool powered = false;
  settings config;
  std::string dev_mem_path;
  // Duplicates of memfd handed out as the framebuffer devices; device_fixed_screen_info tells the
  // devices apart by these numbers.
  std::array<int, 2> fb_fds = {-1, -1};

  // Four independent sources that apply_inputs ORs together: set_inputs, window keys, the script
  // and the window's close.
  std::atomic<uint32_t> api_inputs{0};
  std::atomic<uint32_t> keyboard_inputs{0};
  std::atomic<uint32_t> script_inputs{0};
  std::atomic<uint32_t> window_inputs{0};
  std::mutex script_mutex;
  std::vector<script_step> script;

  // Counts render requests taken (picture_taken) and is the frame number the script is matched
  // against.
  std::atomic<uint32_t> frames{0};
  std::atomic<bool> core_running{false};
  // Only synchronous_pass and start touch these, on the caller's thread.
  bool arm_answered = false;
  std::atomic<bool> window_shown{false};
  bool sync_core_started = false;

  std::thread* board = nullptr;
  pid_t board_process = 0;  // the process that started the board
  std::atomic<bool> board_stop{false};
  std::thread* core = nullptr;
  std::atomic<bool> core_stop{false};
};

// Never destroyed: an emulated fault may end the process while the second
// core still runs, as on the handheld.
machine& m() {
  static machine* instance = new machine;
  return *instance;
}

// atomic_ref lets the board thread and the program's threads share the register memory; relaxed
// order, since each register is read or written whole.
std::atomic_ref<uint16_t> register16(uint32_t address) {
  return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(m().registers + (address - mmsp2_register_base)));
}
std::atomic_ref<uint32_t> register32(uint32_t address) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(m().registers + (address - mmsp2_register_base)));
}

void write_register16(uint32_t address, uint16_t value) { register16(address).store(value, std::memory_order_relaxed); }

void apply_inputs() {
  machine& h = m();
  // A button counts as pressed if any source holds it; the combined mask becomes the active-low
  // levels of GPIO C and M.
  const uint32_t pressed = h.api_inputs | h.keyboard_inputs | h.script_inputs | h.window_inputs;
  write_register16(gpio_c_levels_address, gpio_c_for(pressed));
  write_register16(gpio_m_levels_address, gpio_m_for(pressed));
}

// The last step with step.frame <= frame wins, relying on set_script's sort: with steps at 0, 100
// (A) and 200 (B), frame 150 gives A. Before the first step, nothing is held.
void apply_script(uint32_t frame) {
  machine& h = m();
  {
    std::lock_guard lock(h.script_mutex);
    uint32_t held = 0;
    for (const script_step& step : h.script) {
      if (step.frame <= frame) held = step.inputs;
    }
    h.script_inputs = held;
  }
  // Called outside the lock, since apply_inputs only reads atomics.
  apply_inputs();
}

// memcpy reads a possibly unaligned word in host byte order without breaking aliasing rules.
uint32_t load_word(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The second core's address in bank 2 as a host pointer, or null when the
// length does not fit the simulated memory.
uint8_t* second_arm_address(uint32_t address, uint32_t length) {
  // A 64-bit sum keeps address + length from wrapping. Address 0x10 gives physical 0x2000010 and
  // host pointer low + 0x10; any range ending past 0x3200000 gives null.
  const uint64_t physical = uint64_t{second_arm_bank} * bank_size + address;
  if (physical < low_base || physical + length > uint64_t{low_base} + low_size) return nullptr;
  return m().low + (physical - low_base);
}

// The program's reset and the start of its main loop: the output pointer
// is set once.
void second_arm_reset() {
  // code is h.low, the start of bank 2, so a symbol's address inside the bank is its offset from
  // code.
  uint8_t* code = m().low;
  const uint32_t output = load_word(code + output_address_word);
  std::memcpy(code + output_pointer_word, &output, sizeof output);
}

// The ARM interpreter runs only when the ARM core is chosen and no renderer replaces it; otherwise
// second_arm_pass stands in for the program's main loop.
bool runs_arm_program() { return m().config.core == second_core::arm && m().config.renderer == nullptr; }

// The second core has taken a render request.
void picture_taken() { apply_script(++m().frames); }

// One pass of the main loop: takes a pending request and renders it.
// Returns false when there was nothing to take.
bool second_arm_pass() {
  machine& h = m();
  const uint8_t* code = h.low;
  auto* record = reinterpret_cast<tom_struct*>(
      second_arm_address(load_word(code + record_address_word), sizeof(tom_struct)));
  // A record address outside the simulated memory leaves the request untaken.
  if (record == nullptr) return false;
  std::atomic_ref<uint32_t> request(record->op_request);
  std::atomic_ref<uint32_t> busy(record->op_busy);
  // A pending request is op_request == 0: any other value means there is nothing to take.
  if (request.load(std::memory_order_acquire) != 0) return false;
  // busy is raised before request is set to 1, so a caller that sees the request taken also sees
  // the render in progress until busy drops.
  busy.store(1, std::memory_order_release);
  request.store(1, std::memory_order_release);
  // Frames advance, and the script is applied, when the request is taken, before the picture is
  // drawn.
  picture_taken();
  uint8_t* ram = second_arm_address(load_word(code + ram_address_word), 0x200000);
  uint8_t* output = second_arm_address(load_word(code + output_pointer_word), framebuffer_bytes);
  // The render is skipped when the 2 MB RAM or the output framebuffer lies outside memory, but
  // busy is still cleared, so the caller never waits forever.
  if (ram != nullptr && output != nullptr) {
    const second_arm_view view{record, ram, reinterpret_cast<uint16_t*>(output)};
    (h.config.renderer != nullptr ? h.config.renderer : second_arm_render)(view);
  }
  busy.store(0, std::memory_order_release);
  return true;
}

void second_arm_thread() {
  machine& h = m();
  second_arm_reset();
  uint32_t idle = 0;
  // Spins with yield for up to 999 empty passes after the last request, then polls every 100 µs;
  // any request taken starts the count over.
  while (!h.core_stop.load(std::memory_order_acquire)) {
    if (second_arm_pass()) {
      idle = 0;
    } else if (++idle < 1000) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
}

void arm_core_thread() {
  machine& h = m();
  // power_off runs even when power_on fails.
  if (arm_core::power_on(h.low, picture_taken)) arm_core::run(h.core_stop);
  arm_core::power_off();
}

bool second_arm_enabled() {
  const uint16_t clock = register16(sysclkenreg_address).load(std::memory_order_relaxed);
  const uint16_t control = register16(dualctrl940_address).load(std::memory_order_relaxed);
  // Enabled needs clock bit 0 set, control bit 7 clear and control's low 7 bits equal to 2:
  // control 0x02 enables, 0x82 and 0x03 do not.
  return (clock & 1) != 0 && (control & 0x80) == 0 && (control & 0x7F) == second_arm_bank;
}

void stop_second_arm_thread() {
  machine& h = m();
  // Joins the core thread, so it must not be called on that thread; a second call finds core null
  // and returns.
  if (h.core == nullptr) return;
  h.core_stop = true;
  h.core->join();
  delete h.core;
  h.core = nullptr;
  h.core_running = false;
}

// The board: the timer at 960 counts a second, the second core's clock and
// reset, the buttons, and the window at 60 frames a second.
void board_thread() {
  machine& h = m();
  using clock = std::chrono::steady_clock;
  const clock::time_point power_on = clock::now();
  bool window = h.config.window && open_window(h.config.window_scale);
  h.window_shown = window;
  bool closed = false;
  uint32_t keys = 0;
  key_hold taps;
  clock::time_point next_frame = power_on;
  while (!h.board_stop.load(std::memory_order_acquire)) {
    const clock::time_point now = clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - power_on).count();
    // The count comes from real elapsed time, not from accumulated sleeps: nanoseconds × counts
    // per second / 10^9 in 64 bits, then truncated to 32 bits, so it wraps like a hardware
    // counter.
    register32(timer_count_address)
        .store(static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * timer_counts_per_second / 1'000'000'000u),
               std::memory_order_relaxed);
    // Re-read on each pass (about every 500 µs), so the program's writes to the clock and control
    // registers start or stop the core thread.
    const bool enabled = second_arm_enabled();
    if (enabled && h.core == nullptr) {
      h.core_stop = false;
      h.core_running = true;
      h.core = new std::thread(runs_arm_program() ? arm_core_thread : second_arm_thread);
    } else if (!enabled && h.core != nullptr) {
      stop_second_arm_thread();
    }
    if (window && now >= next_frame) {
      uint32_t pressed = 0;
      // keys are the keys held now and pressed those newly pressed; closed reports the window's
      // close.
      update_window(framebuffer(), keys, pressed, closed);
      // taps keeps brief presses visible for some pictures, so a press shorter than one frame
      // still reaches the program.
      h.keyboard_inputs = taps.update(keys, pressed, h.frames);
      if (closed) {
        // Closing the window holds START, L and R.
        h.window_inputs = input_start | input_l | input_r;
        // Also ends a run whose emulation is stuck inside one slice.
        if (h.window_shown.exchange(false)) request_end_from_thread();
      }
      next_frame += std::chrono::microseconds(16667);
      // After a stall the schedule restarts at now instead of drawing a burst of frames to catch
      // up.
      if (next_frame < now) next_frame = now;
    }
    apply_inputs();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // The core thread is stopped before the window is closed and the flag cleared.
  stop_second_arm_thread();
  if (window) close_window();
  h.window_shown = false;
}

// Synchronous mode: one pass of the second core after each render request,
// and one frame of virtual time.
void synchronous_pass() {
  machine& h = m();
  // Virtual time: one frame's worth of timer counts per request, whatever the wall clock did.
  advance_timer(timer_counts_per_frame);
  h.arm_answered = false;
  if (!second_arm_enabled()) {
    h.sync_core_started = false;
    h.core_running = false;
    // Disabling resets the started state, so re-enabling powers on or resets the core again.
    arm_core::power_off();
    return;
  }
  if (!h.sync_core_started) {
    if (runs_arm_program()) {
      // On a failed power-on, sync_core_started stays false and the next pass tries again.
      if (!arm_core::power_on(h.low, picture_taken)) return;
    } else {
      second_arm_reset();
    }
    h.sync_core_started = true;
    h.core_running = true;
  }
  if (!runs_arm_program()) {
    second_arm_pass();
    return;
  }
  // The run is bounded by the instruction budget; arm_answered reports whether the core took the
  // request within it.
  h.arm_answered = arm_core::run_until_answered(h.config.arm_instruction_budget);
  if (!h.arm_answered) {
    std::fprintf(stderr, "handheld: the second core has not answered the render request after %llu instructions\n",
                 static_cast<unsigned long long>(arm_core::instructions_last_answer()));
  }
}

// Stops the board with its second core and window, also when the process
// exits with them running: before the libraries they use are torn down. A
// child process forked from the one that started them has none of them.
void stop_board() {
  machine& h = m();
  // Three cases skip the stop: no board; a forked child, whose pid differs and which has no board
  // thread; or a call on the board thread itself, which cannot join itself.
  if (h.board == nullptr || h.board_process != getpid() || h.board->get_id() == std::this_thread::get_id()) return;
  h.board_stop = true;
  h.board->join();
  delete h.board;
  h.board = nullptr;
}

void power_on_registers() {
  write_register16(sysclkenreg_address, power_on_sysclkenreg);
  write_register16(dualctrl940_address, power_on_dualctrl940);
  write_register16(gpio_c_levels_address, power_on_gpio_levels);
  write_register16(gpio_d_levels_address, power_on_gpio_levels);
  write_register16(gpio_m_levels_address, power_on_gpio_levels);
  // The display's address registers are 16-bit halves: the low half at pair and the high half at
  // pair + 2, both pointing at fb0 here.
  write_register16(mmsp2_mlc_stl_cntl_address, 0x0030);
  write_register16(mmsp2_mlc_stl_hw_address, 640);
  for (uint32_t pair : {mmsp2_mlc_stl_oadr_address, mmsp2_mlc_stl_eadr_address}) {
    write_register16(pair, static_cast<uint16_t>(fb0_physical));
    write_register16(pair + 2, static_cast<uint16_t>(fb0_physical >> 16));
  }
  // Written last, so the timer starts from zero.
  register32(timer_count_address).store(0, std::memory_order_relaxed);
}

bool create_memory() {
  machine& h = m();
  // Punching holes over the whole file zeroes every page while keeping size and mappings, so the
  // pointers already handed out stay valid across restarts.
  if (h.memfd >= 0) {
    // Fresh memory: every page back to zero (mappings stay valid).
    return fallocate(h.memfd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, physical_memory_size) == 0;
  }
  h.memfd = memfd_create("handheld-physical-memory", MFD_CLOEXEC);
  if (h.memfd < 0 || ftruncate(h.memfd, physical_memory_size) != 0) return false;
  // Each window is mapped at the file offset equal to its physical address, so the same memfd
  // opened as /dev/mem and mapped at a physical address reaches the same bytes.
  void* low = mmap(nullptr, low_size, PROT_READ | PROT_WRITE, MAP_SHARED, h.memfd, low_base);
  void* registers = mmap(nullptr, mmsp2_register_size, PROT_READ | PROT_WRITE, MAP_SHARED, h.memfd, mmsp2_register_base);
  // On failure the memfd stays open and the later call punches holes in it; start exits in that
  // case anyway.
  if (low == MAP_FAILED || registers == MAP_FAILED) return false;
  h.low = static_cast<uint8_t*>(low);
  h.registers = static_cast<uint8_t*>(registers);
  return true;
}

// The names set_script accepts, matched exactly and case-sensitively.
constexpr std::pair<std::string_view, uint32_t> input_names[] = {
    {"START", input_start}, {"SELECT", input_select}, {"A", input_a},       {"B", input_b},
    {"X", input_x},         {"Y", input_y},           {"L", input_l},       {"R", input_r},
    {"UP", input_up},       {"DOWN", input_down},     {"LEFT", input_left}, {"RIGHT", input_right},
};

}  // namespace

void start(const settings& s) {
  // Stopping first allows start to be called again; the memory is then zeroed rather than
  // recreated.
  stop();
  machine& h = m();
  if (!create_memory()) {
    std::perror("handheld: physical memory");
    std::exit(1);
  }
  h.powered = true;
  h.config = s;
  // /dev/mem is the memfd reopened through /proc, so file offsets are physical addresses.
  h.dev_mem_path = s.fault == device_fault::dev_mem_missing ? "" : "/proc/self/fd/" + std::to_string(h.memfd);
  h.api_inputs = 0;
  h.keyboard_inputs = 0;
  h.window_inputs = 0;
  h.frames = 0;
  h.sync_core_started = false;
  h.core_running = false;
  h.arm_answered = false;
  {
    std::lock_guard lock(h.script_mutex);
    h.script.clear();
  }
  // Registers are set before any thread starts, so the board's first pass already sees them.
  power_on_registers();
  // With the script just cleared, this sets script_inputs to 0 and writes the starting pin levels.
  apply_script(0);
  if (!s.synchronous) {
    h.board_stop = false;
    h.board_process = getpid();
    // The board and the threads it starts never take the end signals.
    const end_signals_held held;
    // A new thread inherits the creating thread's signal mask, hence the end signals are held only
    // around this creation.
    h.board = new std::thread(board_thread);
    // Registered so an exit with the board running joins it first.
    stop_at_exit(stop_board);
  }
}

bool start_up(const settings& s) {
  start(s);
  // Runs the program's start-up steps in order and stops at the first that fails; the machine
  // stays powered either way.
  return open_dev_mem() == 0 && map_host_memory() == 0 && open_framebuffers() == 0 &&
         initialise_tom_common_memory() == 0 && initialise_vlx_common_memory() == 0 && start_second_arm() == 0;
}

void stop() {
  stop_board();
  machine& h = m();
  h.core_running = false;
  // Also powers off a core that synchronous mode started, which has no thread for stop_board to
  // join.
  arm_core::power_off();
  // The memory mappings stay, so pointers from physical stay usable after stop.
  h.powered = false;
}

void set_inputs(uint32_t pressed) {
  m().api_inputs = pressed;
  apply_inputs();
}

// Each line reads "frame NAME ...", and # starts a comment. Blank lines are skipped, and a frame
// with no names releases everything. "120 A B" holds A and B from frame 120. Any bad word returns
// false and leaves the current script unchanged.
bool set_script(std::string_view text) {
  std::vector<script_step> steps;
  while (!text.empty()) {
    // find gives npos on the last line without a newline; min turns that into the line's end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The min keeps a final line without a newline from removing past the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    line = line.substr(0, std::min(line.find('#'), line.size()));
    std::vector<std::string_view> words;
    while (!line.empty()) {
      // CR counts as a separator, so CRLF text parses like LF text.
      const std::size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string_view::npos) break;
      line.remove_prefix(first);
      const std::size_t length = std::min(line.find_first_of(" \t\r"), line.size());
      words.push_back(line.substr(0, length));
      line.remove_prefix(length);
    }
    if (words.empty()) continue;
    script_step step{0, 0};
    for (char c : words[0]) {
      // The check before multiplying keeps the frame in 32 bits: 429496728 still takes a digit,
      // which makes 4294967289 the largest frame accepted; an empty-digit word cannot occur.
      if (c < '0' || c > '9' || step.frame > 0xFFFFFFFFu / 10 - 1) return false;
      step.frame = step.frame * 10 + static_cast<uint32_t>(c - '0');
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto* named = std::find_if(std::begin(input_names), std::end(input_names),
                                       [&](const auto& entry) { return entry.first == words[i]; });
      if (named == std::end(input_names)) return false;
      step.inputs |= named->second;
    }
    steps.push_back(step);
  }
  // A stable sort keeps equal frames in text order, so for one frame the later line wins in
  // apply_script.
  std::stable_sort(steps.begin(), steps.end(), [](const script_step& a, const script_step& b) { return a.frame < b.frame; });
  {
    std::lock_guard lock(m().script_mutex);
    m().script = std::move(steps);
  }
  // Takes effect at once, at the current frame.
  apply_script(m().frames);
  return true;
}

// Active-low: a pressed bit clears its pin. The low 8 pins always read high, so pressed bits 0–7
// have no effect here; bit 8 alone gives 0xFEFF.
uint16_t gpio_c_for(uint32_t pressed) { return static_cast<uint16_t>(~pressed & 0xFFFF) | 0x00FF; }

uint16_t gpio_m_for(uint32_t pressed) {
  // Opposite directions cancel, so up with down counts as neither.
  const int vertical = ((pressed & input_up) != 0 ? 1 : 0) - ((pressed & input_down) != 0 ? 1 : 0);
  const int horizontal = ((pressed & input_right) != 0 ? 1 : 0) - ((pressed & input_left) != 0 ? 1 : 0);
  // Pins by direction: row = vertical + 1 (down, none, up), column = horizontal + 1.
  constexpr uint16_t pins[3][3] = {
      {gpio_m_down_left, gpio_m_down, gpio_m_down_right},
      {gpio_m_left, 0, gpio_m_right},
      {gpio_m_up_left, gpio_m_up, gpio_m_up_right},
  };
  // Up with right picks row 2, column 2: only gpio_m_up_right is low. With no direction the pin
  // word is 0, so every pin reads high.
  return static_cast<uint16_t>(~pins[vertical + 1][horizontal + 1]);
}

uint32_t frames() { return m().frames; }
bool second_arm_running() { return m().core_running; }
bool window_shown() { return m().window_shown; }
uint64_t second_arm_instructions() { return arm_core::instructions(); }
uint64_t second_arm_picture_instructions() { return arm_core::instructions_last_answer(); }
bool second_arm_answered() { return m().arm_answered; }
uint32_t second_arm_restarts() { return arm_core::restarts(); }
std::optional<uint32_t> second_arm_cp15(uint32_t crn, uint32_t crm, uint32_t opc2) { return arm_core::cp15(crn, crm, opc2); }

// fetch_add wraps modulo 2^32 like the board's count.
void advance_timer(uint32_t counts) { register32(timer_count_address).fetch_add(counts, std::memory_order_relaxed); }

uint8_t* physical(uint32_t address, uint32_t length) {
  machine& h = m();
  // A 64-bit end avoids wrapping. A range must fit inside one window: 0x31FFFFF with length 2 ends
  // at 0x3200001 and gets null.
  const uint64_t end = uint64_t{address} + length;
  if (h.low != nullptr && address >= low_base && end <= uint64_t{low_base} + low_size) return h.low + (address - low_base);
  if (h.registers != nullptr && address >= mmsp2_register_base && end <= uint64_t{mmsp2_register_base} + mmsp2_register_size) {
    return h.registers + (address - mmsp2_register_base);
  }
  return nullptr;
}

uint16_t read_register16(uint32_t address) { return register16(address).load(std::memory_order_relaxed); }
uint32_t read_register32(uint32_t address) { return register32(address).load(std::memory_order_relaxed); }

// Valid only after start has mapped memory; low is null before that.
const uint16_t* framebuffer() { return reinterpret_cast<const uint16_t*>(m().low + (fb0_physical - low_base)); }

bool capture_raw(const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::array<uint8_t, framebuffer_bytes> bytes;
  const uint16_t* pixels = framebuffer();
  for (uint32_t i = 0; i < framebuffer_pixels; ++i) {
    // Written low byte first, so the file is little-endian RGB565 on any host.
    bytes[2 * i] = static_cast<uint8_t>(pixels[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed whether or not the write was complete; both must succeed.
  return std::fclose(file) == 0 && written;
}

bool capture_png(const char* path) { return write_png(path, framebuffer(), 320, 240); }

bool write_png(const char* path, const uint16_t* pixels, uint32_t width, uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    const uint32_t v = pixels[i];
    // Each channel is scaled to the full 0–255 range: 31 becomes 255, 16 becomes 131, and 0xF800
    // becomes (255, 0, 0).
    rgb[3 * i] = static_cast<uint8_t>(((v >> 11) & 0x1F) * 255 / 31);
    rgb[3 * i + 1] = static_cast<uint8_t>(((v >> 5) & 0x3F) * 255 / 63);
    rgb[3 * i + 2] = static_cast<uint8_t>((v & 0x1F) * 255 / 31);
  }
  // A row stride of 0 tells libpng's simplified API the rows are packed at width × 3 bytes.
  return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

uint32_t key_hold::update(uint32_t held, uint32_t pressed, uint32_t pictures) {
  for (int bit = 0; bit < input_count; ++bit) {
    const uint32_t input = 1u << bit;
    // Stale presses are dropped before this call's presses are added, so a new press always
    // survives its own call. With hold_pictures of 3, a tap at picture 10 shows through 12 and
    // goes at 13; unsigned subtraction survives a wrapped counter.
    if (pressed & input) pressed_at_[bit] = pictures;
    if ((pending_ & input) && pictures - pressed_at_[bit] >= hold_pictures) pending_ &= ~input;
  }
  pending_ |= pressed;
  return held | pending_;
}

}  // namespace handheld

// Tom's render request in the programs that link the simulated handheld:
// the link wraps it (src/platform/CMakeLists.txt), so that in synchronous
// mode the second core answers on the caller's thread. The handheld's own
// build links neither this nor anything else of the simulation.
extern "C" void __real__Z25request_second_arm_renderv();
extern "C" void __wrap__Z25request_second_arm_renderv() {
  // The real request is made first, so in synchronous mode the pass below finds it pending and
  // answers it before the caller continues.
  __real__Z25request_second_arm_renderv();
  const handheld::machine& h = handheld::m();
  if (h.powered && h.config.synchronous) handheld::synchronous_pass();
}

// The device calls of the platform code, answered by the simulated devices.

int device_open(const char* path, int flags) {
  using handheld::device_fault;
  handheld::machine& h = handheld::m();
  const std::string_view name(path);
  // Open flags pass through to the memfd's /proc path.
  if (h.powered && name == "/dev/mem") return open(h.dev_mem_path.c_str(), flags);
  const int n = name == "/dev/fb/0" ? 0 : name == "/dev/fb/1" ? 1 : -1;
  // A missing device, an unpowered machine or an injected fault all answer ENOENT.
  if (!h.powered || n < 0 || h.config.fault == (n == 0 ? device_fault::fb0_missing : device_fault::fb1_missing)) {
    errno = ENOENT;
    return -1;
  }
  // Each open replaces the stored descriptor for that device, so only the latest one is recognised
  // by the info call.
  h.fb_fds[static_cast<std::size_t>(n)] = fcntl(h.memfd, F_DUPFD_CLOEXEC, 0);
  return h.fb_fds[static_cast<std::size_t>(n)];
}

int device_fixed_screen_info(int fd, fb_fix_screeninfo* info) {
  using handheld::device_fault;
  handheld::machine& h = handheld::m();
  // A descriptor not handed out as fb0 or fb1 is EBADF; a refusal fault on a known one is EINVAL.
  const int n = fd < 0 ? -1 : fd == h.fb_fds[0] ? 0 : fd == h.fb_fds[1] ? 1 : -1;
  if (n < 0 || h.config.fault == (n == 0 ? device_fault::fb0_info_refused : device_fault::fb1_info_refused)) {
    errno = n < 0 ? EBADF : EINVAL;
    return -1;
  }
  *info = fb_fix_screeninfo{};
  std::snprintf(info->id, sizeof info->id, "MMSP2 fb%d", n);
  // The descriptor is the memfd itself, so mapping it at smem_start reaches the simulated
  // framebuffer.
  info->smem_start = n == 0 ? handheld::fb0_physical : handheld::fb1_physical;
  // An unaligned start makes the mapping fail.
  if (h.config.fault == (n == 0 ? device_fault::fb0_map_fails : device_fault::fb1_map_fails)) info->smem_start += 2;
  // fb0's length comes from the settings so tests can shrink it; fb1 always gets one full frame.
  info->smem_len = n == 0 ? h.config.fb0_length : handheld::framebuffer_bytes;
  info->type = FB_TYPE_PACKED_PIXELS;
  info->visual = FB_VISUAL_TRUECOLOR;
  info->line_length = h.config.fb_line_length;
  info->accel = FB_ACCEL_NONE;
  return 0;
}
