// The record layer's window on the operating system: the standard streams,
// the process exit, the break signal, the floating-point control and the
// place of the executable. Everything else in the layer is portable.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace records::platform {

inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Writes every byte of `parts` (at most 8), in order, to `fd`: one writev(2) per attempt,
// retried after EINTR and continued after a short write. Returns the number
// of bytes written, which is less than their total only when the stream
// refused the rest.
std::size_t write_parts(int fd, std::span<const std::string_view> parts) noexcept;

// Best-effort write of one text; failures are ignored.
void write_text(int fd, std::string_view text) noexcept;

// Floating-point control for the whole run: round to nearest, every
// exception masked, 64-bit intermediate precision on the x87 unit.
void set_floating_point_control() noexcept;

// Whether the machine has floating-point hardware.
bool has_floating_point_unit() noexcept;

// Installs `handler` for the break key (SIGINT) and ignores SIGPIPE, so that
// a reader that has gone shows up as a refused write.
void install_break_handler(void (*handler)(int)) noexcept;

// Copies the directory that holds the running executable, with a trailing
// '/', into `out`; returns its length, or 0 when it cannot be found or does
// not fit.
std::size_t executable_directory(std::span<char> out) noexcept;

[[noreturn]] void exit_process(int code) noexcept;
// Exit without running anything else (for the signal handler).
[[noreturn]] void exit_now(int code) noexcept;

}  // namespace records::platform
