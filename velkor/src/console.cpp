#include "console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "scanner.h"

namespace velkor {

static bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }

// A pipe or file is read without stdio buffering, so that every character not yet taken by a
// read is either in the scanner's pushback or still with the operating system, where a poll
// can see it. A terminal keeps its buffering: a read takes the whole typed line into the
// buffer, so the rest of an answer's line (its line end at least) is no key waiting for a
// dotted line or a pause; only keys typed after it are.
static Scanner& console_scanner() {
  static Scanner scanner = [] {
    if (!stdin_is_terminal()) std::setvbuf(stdin, nullptr, _IONBF, 0);
    return Scanner(stdin);
  }();
  return scanner;
}

std::optional<int> read_int() { return console_scanner().read_int(); }

std::optional<int> read_int_or_end() {
  std::optional<int> value = console_scanner().read_int();
  if (!value && console_scanner().eof()) throw InputEnded();
  return value;
}

std::optional<double> read_number() { return console_scanner().read_double(); }

int read_char() { return console_scanner().read_char(); }

std::optional<std::string> read_word() { return console_scanner().read_word(); }

bool input_ended() { return console_scanner().eof(); }

void discard_pending_input() {
  Scanner& scanner = console_scanner();
  if (scanner.eof()) return;
  if (scanner.line_touched()) scanner.drop_rest_of_line();
  if (stdin_is_terminal()) {
    scanner.forget_pushback();
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
}

// Polls standard input without waiting. A terminal is polled in non-canonical mode, so that a
// single key counts before Enter is pressed.
static bool poll_stdin() {
  struct termios saved {};
  bool terminal = stdin_is_terminal() && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    struct termios raw_mode = saved;
    raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw_mode.c_cc[VMIN] = 0;
    raw_mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  }
  struct pollfd watched {STDIN_FILENO, POLLIN, 0};
  int ready = poll(&watched, 1, 0);
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // End of input (a closed pipe) and an unusable descriptor count as waiting: nothing will
  // ever be typed there, so no wait may hang on it.
  return ready != 0;
}

bool key_waiting() {
  Scanner& scanner = console_scanner();
  if (scanner.eof()) return true;
  if (!stdin_is_terminal() && scanner.has_pushback()) return true;
  return poll_stdin();
}

void console_pause() {
  if (!stdin_is_terminal()) return;
  std::fflush(stdout);
  std::FILE* terminal = std::fopen("/dev/tty", "w");
  std::FILE* prompt_to = terminal ? terminal : stderr;
  std::fputs("Press any key to continue . . . ", prompt_to);
  std::fflush(prompt_to);
  struct termios saved {};
  bool have_mode = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_mode) {
    struct termios raw_mode = saved;
    raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  }
  // The key is taken from the terminal itself: what a read left pushed back (the line end of
  // the last answer) stays for the next read, as it would in the C library's buffer.
  char key;
  if (read(STDIN_FILENO, &key, 1) < 0) key = 0;
  if (have_mode) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::fputs("\n", prompt_to);
  if (terminal) std::fclose(terminal);
}

void clear_screen() {
  if (isatty(STDOUT_FILENO) != 1) return;
  std::fputs("\033[2J\033[H", stdout);
  std::fflush(stdout);
}

void dotted_line() {
  for (long pass = 0; pass < 200000; ++pass) {
    if (key_waiting()) break;
    if (pass % 20000 == 0) std::putchar('.');
  }
  std::fflush(stdout);
}

}  // namespace velkor
