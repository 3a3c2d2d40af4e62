// How long a test waits for what another thread or process does before it
// gives up: a guard against a hang, not a measure. Minutes, so that a
// loaded machine, the sanitizers or qemu-arm never fail a right program;
// the tests' time limit (VLX_TEST_TIMEOUT) is longer still.
#pragma once

#include <chrono>

inline constexpr std::chrono::minutes test_patience{5};
