// SPDX-License-Identifier: MIT
// The POSIX platform on real descriptors, in the test process: what standard
// input is (a regular file at its offset, a pipe, a device, a closed
// descriptor) and how each is read, gathered writes on a pipe, and which
// catalogue candidates open. Each test puts the standard descriptors it
// replaces back as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "records/platform.h"
#include "records/os/write_all.h"
#include "tests/support/child_process.h"

namespace records::platform {
namespace {

namespace fs = std::filesystem;
using Status = IoResult::Status;

// Descriptor `target` names what `fd` names (or nothing, for fd < 0) until
// the end of the scope; then the original is put back.
class Replaced {
 public:
  Replaced(int target, int fd) : target_(target), saved_(::dup(target)) {
    if (fd < 0) {
      ::close(target);
    } else {
      ::dup2(fd, target);
    }
  }
  ~Replaced() {
    ::dup2(saved_, target_);
    ::close(saved_);
  }
  Replaced(const Replaced&) = delete;
  Replaced& operator=(const Replaced&) = delete;

 private:
  int target_;
  int saved_;
};

// Both ends of a pipe, closed at the end of the scope.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  std::string drain() {
    close_write();
    std::string bytes;
    char block[256];
    for (ssize_t n; (n = ::read(read, block, sizeof block)) > 0;) bytes.append(block, std::size_t(n));
    return bytes;
  }
};

std::string text(std::span<const char> buffer, const IoResult& r) {
  return r.status == Status::done ? std::string(buffer.data(), r.count) : "(no bytes)";
}

// --- Standard input ----------------------------------------------------------

class PosixInput : public ::testing::Test {
 protected:
  velm::test::TemporaryDirectory dir_;

  // A regular file holding `bytes`, open for reading at `offset`.
  int file_at(const std::string& bytes, off_t offset) {
    const std::string path = dir_.path() + "/input";
    std::ofstream(path, std::ios::binary) << bytes;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::lseek(fd, offset, SEEK_SET), offset);
    return fd;
  }
};

TEST_F(PosixInput, RegularFileIsReadAtItsOffsetAndMovedBySeeks) {
  const int fd = file_at("first\r\nsecond\r\n", 7);
  const Replaced input(0, fd);
  std::uint64_t position = 99;
  ASSERT_EQ(posix().input_kind(position), InputKind::regular_file);
  EXPECT_EQ(position, 7u) << "the next line starts where the file's offset stands";

  char buffer[16];
  IoResult r = posix().read_input_at(std::span(buffer, 6), 7);
  EXPECT_EQ(text(buffer, r), "second");
  EXPECT_EQ(::lseek(0, 0, SEEK_CUR), 7) << "a positioned read leaves the offset";
  r = posix().read_input_at(buffer, 15);
  EXPECT_EQ(r.status, Status::done);
  EXPECT_EQ(r.count, 0u) << "at the end of the file";

  EXPECT_EQ(posix().seek_input(13).status, Status::done);
  EXPECT_EQ(::lseek(0, 0, SEEK_CUR), 13);
  r = posix().read_input(buffer);
  EXPECT_EQ(text(buffer, r), "\r\n") << "a plain read goes on from the new offset";
  ::close(fd);
}

TEST_F(PosixInput, PipeIsAStreamReadFromItsStart) {
  Pipe pipe;
  ASSERT_EQ(::write(pipe.write, "7\r\n", 3), 3);
  pipe.close_write();
  const Replaced input(0, pipe.read);
  std::uint64_t position = 99;
  EXPECT_EQ(posix().input_kind(position), InputKind::stream);
  EXPECT_EQ(position, 99u) << "a stream has no position to report";

  char buffer[16];
  IoResult r = posix().read_input(buffer);
  EXPECT_EQ(text(buffer, r), "7\r\n");
  r = posix().read_input(buffer);
  EXPECT_EQ(r.status, Status::done);
  EXPECT_EQ(r.count, 0u) << "the writer has gone: the end of input";
  r = posix().read_input_at(buffer, 0);
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.error, ESPIPE);
}

TEST_F(PosixInput, DeviceIsAStream) {
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  const Replaced input(0, fd);
  std::uint64_t position = 0;
  EXPECT_EQ(posix().input_kind(position), InputKind::stream);
  ::close(fd);
}

