// Compile-time generation of handler arrays indexed by addressing mode.
#pragma once

#include <array>
#include <utility>

#include "m68k/cpu/cpu_core.h"

namespace m68k {

// {f.template operator()<0>(), ..., f.template operator()<N-1>()}
template <int N, typename F>
constexpr std::array<Handler, N> handler_array(F f) {
  return [&]<int... I>(std::integer_sequence<int, I...>) {
    return std::array<Handler, N>{f.template operator()<I>()...};
  }(std::make_integer_sequence<int, N>{});
}

}  // namespace m68k
