// SPDX-License-Identifier: MIT
// The one way this project reinterprets the bits of a value. Some C++
// libraries that the programs are built with (libc++ 13) lack std::bit_cast;
// clang and gcc both provide the builtin that it is made of.
#pragma once

#include <type_traits>

namespace records {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of the same size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace records
