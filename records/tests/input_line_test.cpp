// SPDX-License-Identifier: MIT
// Taking input lines, in-process on the scripted platform: standard input as
// a regular file and as a stream, what each line costs in calls, and every
// way a read can fail.
#include "records/statements/input_line.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "records/base/errors.h"
#include "tests/support/child_process.h"
#include "tests/support/scripted_platform.h"

namespace {

using records::platform::InputKind;

class InputLine : public ::testing::TestWithParam<InputKind> {
 protected:
  // Standard input becomes `bytes`, of the test's kind, from `start` on.
  void feed(std::string_view bytes, std::size_t start = 0) {
    system.input = {};
    system.input.bytes = bytes;
    system.input.kind = GetParam();
    system.input.position = start;
    records::prepare_input();
  }

  velm::test::ScriptedPlatform system;
};

struct Record {
  int result;
  std::string text;
};

Record read_record() {
  std::array<char, records::max_record_length> record;
  int length = -7;
  const int result = records::read_input_record(record, length);
  return {result, result == 0 ? std::string(record.data(), static_cast<std::size_t>(length)) : ""};
}

std::string shown(std::string_view bytes) { return velm::test::visible(bytes); }

struct LinesCase {
  std::string_view input;
  std::vector<Record> records;  // one per read, in order
  std::string_view unread;
};

const LinesCase lines_cases[] = {
    {"12\r\nrest\r\n", {{0, "12"}}, "rest\r\n"},
    {"12\nrest\n", {{0, "12"}}, "rest\n"},
    {"a\rb\r\n", {{0, "a\rb"}}, ""},
    {"\r\r\nx", {{0, "\r"}}, "x"},
    {"a\r\rb\n", {{0, "a\r\rb"}}, ""},
    {"1\r\n2\n\r\n\n", {{0, "1"}, {0, "2"}, {0, ""}, {0, ""}, {-1, ""}}, ""},
    {"", {{-1, ""}, {-1, ""}}, ""},
    {"\x1a\r\nnext\r\n", {{-1, ""}}, "\r\nnext\r\n"},
    {"y\r\n\x1a", {{0, "y"}, {-1, ""}}, ""},
    {"a\x1a\r\n", {{0, "a\x1a"}}, ""},
    {"abc", {{3023, ""}}, ""},
    {"ok\nab\r", {{0, "ok"}, {3023, ""}}, ""},
    {"\r", {{3023, ""}}, ""},
};

TEST_P(InputLine, ReadsLinesAndLeavesTheRest) {
  for (const LinesCase& c : lines_cases) {
    feed(c.input);
    for (const Record& expected : c.records) {
      const Record got = read_record();
      EXPECT_EQ(got.result, expected.result) << shown(c.input);
      EXPECT_EQ(got.text, expected.text) << shown(c.input);
    }
    EXPECT_EQ(system.input.unread(), c.unread) << shown(c.input);
  }
}

// A line fails with 3024 as soon as it reaches 1025 characters, even when
// the input ends right after; a CR not followed by LF is one of them.
TEST_P(InputLine, LimitsTheRecordTo1024Characters) {
  const std::string longest(1024, 'x');
  const struct {
    std::string input;
    int result;
    std::string_view unread;
  } cases[] = {
      {longest + "\nnext", 0, "next"},
      {longest + "\r\nnext", 0, "next"},
      {longest + "x\nnext", 3024, "\nnext"},
      {longest + "\rx\nnext", 3024, "\nnext"},
      {std::string(5000, 'x') + "\nnext", 3024, ""},
      {longest + "x", 3024, ""},
      {std::string(1024, ' ') + "\r", 3024, ""},
      {std::string(1023, ' ') + "\r\r", 3024, ""},
      {std::string(1023, ' ') + "\r", 3023, ""},
      {std::string(1023, ' ') + "\r\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.input.substr(1020)));
    feed(c.input);
    const Record got = read_record();
    EXPECT_EQ(got.result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(got.text.size(), c.input.size() - c.unread.size() - (c.input[1024] == '\r' ? 2 : 1));
    }
    if (c.input.size() < 5000) {
      EXPECT_EQ(system.input.unread(), c.unread);
    }
  }
}

// A CR anywhere in a line ends it only when an LF follows.
TEST_P(InputLine, CarriageReturnAtEveryPosition) {
  for (std::size_t before = 0; before < 1024; ++before) {
    const std::string head(before, 'a');
    feed(head + "\r\nnext\r\n");
    Record got = read_record();
    ASSERT_EQ(got.result, 0) << before;
    ASSERT_EQ(got.text, head) << before;
    ASSERT_EQ(system.input.unread(), "next\r\n") << before;
    feed(head + "\rb\r\nnext\r\n");
    got = read_record();
    ASSERT_EQ(got.result, before < 1023 ? 0 : 3024) << before;
    if (before < 1023) {
      ASSERT_EQ(got.text, head + "\rb") << before;
    }
  }
}

// Standard input that cannot be read, at any byte of a line or before it,
// is reported as -1, never as the end of a line (3023).
TEST_P(InputLine, ReadFailureAtEveryByteIsMinusOne) {
  const std::string input = "12\r\nab";
  for (std::size_t at = 0; at <= input.size(); ++at) {
    SCOPED_TRACE(at);
    feed(input);
    system.input.fail_at = at;
    const Record first = read_record();
    EXPECT_EQ(first.result, at < 4 ? records::error::end_of_file : 0);
    if (at >= 4) {
      EXPECT_EQ(read_record().result, records::error::end_of_file);
    }
  }
}

// Not ready (and ready after a wait) or interrupted: read again; a wait that
// fails is a read failure.
TEST_P(InputLine, NotReadyAndInterruptedReadsAreMadeAgain) {
  feed("7\n");
  system.input.not_ready_reads = 2;
  system.input.interrupted_reads = 2;
  EXPECT_EQ(read_record().text, "7");
  EXPECT_EQ(system.input.waits, 2u);

  feed("7\n");
  system.input.not_ready_reads = 1;
  system.input.ready_after_wait = false;
  EXPECT_EQ(read_record().result, records::error::end_of_file);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InputLine, ::testing::Values(InputKind::regular_file, InputKind::stream),
                         [](const auto& info) {
                           return info.param == InputKind::regular_file ? std::string("File") : std::string("Stream");
                         });

class InputFile : public InputLine {};

// A regular file: what it is is asked once; each line is one positioned read
// at the offset reached and one seek to just past the line, so that the
// position never passes a byte the run has not consumed.
TEST_P(InputFile, TwoCallsPerLineFromWhereTheFileStood) {
  feed("skipped\n2\r\n1.5\nY\r\nrest", 8);
  const std::size_t ends[] = {11, 15, 18};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read_record().result, 0);
    EXPECT_EQ(system.input.position, ends[i]);
    EXPECT_EQ(system.input.positioned_reads, i + 1);
    EXPECT_EQ(system.input.seeks, i + 1);
  }
  EXPECT_EQ(system.input.kind_queries, 1u);
  EXPECT_EQ(system.input.reads, 0u);
}

// A seek that fails loses the rest of the line to nobody: the read fails.
TEST_P(InputFile, FailedSeekIsAReadFailure) {
  feed("2\r\n3\r\n");
  system.input.seek_fails = true;
  EXPECT_EQ(read_record().result, records::error::end_of_file);
}

INSTANTIATE_TEST_SUITE_P(File, InputFile, ::testing::Values(InputKind::regular_file));

class InputStream : public InputLine {};

// Anything else is read one byte at a time: nothing beyond the line is taken.
TEST_P(InputStream, OneByteAtATime) {
  feed("12\r\nrest");
  EXPECT_EQ(read_record().text, "12");
  EXPECT_EQ(system.input.reads, 4u);
  EXPECT_EQ(system.input.positioned_reads + system.input.seeks, 0u);
}

// A standard input that cannot even be asked about (a closed descriptor).
TEST_P(InputStream, UnusableInputFailsEveryRead) {
  feed("12\n");
  system.input.kind = InputKind::unusable;
  EXPECT_EQ(read_record().result, records::error::end_of_file);
  EXPECT_EQ(system.input.reads + system.input.positioned_reads, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stream, InputStream, ::testing::Values(InputKind::stream));

}  // namespace
