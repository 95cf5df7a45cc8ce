// SPDX-License-Identifier: MIT
// A command line for /bin/sh that runs exactly the given words.
#pragma once

#include <string>
#include <vector>

namespace velm::test {

// Each word in single quotes (a quote inside as '\''), each preceded by a blank.
inline std::string shell_line(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    line += " '";
    for (char c : w) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += "'";
  }
  return line;
}

}  // namespace velm::test
