/*
 * Ends a run, and at its start prepares for a break. A failure is written to standard error in
 * steps: the error line, the message text if a catalogue yields one, then the chain of callers,
 * after which the process exits. The catalogue is searched by a small state machine that is fed
 * the file block by block and works in fixed buffers. The stop, the failure report and the break
 * handler share one flag for an unfinished console line, and each of them ends that line before
 * the process goes.
 */
#include "records/errors.h"
#include "records/report.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "records/decimal.h"
#include "records/platform.h"

namespace records {
namespace {

using platform::standard_error;
using platform::standard_output;

// Read by the break handler, so a plain flag of the signal-safe type.
volatile std::sig_atomic_t console_line_open = 0;

constexpr std::string_view crlf = "\r\n";
constexpr int exit_stop = 1;
constexpr int exit_catalogue = 252;
constexpr int exit_break = 254;
constexpr int exit_failure = 255;

// The flag is cleared only after the write, so a second call writes nothing, and a break arriving
// in between still finds the line marked open.
void close_console_line() noexcept {
  if (console_line_open) {
    platform::write_text(standard_output, crlf);
    console_line_open = 0;
  }
}

// --- The message catalogue ------------------------------------------------

enum class Lookup { found, no_catalogue, unusable };

constexpr std::size_t message_capacity = 256;

// Scans catalogue lines "NUMBER TEXT" for one error number, a block at a
// time, keeping only the current line's number and (for a match) its text.
class CatalogueScan {
 public:
  explicit CatalogueScan(int wanted) : wanted_(wanted) {}

  // Feeds bytes; returns true once the wanted line has been seen whole.
  bool feed(std::string_view bytes) noexcept {
    // The state lives in members, so a line may be split between blocks: "21" at the end of one
    // and "7 TEXT" at the start of the next still give 217. After a true result the scan must not
    // be fed again, as further characters would be added to the kept text.
    for (char c : bytes) {
      if (c == '\n') {
        if (end_line()) return true;
        continue;
      }
      take(c);
    }
    return false;
  }
  // The end of the file ends the last line.
  bool finish() noexcept { return end_line(); }
  std::string_view message() const noexcept { return {text_, length_}; }

 private:
  enum class Phase { start, digits, gap, text, skip };

  // For "  217 BAD\r" the start phase passes the blanks, the digits build 2, 21 and 217, the next
  // blank opens the gap and 'B' begins the text. The CR is stored like any other character and
  // trimmed in end_line.
  void take(char c) noexcept {
    switch (phase_) {
      case Phase::start:
        if (c == ' ' || c == '\t') return;
        if (c == '-' && !negative_ && !seen_digit_) {
          negative_ = true;
          return;
        }
        phase_ = Phase::digits;
        [[fallthrough]];
      case Phase::digits:
        if (c >= '0' && c <= '9') {
          seen_digit_ = true;
          if (number_ < 100'000'000) number_ = number_ * 10 + (c - '0');
          return;
        }
        if (seen_digit_ && (c == ' ' || c == '\t')) {
          phase_ = Phase::gap;
          return;
        }
        // A comment line, a second minus sign and a number run together with letters, such as
        // "217X", all end up here and are ignored up to the LF.
        phase_ = Phase::skip;
        return;
      case Phase::gap:
        if (c == ' ' || c == '\t') return;
        phase_ = Phase::text;
        [[fallthrough]];
      case Phase::text:
        if (length_ < message_capacity) text_[length_++] = c;
        return;
      case Phase::skip:
        return;
    }
  }

  bool end_line() noexcept {
    // A number with a blank after it but no text matches with an empty message; a bare number is
    // still in the digits phase and does not.
    bool match = (phase_ == Phase::gap || phase_ == Phase::text) &&
                 (negative_ ? -number_ : number_) == wanted_;
    if (match) {
      while (length_ > 0 && (text_[length_ - 1] == '\r' || text_[length_ - 1] == ' ')) --length_;
      return true;
    }
    phase_ = Phase::start;
    negative_ = seen_digit_ = false;
    number_ = 0;
    length_ = 0;
    return false;
  }

  long long wanted_;
  Phase phase_ = Phase::start;
  bool negative_ = false, seen_digit_ = false;
  long long number_ = 0;
  char text_[message_capacity];
  std::size_t length_ = 0;
};

// Looks the error up in the catalogue at `path`.
Lookup look_up(const char* path, CatalogueScan& scan) noexcept {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  // A missing file or directory means no catalogue; one that exists but cannot be opened, for lack
  // of permission say, is unusable.
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? Lookup::no_catalogue : Lookup::unusable;
  char block[4096];
  // This stands after a read error and after a file that ends without the number.
  Lookup result = Lookup::unusable;
  for (;;) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      if (scan.finish()) result = Lookup::found;
      break;
    }
    if (scan.feed({block, std::size_t(n)})) {
      result = Lookup::found;
      break;
    }
  }
  ::close(fd);
  return result;
}

