// The simulated handheld's inputs: those set through the API, the keyboard's
// and the window's, and the script's, as the GPIO pin levels the emulator
// reads.
#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/simulated/machine.h"
#include "platform/simulated/window.h"

namespace handheld {

namespace {

// Names a script line may use, matched exactly and case-sensitively by set_script; each maps to
// its input bit.
constexpr std::pair<std::string_view, uint32_t> input_names[] = {
    {"START", input_start}, {"SELECT", input_select}, {"A", input_a},       {"B", input_b},
    {"X", input_x},         {"Y", input_y},           {"L", input_l},       {"R", input_r},
    {"UP", input_up},       {"DOWN", input_down},     {"LEFT", input_left}, {"RIGHT", input_right},
};

}  // namespace

void apply_inputs() {
  machine& h = m();
  const uint32_t pressed = h.api_inputs | h.keyboard_inputs | h.script_inputs | h.window_inputs;
  const uint16_t buttons = gpio_c_for(pressed);
  const uint16_t stick = gpio_m_for(pressed);
  // Both levels are swapped in every call: the port C result is taken first, so the `||` below
  // cannot skip the port M exchange. input_changes fires only when a level really differs, so
  // napping button polls wake only on a real change.
  const bool changed = register16(gpio_c_levels_address).exchange(buttons, std::memory_order_relaxed) != buttons;
  if ((register16(gpio_m_levels_address).exchange(stick, std::memory_order_relaxed) != stick) || changed) {
    h.input_changes.happened();
  }
}

void apply_script(uint32_t frame) {
  machine& h = m();
  {
    std::lock_guard lock(h.script_mutex);
    uint32_t held = 0;
    // The script is sorted by frame, so the last step at or before `frame` wins. Example: steps 0
    // (none) and 10 (A) hold A at frame 12. An empty script holds nothing.
    for (const script_step& step : h.script) {
      if (step.frame <= frame) held = step.inputs;
    }
    h.script_inputs = held;
  }
  apply_inputs();
}

void set_inputs(uint32_t pressed) {
  m().api_inputs = pressed;
  apply_inputs();
}

bool set_script(std::string_view text) {
  std::vector<script_step> steps;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Text after '#' is a comment. Words are split on space, tab and CR, so blank and CRLF lines
    // pass.
    line = line.substr(0, std::min(line.find('#'), line.size()));
    std::vector<std::string_view> words;
    while (!line.empty()) {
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
      // Before each digit the frame must not exceed 429496728, so the largest value reached,
      // 4294967289, still fits in 32 bits. Signs and other non-digits reject the script.
      if (c < '0' || c > '9' || step.frame > 0xFFFFFFFFu / 10 - 1) return false;
      step.frame = step.frame * 10 + static_cast<uint32_t>(c - '0');
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
      const auto* named = std::find_if(std::begin(input_names), std::end(input_names),
                                       [&](const auto& entry) { return entry.first == words[i]; });
      // An unknown name rejects the whole text before `script` is touched, so the previous script
      // stays.
      if (named == std::end(input_names)) return false;
      step.inputs |= named->second;
    }
    steps.push_back(step);
  }
  // The stable sort keeps equal frames in text order, so the later line for a frame wins in
  // apply_script.
  std::stable_sort(steps.begin(), steps.end(), [](const script_step& a, const script_step& b) { return a.frame < b.frame; });
  {
    std::lock_guard lock(m().script_mutex);
    m().script = std::move(steps);
  }
  // The new script takes effect at the current picture count, not at the next picture.
  apply_script(m().frames);
  return true;
}

// Pins are active low: pressed bits clear their pin. The low byte is always forced high, and stick
// bits above 0xFFFF are masked off.
uint16_t gpio_c_for(uint32_t pressed) { return static_cast<uint16_t>(~pressed & 0xFFFF) | 0x00FF; }

uint16_t gpio_m_for(uint32_t pressed) {
  // Opposite directions cancel. Up with right gives row 2 and column 2, which is gpio_m_up_right
  // driven low; no direction gives ~0, which is 0xFFFF.
  const int vertical = ((pressed & input_up) != 0 ? 1 : 0) - ((pressed & input_down) != 0 ? 1 : 0);
  const int horizontal = ((pressed & input_right) != 0 ? 1 : 0) - ((pressed & input_left) != 0 ? 1 : 0);
  // Pins by direction: row = vertical + 1 (down, none, up), column = horizontal + 1.
  constexpr uint16_t pins[3][3] = {
      {gpio_m_down_left, gpio_m_down, gpio_m_down_right},
      {gpio_m_left, 0, gpio_m_right},
      {gpio_m_up_left, gpio_m_up, gpio_m_up_right},
  };
  return static_cast<uint16_t>(~pins[vertical + 1][horizontal + 1]);
}

uint32_t key_hold::update(uint32_t held, uint32_t pressed, uint32_t pictures) {
  for (int bit = 0; bit < input_count; ++bit) {
    const uint32_t input = 1u << bit;
    if (pressed & input) pressed_at_[bit] = pictures;
    // A tap stays in pending_ until hold_pictures pictures after its latest press, even if
    // released. A re-press updates pressed_at_ first, which restarts its hold. The unsigned
    // subtraction survives the picture count wrapping.
    if ((pending_ & input) && pictures - pressed_at_[bit] >= hold_pictures) pending_ &= ~input;
  }
  pending_ |= pressed;
  held_ = held;
  return held | pending_;
}

uint32_t key_hold::drop_taps() {
  // Only the keys held at the last update remain.
  pending_ = 0;
  return held_;
}

void keyboard_update(uint32_t held, uint32_t pressed) {
  machine& h = m();
  // taps is not atomic; keys_mutex orders the board's updates against drop_taps.
  std::lock_guard lock(h.keys_mutex);
  h.keyboard_inputs = h.taps.update(held, pressed, h.frames);
  apply_inputs();
}

void drop_taps() {
  machine& h = m();
  std::lock_guard lock(h.keys_mutex);
  h.keyboard_inputs = h.taps.drop_taps();
  apply_inputs();
}

}  // namespace handheld
