// The console: formatted reads from standard input with the C library's "%i", "%lf", word and
// character semantics, and the terminal operations of the dialogue, all done in-process.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace velkor {

// Thrown when a question that must get an integer meets the end of standard input; the driver
// catches it, prints its message and ends the run with a non-zero status.
struct InputEnded : std::runtime_error {
  InputEnded() : std::runtime_error("standard input has ended") {}
};

// "%i": skips white space, then a signed integer, leading 0 octal, 0x hexadecimal.
// nullopt when no integer could be read (end of input included).
std::optional<int> read_int();

// Like read_int, but at the end of standard input throws InputEnded instead of failing,
// for questions that ask again until an integer is read.
std::optional<int> read_int_or_end();

// "%lf": skips white space, then a floating-point number; nullopt on failure or end of input.
std::optional<double> read_number();

// "%c": the next character, white space included; EOF (-1) at the end of input.
int read_char();

// "%s": skips white space, then a word up to the next white space; nullopt at end of input.
std::optional<std::string> read_word();

// True once standard input has reported its end.
bool input_ended();

// Drops typed input not yet read: the rest of the current line (with its line end) when part of
// it has been read; nothing when the line is untouched. On a terminal, also flushes type-ahead.
void discard_pending_input();

// True when a key press (or, on a pipe or file, any unread input or its end) is waiting;
// reads nothing.
bool key_waiting();

// Waits for one key with the usual prompt on a terminal; returns at once otherwise.
void console_pause();

// Clears the screen when standard output is a terminal; nothing otherwise.
void clear_screen();

// Dotted waiting line: up to ten dots, ended early by a waiting key press (left unread).
void dotted_line();

}  // namespace velkor