Lookup find_message(CatalogueScan& scan) noexcept {
  if (const char* named = std::getenv(messages_variable); named != nullptr && *named != '\0')
    return look_up(named, scan);
  char path[4096];
  std::size_t dir = platform::executable_directory(path);
  if (dir == 0) return Lookup::no_catalogue;
  for (std::string_view name : {std::string_view(messages_file), std::string_view(installed_messages)}) {
    // The name and its NUL must fit behind the directory: velm-messages.txt has 17 characters, so
    // dir may be at most 4078.
    if (dir + name.size() + 1 > sizeof path) continue;
    name.copy(path + dir, name.size());
    path[dir + name.size()] = '\0';
    Lookup result = look_up(path, scan);
    // The search goes on only when nothing was opened, so the scan reaches the next file still in
    // its initial state.
    if (result != Lookup::no_catalogue) return result;
  }
  return Lookup::no_catalogue;
}

void write_line_parts(std::initializer_list<std::string_view> parts) noexcept {
  (void)platform::write_parts(standard_error, {parts.begin(), parts.size()});
}

// As a signal handler this keeps to write and _exit, which are async-signal-safe. _exit also skips
// exit handlers and static destructors, which could touch data the break interrupted.
void on_break(int) {
  static constexpr char message[] = "\r\nExecution terminated because of CTRL-BREAK\r\n";
  (void)!::write(standard_error, message, sizeof message - 1);
  if (console_line_open) (void)!::write(standard_output, "\r\n", 2);
  ::_exit(exit_break);
}

}  // namespace

void set_open_line() noexcept { console_line_open = 1; }
bool open_line() noexcept { return console_line_open != 0; }

void fail_run(int error, FailureSite site) noexcept {
  char number[24], code[24];  // decimal_text buffers
  const Routine* failing = site.routine;
  std::string_view name = failing ? failing->name() : std::string_view("        ");
  if (site.in_statement) {
    write_line_parts({crlf, "Error at line ", decimal_text(site.statement_number, number), " in ", name,
                      "  Error number ", decimal_text(error, code)});
  } else {
    // Outside a statement the report names the outermost routine, the one without a caller.
    const Routine* main_routine = failing;
    while (main_routine != nullptr && main_routine->caller() != nullptr) main_routine = main_routine->caller();
    if (main_routine != nullptr) name = main_routine->name();
    write_line_parts({crlf, "Error in ", name, "  Error number ", decimal_text(error, code)});
  }

  CatalogueScan scan(error);
  switch (find_message(scan)) {
    case Lookup::found:
      write_line_parts({crlf, "      ", scan.message()});
      break;
    case Lookup::no_catalogue:
      break;
    case Lookup::unusable:
      // The run ends in this case with its own exit code, before any call chain is written.
      write_line_parts({crlf, "Error in reading error messages file", crlf});
      close_console_line();
      platform::exit_process(exit_catalogue);
  }
  platform::write_text(standard_error, crlf);

  // One line per caller, innermost first; a failure in the main routine itself writes none.
  for (const Routine* r = failing; r != nullptr && r->caller() != nullptr; r = r->caller()) {
    const Routine* caller = r->caller();
    char hex[5];
    // The low 20 bits of the call site become five hexadecimal digits, filled from the right:
    // 0x0002A gives A, then 2, then three zeros.
    for (int i = 4, v = int(caller->site() & 0xFFFFF); i >= 0; --i, v >>= 4) hex[i] = "0123456789ABCDEF"[v & 15];
    write_line_parts({"Called at ", caller->name(), " + 0x", {hex, 5}, crlf});
  }
  close_console_line();
  platform::exit_process(exit_failure);
}

void stop_with_text(std::string_view text) {
  // An empty text is the normal end of a run: no stop line and exit code 0.
  if (!text.empty()) write_line_parts({crlf, "Execution terminated : ", text, crlf});
  close_console_line();
  platform::exit_process(text.empty() ? 0 : exit_stop);
}

void start_records() {
  // fail_run does not return, so the floating-point control is set only where there is a unit to
  // take it.
  if (!platform::has_floating_point_unit()) fail_run(error::no_fpu, {false, 0, current_routine()});
  platform::set_floating_point_control();
  platform::install_break_handler(on_break);
}

}  // namespace records
