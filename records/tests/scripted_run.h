// SPDX-License-Identifier: MIT
// A run of the record layer inside the test process, on the scripted
// platform: the project's message catalogue where VELM_MESSAGES names it,
// and a main routine PROBE that starts the layer and runs the test's body.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "records/records.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_platform.h"

namespace records::testing {

inline constexpr const char* catalogue_path = "/scripted/velm-messages.txt";

// The project's catalogue, read once.
inline const std::string& project_catalogue() {
  static const std::string bytes = [] {
    std::ifstream in(MESSAGES_FILE, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }();
  return bytes;
}

// The catalogue's text for `error`.
inline std::string message(int error) {
  std::istringstream lines(project_catalogue());
  const std::string key = std::to_string(error) + " ";
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(key)) return line.substr(key.size());
  ADD_FAILURE() << "no message for " << error;
  return {};
}

// The report of a failed statement of PROBE with its message line.
inline std::string report(int statement, int error) {
  return "\r\nError at line " + std::to_string(statement) + " in PROBE     Error number " + std::to_string(error) +
         "\r\n      " + message(error) + "\r\n";
}

class ScriptedRun : public ::testing::Test {
 protected:
  ScriptedRun() {
    system.catalogues[catalogue_path] = {velm::test::ScriptedCatalogue::Kind::file, project_catalogue()};
    system.environment_variables["VELM_MESSAGES"] = catalogue_path;
  }

  // Runs `body` as the main routine PROBE after start_records; the exit code
  // with which the run ended, or nullopt when the body returned.
  template <class Body>
  std::optional<int> run(Body&& body) {
    return velm::test::ScriptedPlatform::run([&] {
      Routine self{"PROBE"};
      start_records();
      body(self);
    });
  }

  const std::string& out() const { return system.output.bytes; }
  const std::string& err() const { return system.error.bytes; }

  velm::test::ScriptedPlatform system;
};

}  // namespace records::testing
