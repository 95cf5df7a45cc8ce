// SPDX-License-Identifier: MIT
// A file that a run writes beside its console output (VELM5's plot), made so
// that a run that fails or is broken off leaves the old file as it was:
//
//   velm::OutputFile plot(COMMAND_LINE, "plot", path);  // before the run
//   plot.append(text);                                  // held in memory
//   plot.finish();                                      // at the normal end
//
// The constructor checks, before the run, that the file can be made, and
// otherwise ends the process with "NAME: cannot create the WHAT file 'PATH':
// REASON" and exit code 2. finish() replaces the target with the text held;
// a failure there ends the run with "NAME: cannot write the WHAT file
// 'PATH': REASON" and exit code 255.
//
// Where nothing or a regular file stands at the path (symbolic links
// followed to the file they name), the text goes to a temporary file beside
// that file, is brought to the device and renamed over it only when all of
// it is there; the replacement keeps the old file's permission bits. The
// check creates and removes that temporary, so a folder that cannot take it
// fails before the run. Every end of the run before the rename (the failure
// report, the break key, a write or rename that fails) removes the
// temporary and leaves the old file untouched.
//
// Anything else at the path (a FIFO, a device, a terminal) is opened by the
// constructor (a FIFO waits there for its reader) and written directly by
// finish().
#pragma once

#include <string>
#include <string_view>

#include "programs/command_line.h"

namespace velm {

class OutputFile {
 public:
  OutputFile(const command_line::Program& program, std::string_view what, std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void append(std::string_view text) { text_ += text; }
  void finish();

 private:
  int create_temporary(int permissions, int& error);
  bool write_and_close(int handle, bool sync, int& error);
  void discard_temporary() noexcept;
  [[noreturn]] void fail_to_create(int error) const;
  [[noreturn]] void fail_to_write(int error);

  const command_line::Program& program_;
  std::string what_;
  std::string path_;       // as the user gave it, for messages
  std::string target_;     // the path with its symbolic links followed
  std::string temporary_;  // beside target_; unchanged while it is held
  bool held_ = false;      // temporary_ exists and the end of a run removes it
  int direct_ = -1;        // the open target that is not a regular file
  std::string text_;
};

}  // namespace velm
