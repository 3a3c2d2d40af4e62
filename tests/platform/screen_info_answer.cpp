// screen_info_answer <command> [args...]: runs the command (qemu-arm with the
// handheld's program) under ptrace and answers its FBIOGET_FSCREENINFO
// requests on /dev/fb/0 and /dev/fb/1 with the GP2X's two framebuffers, so
// that plain files can stand in for them. Every other system call and
// signal goes through. Exits with the command's status, 128 + the signal
// that killed it, or 77 where ptrace is refused.
#include <linux/fb.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int refused_status = 77;

struct thread_state {
  bool started = false;  // past its first stop, the SIGSTOP that starts a traced thread
  bool in_syscall = false;
  int answer = -1;  // the framebuffer whose request is being answered
  unsigned long long buffer = 0;
};

fb_fix_screeninfo screen_info(int framebuffer) {
  fb_fix_screeninfo info{};
  std::strcpy(info.id, framebuffer == 0 ? "MMSP2 fb0" : "MMSP2 fb1");
  info.smem_start = framebuffer == 0 ? 0x3101000 : 0x3127000;
  info.smem_len = 320 * 240 * 2;
  info.type = FB_TYPE_PACKED_PIXELS;
  info.visual = FB_VISUAL_TRUECOLOR;
  info.line_length = 320 * 2;
  return info;
}

// 0 or 1 when the thread's descriptor is that framebuffer, else -1.
int framebuffer_of(pid_t tid, unsigned long long fd) {
  const std::string link = "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n < 4) return -1;
  const std::string path(target, static_cast<std::size_t>(n));
  if (path.ends_with("fb/0")) return 0;
  if (path.ends_with("fb/1")) return 1;
  return -1;
}

// At a system call's entry or exit: skips the request and writes the answer.
void on_syscall(pid_t tid, thread_state& thread) {
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, tid, nullptr, &regs) != 0) return;
  thread.in_syscall = !thread.in_syscall;
  if (thread.in_syscall) {
    if (regs.orig_rax != SYS_ioctl || (regs.rsi & 0xFFFFFFFF) != FBIOGET_FSCREENINFO) return;
    thread.answer = framebuffer_of(tid, regs.rdi);
    if (thread.answer < 0) return;
    thread.buffer = regs.rdx;
    regs.orig_rax = static_cast<unsigned long long>(-1);
    ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
  } else if (thread.answer >= 0) {
    fb_fix_screeninfo info = screen_info(thread.answer);
    iovec local{&info, sizeof info};
    iovec remote{reinterpret_cast<void*>(thread.buffer), sizeof info};
    const bool written = process_vm_writev(tid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof info);
    regs.rax = written ? 0 : static_cast<unsigned long long>(-EFAULT);
    ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
    thread.answer = -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <command> [args...]\n", argv[0]);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "screen_info_answer: ptrace refused: %s\n", std::strerror(errno));
      _exit(refused_status);
    }
    raise(SIGSTOP);
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "screen_info_answer: cannot run %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }

  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return refused_status;
  const long options = PTRACE_O_TRACECLONE | PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SETOPTIONS, child, nullptr, options) != 0) {
    std::fprintf(stderr, "screen_info_answer: ptrace refused: %s\n", std::strerror(errno));
    kill(child, SIGKILL);
    return refused_status;
  }
  std::map<pid_t, thread_state> threads;
  threads[child].started = true;
  ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);

  int exit_status = 1;
  for (;;) {
    const pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) {
      if (errno == EINTR) continue;
      break;  // no tracee left
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid == child) exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      threads.erase(tid);
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    const int event = status >> 16;
    // A new thread may stop before its creator reports it.
    thread_state& thread = threads[tid];
    int pass = 0;
    if (!thread.started) {
      thread.started = true;
      if (signal != SIGSTOP) pass = signal;
    } else if (signal == (SIGTRAP | 0x80)) {
      on_syscall(tid, thread);
    } else if (event == PTRACE_EVENT_CLONE) {
      unsigned long new_tid = 0;
      if (ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &new_tid) == 0) threads.try_emplace(static_cast<pid_t>(new_tid));
    } else if (event == 0) {
      // A group stop has no signal information and resumes without one.
      siginfo_t info{};
      if (ptrace(PTRACE_GETSIGINFO, tid, nullptr, &info) == 0) pass = signal;
    }
    ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
  }
  return exit_status;
}
