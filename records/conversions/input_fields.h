// SPDX-License-Identifier: MIT
// Conversion of one input field into its item. A field is exactly the w
// columns of its descriptor; columns beyond the end of the typed line have
// already been filled with blanks by the caller.
//
// Each conversion returns 0 after storing into the item, or an error number
// (2514, 2519, 2530, 2531) and leaves the item as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace records {

// I field: 32-bit signed integer.
int read_integer_field(std::string_view field, std::int32_t& value) noexcept;

// F field with `decimals` implied decimals when no point is typed.
// 0 <= decimals <= 1'000'000.
int read_real_field(std::string_view field, int decimals, float& value) noexcept;

// A field into a character item of item.size() characters; never fails.
void read_text_field(std::string_view field, std::span<char> item) noexcept;

}  // namespace records
