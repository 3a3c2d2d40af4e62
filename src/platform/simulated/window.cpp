#include "platform/simulated/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/simulated/handheld.h"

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

}  // namespace

bool open_window(int scale) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return false;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // On X11 the software renderer draws through shared memory, without a GL
  // context whose threads cost more than the drawing.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window = SDL_CreateWindow("VLX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale, 240 * scale,
                            SDL_WINDOW_RESIZABLE);
  if (window != nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer != nullptr) {
    SDL_RenderSetLogicalSize(renderer, 320, 240);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 320, 240);
  }
  if (texture == nullptr) {
    close_window();
    return false;
  }
  return true;
}

void update_window(const uint16_t* pixels, bool changed, uint32_t& keys, uint32_t& pressed, bool& closed) {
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
