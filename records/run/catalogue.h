// SPDX-License-Identifier: MIT
// The message catalogue: one text per error number, looked up only while a
// failure report is written.
//
// A catalogue is a text file of lines "NUMBER TEXT": blanks or tabs may come
// before the number and between it and the text; a line whose number is not
// followed by a blank or tab and a text holds no message; anything else on a
// line (a # comment, an empty line) holds none either. A line ends at LF; a
// CR and blanks at the end of the text are not part of it.
#pragma once

#include <cstddef>
#include <string_view>

namespace records {

// The longest message kept; a longer text is cut there.
inline constexpr std::size_t message_capacity = 256;

// Scans catalogue bytes for one error number, a block at a time, keeping only
// the current line's number and (for a match) its text.
class CatalogueScan {
 public:
  explicit CatalogueScan(int wanted) noexcept : wanted_(wanted) {}

  // Feeds bytes; returns true once the wanted line has been seen whole.
  bool feed(std::string_view bytes) noexcept;
  // The end of the file ends the last line; true when it was the wanted one.
  bool finish() noexcept;
  // The text of the wanted line, once feed() or finish() returned true.
  std::string_view message() const noexcept { return {text_, length_}; }

 private:
  enum class Phase { start, digits, gap, text, skip };

  void take(char c) noexcept;
  bool end_line() noexcept;

  long long wanted_;
  Phase phase_ = Phase::start;
  bool negative_ = false, seen_digit_ = false;
  long long number_ = 0;
  char text_[message_capacity];
  std::size_t length_ = 0;
};

// Where the failure report looks for its messages, in this order: the file
// named by VELM_MESSAGES (when set and not empty), velm-messages.txt beside
// the executable, then ../share/velm/velm-messages.txt from it.
inline constexpr const char* messages_variable = "VELM_MESSAGES";
inline constexpr const char* messages_file = "velm-messages.txt";
inline constexpr const char* installed_messages = "../share/velm/velm-messages.txt";

enum class Lookup {
  found,         // the message is in scan.message()
  no_catalogue,  // no place held a catalogue that could be opened
  unusable,      // the first one that opened is not a regular file, is larger
                 // than catalogue_size_limit, cannot be read or lacks the number
};

// Searches the places in order: a candidate that cannot be opened (for any
// reason) is absent and the search goes on; the first that opens decides.
Lookup find_message(CatalogueScan& scan) noexcept;

}  // namespace records
