#include "shards/shard_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "shards/tail_balance.h"

extern char** environ;

namespace velkit {

namespace {

// The signal that asked the run to stop, 0 while none did.
volatile std::sig_atomic_t stop_signal = 0;
extern "C" void note_stop(int signal) { stop_signal = signal; }

// Installs the stop handlers for its lifetime and puts the old ones back after. A part that
// ends while a request is written to its control pipe must not end velkit: SIGPIPE is ignored
// meanwhile (and set back to its default in every part, before velkor starts).
class StopSignals {
 public:
  StopSignals() {
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &saved_[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
  }
  ~StopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction saved_[3]{};
  struct sigaction saved_pipe_ {};
};

// The environment of a part: ours without an earlier VELKOR_SHARD, VELKOR_RANGE,
// VELKOR_PROGRESS_FD or VELKOR_CONTROL_FD, and with this part's.
std::vector<std::string> part_environment(const std::string& part) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const bool ours = std::strncmp(*e, "VELKOR_SHARD=", 13) == 0 ||
                      std::strncmp(*e, "VELKOR_RANGE=", 13) == 0 ||
                      std::strncmp(*e, "VELKOR_PROGRESS_FD=", 19) == 0 ||
                      std::strncmp(*e, "VELKOR_CONTROL_FD=", 18) == 0;
    if (!ours) env.emplace_back(*e);
  }
  env.push_back(part);
  env.push_back("VELKOR_PROGRESS_FD=3");
  env.push_back("VELKOR_CONTROL_FD=4");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (std::string& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

// What a new part needs between its start and velkor's, all made before it starts: the new
// process shares velkit's memory until it runs velkor (or fails to), so it allocates nothing.
struct PartStart {
  pid_t parent;
  const char* velkor;
  const char* console;
  const char* errors;  // "" for velkit's own standard error
  int progress;        // the write end of its progress pipe
  int control;         // the read end of its control pipe
  int start_report;    // the write end of the pipe that tells a failed start
  char* const* argv;
  char* const* envp;
  sigset_t mask;  // velkit's signal mask, which velkor starts with
};

// Puts `fd` at `target` for velkor to have: open across the exec even when it is there already.
// Where the new part runs (start_part) nothing may be sanitised: it shares velkit's memory.
__attribute__((no_sanitize("address", "undefined"))) bool place_descriptor(int fd, int target) {
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

// In the new part before velkor runs: the part ends with its parent, even when the parent is
// killed by SIGKILL (checked right after asking, in case the parent is gone already); the
// signals velkit catches or ignores for itself (SIGPIPE) are back at their defaults and the
// signal mask is velkit's again; it reads /dev/null, prints into its console file, sends its
// progress lines down the progress pipe (as descriptor 3), reads requests from the control pipe
// (as 4) and holds no other descriptor of velkit's making. All signals are blocked meanwhile, so
// no handler of velkit's runs here. Only calls that are safe in a child that shares its
// parent's memory. Returns the errno that kept it from starting velkor.
__attribute__((no_sanitize("address", "undefined"))) int start_velkor(const PartStart& s) {
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return errno;
  if (getppid() != s.parent) _exit(128 + SIGTERM);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction now {};
    if (signal == SIGKILL || signal == SIGSTOP || sigaction(signal, nullptr, &now) != 0) continue;
    const bool caught = (now.sa_flags & SA_SIGINFO) != 0 ||
                        (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
    if (caught || signal == SIGPIPE) sigaction(signal, &fallback, nullptr);
  }
  // Out of the way of 0 ... 4 first, whatever numbers the pipes were given.
  const int progress = fcntl(s.progress, F_DUPFD_CLOEXEC, 10);
  const int control = fcntl(s.control, F_DUPFD_CLOEXEC, 10);
  if (progress < 0 || control < 0) return errno;
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open(s.console, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = s.errors[0] ? open(s.errors, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : 2;
  if (in < 0 || out < 0 || err < 0 || !place_descriptor(in, 0) || !place_descriptor(out, 1) ||
      !place_descriptor(err, 2) || !place_descriptor(progress, 3) || !place_descriptor(control, 4))
    return errno;
  if (pthread_sigmask(SIG_SETMASK, &s.mask, nullptr) != 0) return errno;
  execvpe(s.velkor, s.argv, s.envp);
  return errno;
}

__attribute__((no_sanitize("address", "undefined"))) int run_part(void* start) {
  const PartStart& s = *static_cast<const PartStart*>(start);
  const int failed = start_velkor(s);
  const ssize_t ignored = write(s.start_report, &failed, sizeof failed);
  (void)ignored;
  _exit(127);
}

// The new part's stack while it shares velkit's memory: room for execvpe's search of PATH.
constexpr std::size_t kStartStack = 1 << 20;

// Starts `start` as a new process that shares velkit's memory, and with it velkit's address
// space, instead of a copy of it (a copy of its many libraries' mappings costs more than the
// part's whole start): velkit waits, as after vfork, until the part runs velkor or has failed
// to. `pid_fd` receives a descriptor that becomes readable when the part ends, or -1. The
// part's pid, or -1 with errno.
pid_t start_part(PartStart& start, int& pid_fd) {
  pid_fd = -1;
  void* stack = mmap(nullptr, kStartStack, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) return -1;
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &start.mask);
  char* top = static_cast<char*>(stack) + kStartStack;
  int fd = -1;
  pid_t pid = clone(run_part, top, CLONE_VM | CLONE_VFORK | CLONE_PIDFD | SIGCHLD, &start, &fd);
  if (pid < 0 && errno == EINVAL) {  // a kernel without pid descriptors
    fd = -1;
    pid = clone(run_part, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  }
  const int clone_error = errno;
  pthread_sigmask(SIG_SETMASK, &start.mask, nullptr);
  munmap(stack, kStartStack);
  if (pid > 0) pid_fd = fd;
  errno = clone_error;
  return pid;
}

// Starts one part: standard input from /dev/null, standard output into job.console, its
// progress lines into a pipe on descriptor 3, its requests from a pipe on descriptor 4. false
// with `error` when it cannot be started.
bool spawn_shard(const ShardPlan& plan, ShardJob& job, std::string& error) {
  // Every end of velkit's pipes closes in velkor: a part holds only the two it is given, placed
  // at 3 and 4.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error = std::string("can not make a pipe: ") + std::strerror(errno);
    return false;
  }
  int control_fds[2];
  if (pipe2(control_fds, O_CLOEXEC) != 0) {
    error = std::string("can not make a pipe: ") + std::strerror(errno);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return false;
  }
  // The child reports a failed start through this pipe; a successful exec closes it.
  int start_fds[2];
  if (pipe2(start_fds, O_CLOEXEC) != 0) {
    error = std::string("can not make a pipe: ") + std::strerror(errno);
    for (int fd : {pipe_fds[0], pipe_fds[1], control_fds[0], control_fds[1]}) close(fd);
    return false;
  }
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  std::vector<std::string> args = {plan.velkor, "-f", plan.data_file, job.report};
  std::vector<std::string> env = part_environment(job.part);
  std::vector<char*> argv = pointers(args), envp = pointers(env);
  PartStart start{};
  start.parent = getpid();
  start.velkor = plan.velkor.c_str();
  start.console = job.console.c_str();
  start.errors = job.errors.c_str();
  start.progress = pipe_fds[1];
  start.control = control_fds[0];
  start.start_report = start_fds[1];
  start.argv = argv.data();
  start.envp = envp.data();
  job.started = std::chrono::steady_clock::now();
  job.pid = start_part(start, job.pid_fd);
  const int start_errno = errno;
  close(pipe_fds[1]);
  close(control_fds[0]);
  close(start_fds[1]);
  if (job.pid < 0) {
    for (int fd : {pipe_fds[0], control_fds[1], start_fds[0]}) close(fd);
    error = "can not start '" + plan.velkor + "': " + std::strerror(start_errno);
    return false;
  }
  // Whether velkor started is read once the part ends, as the part's end is what the run
  // waits for.
  job.start_fd = start_fds[0];
  job.progress_fd = pipe_fds[0];
  job.control_fd = control_fds[1];
  return true;
}

// After the part has ended: the errno that kept it from starting velkor, or 0.
int start_error(ShardJob& job) {
  int failed = 0;
  if (job.start_fd >= 0) {
    ssize_t got;
    while ((got = read(job.start_fd, &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    if (got != static_cast<ssize_t>(sizeof failed)) failed = 0;
    close(job.start_fd);
    job.start_fd = -1;
  }
  return failed;
}

// A part's pace is taken over its counts of the last this long.
constexpr std::chrono::milliseconds kPaceWindow{100};
// A part that kept its range is asked again after this long at the soonest (the estimates it
// was asked on may have been off).
constexpr std::chrono::milliseconds kAskAgain{200};

// When a part fails, the parts before it that have not begun their search are waited for this
// long at most, in case they fail alike.
constexpr std::chrono::seconds kFailureWait{2};

// A new part for the ranks a running part has left: files named after its number.
ShardJob new_part(const ShardPlan& plan, int number, const std::string& part) {
  ShardJob job;
  job.number = number;
  job.part = part;
  const std::string name = plan.folder + "/shard" + std::to_string(number);
  job.report = name + ".vkr";
  job.console = name + ".out";
  job.errors = name + ".err";
  return job;
}

// One line of a part's progress pipe: "done total", "range B E T", or an answer to a request
// ("split E" makes a new part of the ranks E ... end - 1, appended to `jobs`).
void take_line(const ShardPlan& plan, std::deque<ShardJob>& jobs, ShardJob& job,
               const std::string& text) {
  std::istringstream line(text);
  std::string word;
  std::uint64_t a = 0, b = 0, c = 0;
  const auto now = std::chrono::steady_clock::now();
  if (!(line >> word)) return;
  if (word == "range" && line >> a >> b >> c) {
    job.range_known = true;
    job.begin = a;
    job.end = b;
    job.combinations = c;
    job.total = b - a;
    job.searching = now;
  } else if (word == "split" && line >> a && job.asked && a > job.begin && a < job.end) {
    // The ranks it left, in as many equal pieces as were asked for, each of the least size.
    // (An answer that was not asked for, or that leaves nothing, is no answer: a part that
    // stopped early all the same would leave a gap that the merge refuses.)
    const std::uint64_t end = job.end;
    job.asked = false;
    job.end = a;
    job.total = a - job.begin;
    const std::uint64_t given = end - a;
    const std::uint64_t pieces =
        std::clamp<std::uint64_t>(given / std::max<std::uint64_t>(job.asked_least, 1), 1,
                                  static_cast<std::uint64_t>(std::max(job.asked_pieces - 1, 1)));
    for (std::uint64_t p = 0; p < pieces; ++p) {
      const std::uint64_t from = a + given / pieces * p + given % pieces * p / pieces;
      const std::uint64_t to =
          p + 1 == pieces ? end : a + given / pieces * (p + 1) + given % pieces * (p + 1) / pieces;
      jobs.push_back(new_part(plan, static_cast<int>(jobs.size()) + 1,
                              "VELKOR_RANGE=" + std::to_string(from) + "-" + std::to_string(to)));
    }
  } else if (word == "keep") {
    job.asked = false;
    job.kept_at = now;
  } else {
    std::istringstream counts(text);
    if (counts >> a >> b) {
      job.done = a;
      job.total = b;
      job.counts.emplace_back(now, a);
      while (job.counts.size() > 2 && now - job.counts[1].first >= kPaceWindow)
        job.counts.pop_front();
    }
  }
}

// Reads what the part's pipe holds and takes its complete lines.
void read_progress(const ShardPlan& plan, std::deque<ShardJob>& jobs, ShardJob& job) {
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
    take_line(plan, jobs, job, job.pending.substr(start, end - start));
  }
  job.pending.erase(0, start);
  // At the end of its lines, a request it had not read yet stays unanswered.
  if (job.progress_fd < 0) job.asked = false;
}

void close_control(ShardJob& job) {
  if (job.control_fd >= 0) close(job.control_fd);
  job.control_fd = -1;
}

void close_pid_fd(ShardJob& job) {
  if (job.pid_fd >= 0) close(job.pid_fd);
  job.pid_fd = -1;
}

void stop_all(std::deque<ShardJob>& jobs) {
  for (ShardJob& job : jobs) {
    if (job.pid > 0) kill(job.pid, SIGTERM);
  }
  for (ShardJob& job : jobs) {
    if (job.pid > 0) waitpid(job.pid, &job.status, 0);
    job.pid = -1;
    close_pid_fd(job);
    if (job.progress_fd >= 0) close(job.progress_fd);
    job.progress_fd = -1;
    close_control(job);
    if (job.start_fd >= 0) job.start_errno = start_error(job);  // it has ended: no wait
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

std::string failure_message(const ShardPlan& plan, const ShardJob& job) {
  if (job.start_errno != 0)
    return "can not start '" + plan.velkor + "': " + std::strerror(job.start_errno);
  // "shard i/N" or "the part VELKOR_RANGE=B-E".
  std::string what = job.part.starts_with("VELKOR_SHARD=") ? "shard " + job.part.substr(13)
                                                           : "the part " + job.part;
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

// Reaps the parts that have ended, each that ended well told to `ended`; the first that failed
// is returned, or nullptr.
ShardJob* reap(const ShardPlan& plan, std::deque<ShardJob>& jobs,
               const std::function<void(const ShardJob&)>& ended) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    ShardJob& job = jobs[i];
    if (job.pid <= 0) continue;
    if (waitpid(job.pid, &job.status, WNOHANG) != job.pid) continue;
    job.pid = -1;
    close_pid_fd(job);
    // Its last lines, up to the end of its pipe (which nothing else should hold open).
    for (int wait = 0; job.progress_fd >= 0 && wait < 200; ++wait) {
      read_progress(plan, jobs, job);
      if (job.progress_fd < 0) break;
      pollfd fd{job.progress_fd, POLLIN, 0};
      poll(&fd, 1, 5);
    }
    close_control(job);
    job.start_errno = start_error(job);
    if (job.start_errno != 0 || !WIFEXITED(job.status) || WEXITSTATUS(job.status) != 0) return &job;
    job.ended = true;
    if (ended) ended(job);
  }
  return nullptr;
}

int running(const std::deque<ShardJob>& jobs) {
  int count = 0;
  for (const ShardJob& job : jobs) {
    if (job.pid > 0) ++count;
  }
  return count;
}

// Waits up to a tenth of a second for progress lines or the end of a part, and reads the
// lines. A part is reaped as soon as it has ended: its pid descriptor wakes the wait. Without
// one, a part whose pipe has closed is ending, and the wait is then a few milliseconds, so that
// it is reaped and the next part starts soon.
void wait_for_progress(const ShardPlan& plan, std::deque<ShardJob>& jobs) {
  std::vector<pollfd> fds;
  bool ending = false;
  for (const ShardJob& job : jobs) {
    if (job.progress_fd >= 0) fds.push_back({job.progress_fd, POLLIN, 0});
    if (job.pid_fd >= 0) {
      fds.push_back({job.pid_fd, POLLIN, 0});
    } else if (job.pid > 0 && job.progress_fd < 0) {
      ending = true;
    }
  }
  poll(fds.data(), fds.size(), ending ? 2 : 100);
  // By index: an answer may append a new part.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].progress_fd >= 0) read_progress(plan, jobs, jobs[i]);
  }
}

// Seconds a new part takes before it searches: the median over the parts that have begun (a
// part that the machine kept waiting does not make every start look slow).
double startup_seconds(const std::deque<ShardJob>& jobs) {
  std::vector<double> seconds;
  for (const ShardJob& job : jobs) {
    if (job.range_known)
      seconds.push_back(std::chrono::duration<double>(job.searching - job.started).count());
  }
  if (seconds.empty()) return 0.0;
  std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
  return seconds[seconds.size() / 2];
}

// Asks running parts to split, one request for each free job at most.
void ask_for_splits(const ShardPlan& plan, std::deque<ShardJob>& jobs) {
  int free = plan.at_once - running(jobs);
  for (const ShardJob& job : jobs) {
    if (job.asked) --free;
  }
  if (free <= 0 || static_cast<int>(jobs.size()) >= plan.most_parts) return;
  const double startup = startup_seconds(jobs);
  const auto now = std::chrono::steady_clock::now();
  for (; free > 0; --free) {
    std::vector<RunningPart> parts;
    std::vector<ShardJob*> asked;
    for (ShardJob& job : jobs) {
      if (job.pid <= 0 || job.control_fd < 0 || !job.range_known || job.asked ||
          job.progress_fd < 0 || now - job.kept_at < kAskAgain)
        continue;
      RunningPart part;
      part.left = job.total > job.done ? job.total - job.done : 0;
      // Its pace over its recent counts (the costs of the ranks change along a search, and
      // what comes next is likelier to cost what came last). Its first count comes as its
      // search begins, right behind its range line, and the two reach velkit together or a
      // moment apart: the time between them says nothing of its pace (taken as its pace, a
      // part that has hardly begun looks seconds long, and a split of it costs a start-up for
      // little). So its pace is known from its second count on.
      if (job.counts.size() < 2) continue;
      const auto& [last_time, last_done] = job.counts.back();
      const auto& [first_time, first_done] = job.counts.front();
      const double seconds = std::chrono::duration<double>(last_time - first_time).count();
      if (last_done > first_done && seconds > 0)
        part.rate = static_cast<double>(last_done - first_done) / seconds;
      // What it has done since its last count.
      const double since = std::chrono::duration<double>(now - last_time).count();
      const double more = part.rate * std::max(since, 0.0);
      part.left =
          more < static_cast<double>(part.left) ? part.left - static_cast<std::uint64_t>(more) : 0;
      parts.push_back(part);
      asked.push_back(&job);
    }
    const SplitChoice choice = choose_split(parts, startup, free);
    if (choice.part < 0) return;
    ShardJob& job = *asked[static_cast<std::size_t>(choice.part)];
    const std::string request =
        "split " + std::to_string(choice.least) + " " + std::to_string(choice.pieces) + "\n";
    if (write(job.control_fd, request.data(), request.size()) ==
        static_cast<ssize_t>(request.size())) {
      job.asked = true;
      job.asked_pieces = choice.pieces;
      job.asked_least = choice.least;
      free -= choice.pieces - 2;  // and one more by the loop
    } else {
      close_control(job);  // it is ending, or can not be asked
    }
  }
}

}  // namespace

ShardOutcome run_shards(const ShardPlan& plan, std::deque<ShardJob>& jobs,
                        const std::function<void(const std::deque<ShardJob>&)>& show,
                        const std::function<void(const ShardJob&)>& ended) {
  StopSignals stop;
  ShardOutcome outcome;
  const int at_once = plan.at_once > 0 ? plan.at_once : 1;
  for (int i = 1; i <= plan.count; ++i) {
    jobs.push_back(
        new_part(plan, static_cast<int>(jobs.size()) + 1,
                 "VELKOR_SHARD=" + std::to_string(i) + "/" + std::to_string(plan.count)));
  }
  std::size_t next = 0;  // the first part not yet started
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
    if (plan.balance && next == jobs.size()) ask_for_splits(plan, jobs);
    wait_for_progress(plan, jobs);
    // Ctrl-C reaches the parts too; the interruption, not their end, is what to tell.
    if (stop_signal != 0) {
      stop_all(jobs);
      outcome.signal = stop_signal;
      outcome.message = "interrupted; every shard has been stopped";
      return outcome;
    }
    if (ShardJob* failed = reap(plan, jobs, ended)) {
      // Parts start without waiting for each other, so when they all fail alike (a data set
      // velkor refuses) any of them may end first: the first of them in order is told. The
      // parts before it that still run are given the time to fail too, until each has ended or
      // begun its search (it has read the data set then), a little while at most.
      const std::size_t before = static_cast<std::size_t>(failed->number - 1);
      const auto given = std::chrono::steady_clock::now() + kFailureWait;
      auto undecided = [&jobs, before] {
        for (std::size_t i = 0; i < before; ++i) {
          if (jobs[i].pid > 0 && !jobs[i].range_known) return true;
        }
        return false;
      };
      while (undecided() && stop_signal == 0 && std::chrono::steady_clock::now() < given) {
        wait_for_progress(plan, jobs);
        reap(plan, jobs, ended);
      }
      stop_all(jobs);
      for (ShardJob& job : jobs) {
        if (&job == failed) break;
        if (job.start_errno != 0 || (WIFEXITED(job.status) && WEXITSTATUS(job.status) != 0)) {
          failed = &job;
          break;
        }
      }
      outcome.failed = failed->number;
      outcome.message = failure_message(plan, *failed);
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
