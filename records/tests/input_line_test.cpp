#include "records/input_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

enum class Source { file, pipe };

void PrintTo(Source source, std::ostream* out) { *out << (source == Source::file ? "file" : "pipe"); }

// Puts a regular file or a pipe in place of standard input for one test and
// gives the original back afterwards.
class StandardInput {
 public:
  StandardInput() : saved_(::dup(0)) {}
  ~StandardInput() {
    if (saved_ >= 0) {
      ::dup2(saved_, 0);
      ::close(saved_);
    } else {
      ::close(0);
    }
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  // Standard input becomes a `source` that holds `bytes` and then ends.
  void feed(Source source, std::string_view bytes) {
    if (source == Source::file) {
      std::string name = ::testing::TempDir() + "input_line_XXXXXX";
      const int fd = ::mkstemp(name.data());
      ASSERT_GE(fd, 0);
      ::unlink(name.c_str());
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
      install(fd);
    } else {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(ends[1]);
      install(ends[0]);
    }
  }

  // Standard input becomes the read end of a pipe; returns the write end.
  int open_pipe() {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    install(ends[0]);
    return ends[1];
  }

 private:
  static void install(int fd) {
    ::dup2(fd, 0);
    ::close(fd);
    records::prepare_input();
  }

  int saved_;
};

// What a plain reader of standard input still finds there.
std::string unread_input() {
  std::string rest;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(0, buffer, sizeof buffer)) > 0) rest.append(buffer, static_cast<std::size_t>(got));
  return rest;
}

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

std::string shown(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= ' ' && c < 127) {
      text += static_cast<char>(c);
    } else {
      text += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
  }
  return text;
}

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

class InputLine : public ::testing::TestWithParam<Source> {};

TEST_P(InputLine, ReadsLinesAndLeavesTheRest) {
  for (const LinesCase& c : lines_cases) {
    StandardInput input;
    input.feed(GetParam(), c.input);
    for (const Record& expected : c.records) {
      const Record got = read_record();
      EXPECT_EQ(got.result, expected.result) << shown(c.input);
      EXPECT_EQ(got.text, expected.text) << shown(c.input);
    }
    EXPECT_EQ(unread_input(), c.unread) << shown(c.input);
  }
}

TEST_P(InputLine, LimitsTheRecordTo1024Characters) {
  const std::string longest(1024, 'x');
  const struct {
    std::string input;
    int result;
  } cases[] = {
      {longest + "\nnext", 0},
      {longest + "\r\nnext", 0},
      {longest + "x\nnext", 3024},
      {longest + "\rx\nnext", 3024},
      {std::string(5000, 'x') + "\nnext", 3024},
  };
  for (const auto& c : cases) {
    StandardInput input;
    input.feed(GetParam(), c.input);
    const Record got = read_record();
    EXPECT_EQ(got.result, c.result) << c.input.size();
    if (c.result == 0) {
      EXPECT_EQ(got.text, longest);
      EXPECT_EQ(unread_input(), "next");
    }
  }
}

// A CR anywhere in a line, so that it falls on the last byte of some block
// read: it ends the line only when an LF follows.
TEST_P(InputLine, CarriageReturnAtEveryPosition) {
  for (std::size_t before = 0; before < 700; ++before) {
    const std::string head(before, 'a');
    {
      StandardInput input;
      input.feed(GetParam(), head + "\r\nnext\r\n");
      const Record got = read_record();
      ASSERT_EQ(got.result, 0) << before;
      ASSERT_EQ(got.text, head) << before;
      ASSERT_EQ(unread_input(), "next\r\n") << before;
    }
    {
      StandardInput input;
      input.feed(GetParam(), head + "\rb\r\nnext\r\n");
      const Record got = read_record();
      ASSERT_EQ(got.result, 0) << before;
      ASSERT_EQ(got.text, head + "\rb") << before;
      ASSERT_EQ(unread_input(), "next\r\n") << before;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, InputLine, ::testing::Values(Source::file, Source::pipe),
                         [](const auto& info) {
                           return info.param == Source::file ? std::string("File")
                                                             : std::string("Pipe");
                         });

// The file position stays just after the line end, where a later reader of
// the same open file (a shell's next command) goes on.
TEST(InputLineFile, LeavesThePositionAfterTheLineEnd) {
  StandardInput input;
  input.feed(Source::file, "2\r\n1.5\nY\r\n");
  EXPECT_EQ(read_record().text, "2");
  EXPECT_EQ(::lseek(0, 0, SEEK_CUR), 3);
  EXPECT_EQ(read_record().text, "1.5");
  EXPECT_EQ(::lseek(0, 0, SEEK_CUR), 7);
}

// A line that reaches a pipe in pieces is taken whole, and what follows it
// is left in the pipe.
TEST(InputLinePipe, WaitsForTheLineEnd) {
  StandardInput input;
  const int writer = input.open_pipe();
  ASSERT_GE(writer, 0);
  std::thread typist([writer] {
    for (std::string_view piece : {"1", "2\r", "\nrest"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (void)!::write(writer, piece.data(), piece.size());
    }
    ::close(writer);
  });
  const Record got = read_record();
  typist.join();
  EXPECT_EQ(got.result, 0);
  EXPECT_EQ(got.text, "12");
  EXPECT_EQ(unread_input(), "rest");
}

}  // namespace