TEST_F(PosixInput, ClosedDescriptorIsUnusable) {
  const Replaced input(0, -1);
  std::uint64_t position = 99;
  EXPECT_EQ(posix().input_kind(position), InputKind::unusable);
  char buffer[4];
  const IoResult r = posix().read_input(buffer);
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.error, EBADF);
}

// --- Standard output and standard error ------------------------------------------

// One call takes the first eight non-empty parts and reports a short write;
// write_all goes on with the ninth and tenth.
TEST(PosixOutput, GatheredWriteTakesEightPartsAndWriteAllTheRest) {
  const std::string_view parts[] = {"p0", "", "p1", "p2", "p3", "p4", "", "p5", "p6", "p7", "p8", "p9"};
  Pipe pipe;
  {
    const Replaced error(2, pipe.write);
    const IoResult r = posix().write_parts(Stream::error, parts);
    EXPECT_EQ(r.status, Status::done);
    EXPECT_EQ(r.count, 16u);
    EXPECT_EQ(write_all(Stream::error, parts), 20u);
  }
  EXPECT_EQ(pipe.drain(),
            "p0p1p2p3p4p5p6p7"
            "p0p1p2p3p4p5p6p7p8p9");
}

// With the output signals ignored, a pipe without a reader refuses the write
// instead of ending the process.
TEST(PosixOutput, PipeWithoutReaderRefuses) {
  posix().ignore_output_signals();
  Pipe pipe;
  pipe.close_read();
  const Replaced output(1, pipe.write);
  const std::string_view parts[] = {"\r\n", "TEXT"};
  const IoResult r = posix().write_parts(Stream::output, parts);
  EXPECT_EQ(r.status, Status::failed);
  EXPECT_EQ(r.error, EPIPE);
}

// --- The message catalogue ------------------------------------------------------

struct CandidateCase {
  const char* name;
  std::function<void(const fs::path&)> make;  // makes the candidate at the path
  CatalogueOpen::Status status;
};

void regular_file(const fs::path& path, std::uintmax_t size) {
  std::ofstream(path, std::ios::binary) << "2533 Zero repeat.\n";
  fs::resize_file(path, size);
}

const CandidateCase candidate_cases[] = {
    {"at_the_size_limit", [](const fs::path& p) { regular_file(p, catalogue_size_limit); },
     CatalogueOpen::Status::opened},
    {"one_byte_beyond", [](const fs::path& p) { regular_file(p, catalogue_size_limit + 1); },
     CatalogueOpen::Status::too_large},
    {"small", [](const fs::path& p) { regular_file(p, 18); }, CatalogueOpen::Status::opened},
    {"directory", [](const fs::path& p) { fs::create_directory(p); }, CatalogueOpen::Status::not_regular},
    {"fifo_without_writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     CatalogueOpen::Status::not_regular},
    {"missing", [](const fs::path&) {}, CatalogueOpen::Status::absent},
};

void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }

class PosixCatalogue : public ::testing::TestWithParam<CandidateCase> {
 protected:
  velm::test::TemporaryDirectory dir_;
};

TEST_P(PosixCatalogue, OpensOnlyARegularFileWithinTheSizeLimit) {
  const CandidateCase& c = GetParam();
  const fs::path path = fs::path(dir_.path()) / "velm-messages.txt";
  c.make(path);
  const CatalogueOpen opened = posix().open_catalogue(path.c_str());
  EXPECT_EQ(opened.status, c.status);
  if (opened.status != CatalogueOpen::Status::opened) {
    EXPECT_EQ(opened.handle, -1);
    return;
  }
  ASSERT_GE(opened.handle, 0);
  char buffer[18];
  const IoResult r = posix().read_catalogue(opened.handle, buffer);
  EXPECT_EQ(text(buffer, r), "2533 Zero repeat.\n");
  posix().close_catalogue(opened.handle);
  EXPECT_EQ(::fcntl(opened.handle, F_GETFD), -1) << "closed";
}

INSTANTIATE_TEST_SUITE_P(Candidates, PosixCatalogue, ::testing::ValuesIn(candidate_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace records::platform
