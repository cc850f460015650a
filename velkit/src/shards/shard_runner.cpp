#include "shards/shard_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace velkit {

namespace {

// The signal that asked the run to stop, 0 while none did.
volatile std::sig_atomic_t stop_signal = 0;
extern "C" void note_stop(int signal) { stop_signal = signal; }

// Installs the stop handlers for its lifetime and puts the old ones back after.
class StopSignals {
 public:
  StopSignals() {
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved_[i]);
  }
  ~StopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[3]{};
};

// The environment of a shard: ours without an earlier VELKOR_SHARD or VELKOR_PROGRESS_FD, and
// with this shard's.
std::vector<std::string> shard_environment(int index, int count) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "VELKOR_SHARD=", 13) != 0 &&
        std::strncmp(*e, "VELKOR_PROGRESS_FD=", 19) != 0) {
      env.emplace_back(*e);
    }
  }
  env.push_back("VELKOR_SHARD=" + std::to_string(index) + "/" + std::to_string(count));
  env.push_back("VELKOR_PROGRESS_FD=3");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (std::string& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

// In the child between fork and exec: the shard ends with its parent, even when the parent is
// killed by SIGKILL (checked right after asking, in case the parent is gone already), reads
// /dev/null, prints into its console file and sends its progress lines down `progress`. Only
// calls that are safe after fork. Returns the errno that kept it from starting velkor.
int start_in_child(pid_t parent, const char* velkor, const char* console, const char* errors,
                   int progress, char* const argv[], char* const envp[]) {
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return errno;
  if (getppid() != parent) _exit(128 + SIGTERM);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(console, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = errors[0] ? open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644) : 2;
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      dup2(progress, 3) < 0)
    return errno;
  execvpe(velkor, argv, envp);
  return errno;
}

