#include "platform/simulated/window.h"

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/simulated/handheld.h"

// After the project's headers: Xlib defines macros with common names.
#include <X11/Xlib.h>

namespace handheld {

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

struct key_binding {
  SDL_Keycode key;
  uint32_t input;
};

constexpr key_binding key_bindings[] = {
    {SDLK_RETURN, input_start}, {SDLK_SPACE, input_select}, {SDLK_z, input_a},     {SDLK_x, input_b},
    {SDLK_c, input_x},          {SDLK_v, input_y},          {SDLK_q, input_l},     {SDLK_w, input_r},
    {SDLK_UP, input_up},        {SDLK_DOWN, input_down},    {SDLK_LEFT, input_left}, {SDLK_RIGHT, input_right},
};

// Set by the X error handlers: the window or the connection to the display
// is gone (the window destroyed or its client killed by another program, the
// server ended).
std::atomic<bool> lost{false};

void write_error(const char* text) { static_cast<void>(::write(STDERR_FILENO, text, std::strlen(text))); }

// An error in a request: the window went away under us. Xlib's own handler
// would end the process; the run ends in order instead.
int on_x_error(Display*, XErrorEvent*) {
  if (!lost.exchange(true)) {
    write_error("VLX: the window is gone; ending the run.\n");
    window_gone();
  }
  return 0;
}

// The connection is broken. Xlib ends the process once this returns, so it
// never does: the board ends its part here and the run ends in order.
int on_x_connection_lost(Display*) {
  lost = true;
  write_error("VLX: the connection to the display is lost; ending the run.\n");
  display_connection_lost();
}

void handle_x_errors() {
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_x_connection_lost);
}

}  // namespace

bool open_window(int scale) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) display = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr) return false;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Before SDL's own handlers, which pass errors on to the ones they find.
  handle_x_errors();
  // Only a display's driver makes a window; SDL falls back to drivers that
  // draw nowhere.
  const char* driver = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? SDL_GetCurrentVideoDriver() : nullptr;
  if (driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    std::fprintf(stderr, "VLX: couldn't open the display %s; running without a window.\n", display);
    if (driver != nullptr) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // X's own framebuffer for the window: no OpenGL context (and its threads)
  // for which SDL rebuilds the window.
  if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Built hidden and untitled: SDL may make and drop windows on the way,
  // and a close request must reach the one that stays.
  window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window != nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer != nullptr) {
    SDL_RenderSetLogicalSize(renderer, 320, 240);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 320, 240);
  }
  if (texture == nullptr || lost.load()) {
    if (!lost.load()) std::fprintf(stderr, "VLX: couldn't make the window (%s); running without it.\n", SDL_GetError());
    close_window();
    return false;
  }
  handle_x_errors();
  SDL_SetWindowTitle(window, "VLX");
  SDL_ShowWindow(window);
  return true;
}

bool window_lost() { return lost.load(); }

void update_window(const uint16_t* pixels, bool changed, uint32_t& keys, uint32_t& pressed, bool& closed) {
  if (lost.load()) {
    closed = true;
    return;
  }
  bool draw = changed;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      closed = true;
      SDL_HideWindow(window);
    } else if (event.type == SDL_WINDOWEVENT) {
      draw = true;  // shown, uncovered or resized
    } else if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.repeat == 0) {
      for (const key_binding& binding : key_bindings) {
        if (binding.key != event.key.keysym.sym) continue;
        if (event.type == SDL_KEYDOWN) {
          keys |= binding.input;
          pressed |= binding.input;
        } else {
          keys &= ~binding.input;
        }
      }
    }
  }
  if (closed || !draw) return;
  SDL_UpdateTexture(texture, nullptr, pixels, 320 * sizeof(uint16_t));
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  if (lost.load()) closed = true;
}

void close_window() {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}

}  // namespace handheld
