// SPDX-License-Identifier: MIT
// The answer files of examples/, each run as README shows it
// (`velm3 < examples/NAME.velm3`): the whole transcript against its golden
// copy, and the result a reader looks for (the solution, the inverse, or
// the singular record) spelled out here, so that a golden copy refreshed
// with a wrong answer in it cannot pass.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/child_process.h"

namespace {

using namespace velm::test;

struct Example {
  const char* file;     // examples/<file>, also tests/examples/expected/<file>.out
  const char* program;  // velm3 or velm4
  const char* result;   // the lines that end the system's report, CR LF between them
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }

const Example examples[] = {
    {"well-conditioned.velm3", "velm3", "    SOLUTION\r\n 1.0000E+00  2.0000E+00  3.0000E+00\r\n"},
    {"hilbert-6.velm3", "velm3",
     "    SOLUTION\r\n 1.0002E+00  9.9310E-01  1.0473E+00  8.7593E-01  1.1379E+00  9.4539E-01\r\n"},
    {"vandermonde.velm3", "velm3", "    SOLUTION\r\n 1.0000E+00  1.0000E+00  1.0000E+00  1.0000E+00\r\n"},
    {"badly-scaled.velm3", "velm3", "    SOLUTION\r\n 1.0000E+00  1.0000E+00  1.0000E+00\r\n"},
    {"singular.velm3", "velm3", "\r\nERROR -- MATRIX IS SINGULAR\r\n"},
    {"three-vectors.velm4", "velm4",
     "   SOLUTION \r\n"
     " 1.3846E+00 -3.8462E-01 -2.3077E-01\r\n"
     " 1.1538E+00  2.8462E+00  3.0769E-01\r\n"
     " 7.6923E-02 -1.0769E+00  1.5385E-01\r\n"},
    {"inverse.velm4", "velm4",
     "   MATRIX INVERSE \r\n"
     " 7.5000E-01  5.0000E-01  2.5000E-01\r\n"
     " 5.0000E-01  1.0000E+00  5.0000E-01\r\n"
     " 2.5000E-01  5.0000E-01  7.5000E-01\r\n"},
};

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, PrintTheirResultAndEndNormally) {
  const Example& e = GetParam();
  ChildOptions options;
  options.input = read_file(std::string(EXAMPLES_DIR) + "/" + e.file);
  options.input_kind = InputKind::file;
  ChildResult r = run_child(program_command(e.program), options);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, std::string("\r\nExecution terminated : END ") +
                       (e.program == std::string("velm3") ? "VELM3" : "VELM4") + " PROGRAM\r\n");
  ASSERT_TRUE(mask_date(r.out)) << visible(r.out);
  // The result, then the one question that the final "n" answers.
  const std::string ending = std::string(e.result) + " EVALUATE MORE?  <ENTER Y OR N >   \r\n";
  EXPECT_TRUE(r.out.ends_with(ending)) << visible(r.out);
  EXPECT_EQ(r.out, read_file(std::string(EXPECTED_DIR) + "/" + e.file + ".out")) << visible(r.out);
}

INSTANTIATE_TEST_SUITE_P(Files, Examples, testing::ValuesIn(examples), [](const testing::TestParamInfo<Example>& info) {
  std::string name = info.param.file;
  for (char& c : name)
    if (c == '-' || c == '.') c = '_';
  return name;
});

}  // namespace