// Starts one shard: standard input from /dev/null, standard output into job.console, its
// progress lines into a pipe on descriptor 3. false with `error` when it cannot be started.
bool spawn_shard(const ShardPlan& plan, ShardJob& job, std::string& error) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    error = std::string("can not make a pipe: ") + std::strerror(errno);
    return false;
  }
  // The child reports a failed start through this pipe; a successful exec closes it.
  int start_fds[2];
  if (pipe2(start_fds, O_CLOEXEC) != 0) {
    error = std::string("can not make a pipe: ") + std::strerror(errno);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return false;
  }
  fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  std::vector<std::string> args = {plan.velkor, "-f", plan.data_file, job.report};
  std::vector<std::string> env = shard_environment(job.index, plan.count);
  std::vector<char*> argv = pointers(args), envp = pointers(env);
  const pid_t parent = getpid();
  job.pid = fork();
  if (job.pid == 0) {
    const int failed = start_in_child(parent, plan.velkor.c_str(), job.console.c_str(),
                                      job.errors.c_str(), pipe_fds[1], argv.data(), envp.data());
    const ssize_t ignored = write(start_fds[1], &failed, sizeof failed);
    (void)ignored;
    _exit(127);
  }
  const int fork_error = errno;
  close(pipe_fds[1]);
  close(start_fds[1]);
  int failed = job.pid < 0 ? fork_error : 0;
  if (job.pid > 0) {
    ssize_t got;
    while ((got = read(start_fds[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof failed)) failed = 0;
    if (failed != 0) waitpid(job.pid, nullptr, 0);
  }
  close(start_fds[0]);
  if (failed != 0) {
    close(pipe_fds[0]);
    job.pid = -1;
    error = "can not start '" + plan.velkor + "': " + std::strerror(failed);
    return false;
  }
  job.progress_fd = pipe_fds[0];
  return true;
}

// Reads what the shard's pipe holds; its last complete "done total" line counts.
void read_progress(ShardJob& job) {
  char buffer[512];
  for (;;) {
    const ssize_t got = read(job.progress_fd, buffer, sizeof buffer);
    if (got > 0) {
      job.pending.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      close(job.progress_fd);
      job.progress_fd = -1;
    }
    break;
  }
  std::size_t start = 0;
  for (std::size_t end; (end = job.pending.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::istringstream line(job.pending.substr(start, end - start));
    std::uint64_t done = 0, total = 0;
    if (line >> done >> total) {
      job.done = done;
      job.total = total;
    }
  }
  job.pending.erase(0, start);
}

void stop_all(std::vector<ShardJob>& jobs) {
  for (ShardJob& job : jobs) {
    if (job.pid > 0) kill(job.pid, SIGTERM);
  }
  for (ShardJob& job : jobs) {
    if (job.pid > 0) waitpid(job.pid, &job.status, 0);
    job.pid = -1;
    if (job.progress_fd >= 0) close(job.progress_fd);
    job.progress_fd = -1;
  }
}

// The last non-empty line of a file.
std::string last_line(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

std::string failure_message(const ShardJob& job, int count) {
  std::string what = "shard " + std::to_string(job.index) + "/" + std::to_string(count);
  if (WIFSIGNALED(job.status)) {
    what += " was killed by signal " + std::to_string(WTERMSIG(job.status));
  } else {
    what += " ended with status " + std::to_string(WEXITSTATUS(job.status));
  }
  // velkor's own line on standard error says why, without the shard's report that is removed
  // with the shards; without it, its message is on its console when it ended before its report
  // was opened, else in the report.
  std::string said = job.errors.empty() ? std::string() : last_line(job.errors);
  if (said.starts_with("velkor: ")) said.erase(0, 8);
  if (const std::size_t report = said.rfind("; the report is in "); report != std::string::npos)
    said.erase(report);
  if (said.empty()) said = last_line(job.console);
  if (said.empty()) said = last_line(job.report);
  if (!said.empty()) what += ": " + said;
  return what;
}

// Reaps the shards that have ended; the first that failed is returned, or nullptr.
ShardJob* reap(std::vector<ShardJob>& jobs) {
  for (ShardJob& job : jobs) {
    if (job.pid <= 0) continue;
    if (waitpid(job.pid, &job.status, WNOHANG) != job.pid) continue;
    job.pid = -1;
    if (job.progress_fd >= 0) read_progress(job);
    if (!WIFEXITED(job.status) || WEXITSTATUS(job.status) != 0) return &job;
    job.ended = true;
  }
  return nullptr;
}

int running(const std::vector<ShardJob>& jobs) {
  int count = 0;
  for (const ShardJob& job : jobs) {
    if (job.pid > 0) ++count;
  }
  return count;
}

// Waits up to half a second for progress lines and reads them. A shard whose pipe has closed
// is ending: then the wait is a few milliseconds, so that it is reaped and the next shard
// starts at once.
void wait_for_progress(std::vector<ShardJob>& jobs) {
  std::vector<pollfd> fds;
  bool ending = false;
  for (const ShardJob& job : jobs) {
    if (job.progress_fd >= 0) {
      fds.push_back({job.progress_fd, POLLIN, 0});
    } else if (job.pid > 0) {
      ending = true;
    }
  }
  poll(fds.data(), fds.size(), ending ? 2 : 500);
  for (ShardJob& job : jobs) {
    if (job.progress_fd >= 0) read_progress(job);
  }
}

}  // namespace

ShardOutcome run_shards(const ShardPlan& plan, std::vector<ShardJob>& jobs,
                        const std::function<void(const std::vector<ShardJob>&)>& show) {
  StopSignals stop;
  ShardOutcome outcome;
  const int at_once = plan.at_once > 0 ? plan.at_once : 1;
  std::size_t next = 0;  // the first shard not yet started
  auto last_shown = std::chrono::steady_clock::now();
  for (;;) {
    while (next < jobs.size() && running(jobs) < at_once) {
      if (!spawn_shard(plan, jobs[next], outcome.message)) {
        stop_all(jobs);
        return outcome;
      }
      ++next;
    }
    if (next == jobs.size() && running(jobs) == 0) break;
    wait_for_progress(jobs);
    // Ctrl-C reaches the shards too; the interruption, not their end, is what to tell.
    if (stop_signal != 0) {
      stop_all(jobs);
      outcome.signal = stop_signal;
      outcome.message = "interrupted; every shard has been stopped";
      return outcome;
    }
    if (ShardJob* failed = reap(jobs)) {
      stop_all(jobs);
      outcome.failed = failed->index;
      outcome.message = failure_message(*failed, plan.count);
      return outcome;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last_shown >= std::chrono::milliseconds(500)) {
      last_shown = now;
      show(jobs);
    }
  }
  show(jobs);
  outcome.ok = true;
  return outcome;
}

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

std::string velkor_beside_self() {
  char self[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
  if (size > 0) {
    std::string path(self, static_cast<std::size_t>(size));
    path = path.substr(0, path.rfind('/') + 1) + "velkor";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "velkor";
}

}  // namespace velkit
