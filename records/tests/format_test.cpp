// SPDX-License-Identifier: MIT
// Format texts: where their tokens start, and the reader that keeps each
// format's tokens for the run.
#include "records/statements/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/base/errors.h"

namespace records {
namespace {

// A token as text, enough to tell any two apart.
std::string describe(const FormatToken& t) {
  switch (t.kind) {
    case FormatToken::Kind::literal: return std::string("'").append(t.text).append("'");
    case FormatToken::Kind::slash: return "/";
    case FormatToken::Kind::scale: return std::to_string(t.value) + "P";
    case FormatToken::Kind::close: return ")";
    case FormatToken::Kind::error: return "error " + std::to_string(t.value);
    case FormatToken::Kind::data:
      return std::to_string(t.repeat)
          .append(1, t.letter)
          .append(std::to_string(t.width))
          .append(".")
          .append(std::to_string(t.decimals));
  }
  return "?";
}

// The tokens straight from the text, up to the closing parenthesis.
std::vector<std::string> scanned(std::string_view format) {
  Cursor c{format, format_start(format).position};
  std::vector<std::string> out;
  for (;;) {
    const FormatToken t = next_format_token(c);
    out.push_back(describe(t));
    if (t.kind != FormatToken::Kind::data && t.kind != FormatToken::Kind::literal &&
        t.kind != FormatToken::Kind::slash && t.kind != FormatToken::Kind::scale)
      return out;
  }
}

// The tokens through a reader, twice round with format reversion between.
std::vector<std::string> read(std::string_view format) {
  FormatReader reader(format);
  EXPECT_EQ(reader.error(), 0) << format;
  std::vector<std::string> out;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> these;
    for (FormatToken t; (t = reader.next()).kind != FormatToken::Kind::close;) these.push_back(describe(t));
    these.push_back(")");
    if (round == 0) out = these;
    EXPECT_EQ(these, out) << "after restart: " << format;
    reader.restart();
  }
  return out;
}

TEST(FormatStart, AfterTheOpeningParenthesisOrError2516) {
  EXPECT_EQ(format_start("(I3)").position, 1u);
  EXPECT_EQ(format_start("  (I3)").position, 3u);
  EXPECT_EQ(format_start("(I3)").error, 0);
  EXPECT_EQ(format_start("I3)").error, error::bad_format);
  EXPECT_EQ(format_start("   ").error, error::bad_format);
}

TEST(FormatReader, GivesTheTextsTokensAndChecksTheFormat) {
  for (const char* f : {"(8F10.5)", "(/'    SOLUTION FOR',I3,' EQUATIONS')", "(1P6E12.4)", "('  EQUATION ',I3/)",
                        "( 2 i 4 , -1 p , 'it''s' , a )", "()"}) {
    EXPECT_EQ(read(f), scanned(f)) << f;
    EXPECT_EQ(read(f), scanned(f)) << "kept: " << f;
  }
  EXPECT_EQ(FormatReader("(I0)").error(), error::bad_format);
  EXPECT_EQ(FormatReader("(0I3)").error(), error::zero_repeat);
  EXPECT_EQ(FormatReader("(I3) X").error(), error::bad_format);
  EXPECT_EQ(FormatReader("(I3) X").error(), error::bad_format);  // a faulty format is never kept
}

// A caller may write another format into the same buffer: same address and
// length, other characters.
TEST(FormatReader, ReusedBufferIsReadAnew) {
  std::string buffer = "(I3)";
  EXPECT_EQ(read(buffer), (std::vector<std::string>{"1I3.0", ")"}));
  buffer = "(A7)";
  EXPECT_EQ(read(buffer), (std::vector<std::string>{"1A7.0", ")"}));
  buffer = "(0I3)";
  EXPECT_EQ(FormatReader(buffer).error(), error::zero_repeat);
}

// More formats than the reader keeps at once, and one too long to keep at
// all: each still reads its own tokens.
TEST(FormatReader, ManyFormatsAndOneTooLongToKeep) {
  std::vector<std::string> formats;
  for (int i = 1; i <= 300; ++i) {
    std::string f = "('";
    f.append(static_cast<std::size_t>(i % 40), 'x').append("',").append(std::to_string(i)).append("I3)");
    formats.push_back(f);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& f : formats) ASSERT_EQ(read(f), scanned(f)) << f;
  }
  std::string huge = "(";
  for (int i = 0; i < 3000; ++i) huge.append("I").append(std::to_string(i % 9 + 1)).append(",");
  huge += "'end')";
  EXPECT_EQ(read(huge), scanned(huge));
}

}  // namespace
}  // namespace records
