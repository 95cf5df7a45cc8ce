// SPDX-License-Identifier: MIT
// Boost.Multiprecision's cpp_int, without what its header would add to
// every program's start-up. cpp_int.hpp includes <iostream> for its stream
// operators, which need only <istream> and <ostream>; with libstdc++ every
// translation unit that includes <iostream> constructs the standard
// streams when the program starts (std::ios_base::Init), used
// or not. Marked as included, <iostream> stays out; it is unmarked again
// after, so that a file that wants the standard streams still gets them.
#pragma once

#include <istream>
#include <ostream>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_IOSTREAM)
#define _GLIBCXX_IOSTREAM 1
#include <boost/multiprecision/cpp_int.hpp>
#undef _GLIBCXX_IOSTREAM
#else
#include <boost/multiprecision/cpp_int.hpp>
#endif
