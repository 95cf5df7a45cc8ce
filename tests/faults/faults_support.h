// SPDX-License-Identifier: MIT
// What the fault tests share: the failure report and the break message as a
// user sees them, the message catalogue's texts, and the sessions that the
// interactive programs are fed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"

namespace velm::faults {

// The catalogue's message for `error` (MESSAGES_FILE); empty when it has none.
std::string catalogue_message(int error);

// The routine that called the failing one, and its call site.
struct Caller {
  std::string_view name;  // empty: the failure was in the main routine
  std::uint32_t site = 0;
};

// The failure report of a failed statement, with the message line.
std::string failure_report(int statement, std::string_view routine, int error, Caller caller = {});

inline constexpr std::string_view break_message = "\r\nExecution terminated because of CTRL-BREAK\r\n";

// "\r\nExecution terminated : " and the stop text.
std::string stop_line(std::string_view text);

// One read statement of a program and the line a session answers it with.
struct Answer {
  std::string line;
  std::uint16_t statement;
  std::string_view routine;  // "INPUT" or the main routine's name
};

// A session with an interactive program that reads every one of its read
// statements and ends with the stop.
struct Session {
  const char* program;
  std::string_view main_routine;
  std::uint32_t input_site;  // where the main routine calls INPUT
  std::vector<Answer> answers;
  std::string stop_text;
};

const std::vector<Session>& sessions();

// The first `count` answers, each ended by CR LF.
std::string typed(const Session& session, std::size_t count);

// The report for the end of input (or another failure) at answer `index`.
std::string report_at(const Session& session, std::size_t index, int error);

// The environment that makes the programs use the project's catalogue.
test::ChildOptions with_catalogue();

}  // namespace velm::faults
