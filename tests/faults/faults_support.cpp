// SPDX-License-Identifier: MIT
#include "tests/faults/faults_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velm::faults {

// Builds the texts and scripted console sessions that the fault tests hold real runs against. An
// entry of a session pairs a typed line with the statement and routine that read it, so report_at
// can turn its index into the report expected when that read fails, with the message taken from
// the catalogue file. The order of the answers must follow the programs' prompts.
std::string catalogue_message(int error) {
  std::ifstream in(MESSAGES_FILE);
  EXPECT_TRUE(in.good()) << "cannot read " << MESSAGES_FILE;
  // The trailing space makes the whole number match, so 303 does not find the line of 3032.
  const std::string key = std::to_string(error) + " ";
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) return line.substr(key.size());
  // A number not in the file gives an empty text without failing the test.
  return {};
}

namespace {

// Pads with blanks to eight columns, and cuts a longer name to eight.
std::string name8(std::string_view name) {
  std::string padded(name);
  padded.resize(8, ' ');
  return padded;
}

}  // namespace

std::string failure_report(int statement, std::string_view routine, int error, Caller caller) {
  std::string report = "\r\nError at line " + std::to_string(statement) + " in " + name8(routine) + "  Error number " +
                       std::to_string(error) + "\r\n      " + catalogue_message(error) + "\r\n";
  // An empty name means that the main routine itself failed, so the report has no call line.
  if (!caller.name.empty()) {
    char site[8];
    // At least five digits, so 0x10 prints as 00010; the buffer has room for seven.
    std::snprintf(site, sizeof site, "%05X", unsigned(caller.site));
    report += "Called at " + name8(caller.name) + " + 0x" + site + "\r\n";
  }
  return report;
}

std::string stop_line(std::string_view text) { return "\r\nExecution terminated : " + std::string(text) + "\r\n"; }

const std::vector<Session>& sessions() {
  // Built once and kept, so references into the list stay valid for the whole run.
  static const std::vector<Session> all = [] {
    // VELM3: a repeated question for N, a system with a solution, a singular
    // one, and N = 1 to end.
    Session velm3{"velm3", "VELM3", 0x00010, {}, "END VELM3 PROGRAM"};
    auto n3 = [&](const char* line) { velm3.answers.push_back({line, 114, "INPUT"}); };
    auto a3 = [&](const char* line) { velm3.answers.push_back({line, 122, "INPUT"}); };
    auto c3 = [&](const char* line) { velm3.answers.push_back({line, 125, "INPUT"}); };
    auto more3 = [&](const char* line) { velm3.answers.push_back({line, 68, "VELM3"}); };
    // Each row's coefficients come before its constant: 2x + y = 3 and x + y = 2, solved by x = y
    // = 1.
    n3("9"), n3("2"), a3("2"), a3("1"), c3("3"), a3("1"), a3("1"), c3("2"), more3("y");
    n3("2"), a3("1"), a3("1"), c3("1"), a3("2"), a3("2"), c3("2"), more3("Y");
    n3("1");

    // VELM4: repeated questions for N and for M, two constant vectors, the
    // inverse (an empty line for M), a singular system, and "n" to end.
    Session velm4{"velm4", "VELM4", 0x00010, {}, "END VELM4 PROGRAM"};
    auto n4 = [&](const char* line) { velm4.answers.push_back({line, 119, "INPUT"}); };
    auto m4 = [&](const char* line) { velm4.answers.push_back({line, 124, "INPUT"}); };
    auto a4 = [&](const char* line) { velm4.answers.push_back({line, 131, "INPUT"}); };
    auto c4 = [&](const char* line) { velm4.answers.push_back({line, 136, "INPUT"}); };
    auto more4 = [&](const char* line) { velm4.answers.push_back({line, 72, "VELM4"}); };
    n4("9"), n4("2"), m4("4"), m4("-1"), m4("2");
    a4("2"), a4("1"), c4("3"), c4("1"), a4("1"), a4("1"), c4("2"), c4("0"), more4("y");
    // With M left empty no constants are asked for, so only the four coefficients follow.
    n4("2"), m4(""), a4("2"), a4("1"), a4("1"), a4("1"), more4("Y");
    n4("2"), m4("1"), a4("1"), a4("1"), c4("1"), a4("2"), a4("2"), c4("2"), more4("n");
    return std::vector<Session>{velm3, velm4};
  }();
  return all;
}

// count may be zero, giving empty input, but must not exceed the number of answers.
std::string typed(const Session& session, std::size_t count) {
  std::string input;
  for (std::size_t i = 0; i < count; ++i) input += session.answers[i].line + "\r\n";
  return input;
}

std::string report_at(const Session& session, std::size_t index, int error) {
  const Answer& a = session.answers[index];
  Caller caller;
  // Reads made in the main routine, such as statement 68 of VELM3, keep the empty caller.
  if (a.routine == "INPUT") caller = {session.main_routine, session.input_site};
  return failure_report(a.statement, a.routine, error, caller);
}

test::ChildOptions with_catalogue() {
  test::ChildOptions options;
  options.environment = {{"VELM_MESSAGES", std::string(MESSAGES_FILE)}};
  return options;
}

}  // namespace velm::faults
