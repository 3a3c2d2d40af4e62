// Runs a piece of the emulator with its console output (both streams) dropped.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

template <typename Function>
auto quietly(Function function) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_stdout = ::dup(STDOUT_FILENO);
  const int saved_stderr = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  const auto result = function();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::dup2(saved_stderr, STDERR_FILENO);
  for (const int fd : {null, saved_stdout, saved_stderr}) ::close(fd);
  return result;
}
