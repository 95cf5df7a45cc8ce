// SPDX-License-Identifier: MIT
// The call chain that the failure report names.
#pragma once

#include <cstdint>
#include <string_view>

namespace records {

// One running routine on the call chain that the failure report names.
//
// Each routine declares one as its first statement, with its name; the main
// routine declares its own before start_records. A routine calls another
// through call(), which records the call site that the report quotes:
//
//   records::Routine self{"VELM5"};
//   ...
//   self.call(0x0002A, INPUT, A, B, N);
//
// A callee's Routine links to the innermost running one, so the chain is
// exactly the routines whose scopes are open, innermost first. The main
// routine's (the outermost) makes the failure report the run's
// (records/base/failure.h).
class Routine {
 public:
  explicit Routine(std::string_view name) noexcept;
  ~Routine();
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

  template <class F, class... Args>
  void call(std::uint32_t site, F&& routine, Args&&... args) {
    site_ = site;
    routine(args...);
  }

  // The 8-character name, blank-filled.
  std::string_view name() const noexcept { return {name_, 8}; }
  std::uint32_t site() const noexcept { return site_; }
  const Routine* caller() const noexcept { return caller_; }

 private:
  char name_[8];
  std::uint32_t site_ = 0;
  const Routine* caller_;
};

// The innermost running routine, or null before the main routine's scope.
const Routine* current_routine() noexcept;

}  // namespace records
