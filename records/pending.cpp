// Temporary weak stand-in until the real conversion is merged; removed then.
#include <algorithm>

#include "records/real_output.h"
namespace records {
__attribute__((weak)) void convert_real(float, RealField, std::span<char> f) noexcept { std::fill(f.begin(), f.end(), '#'); }
}  // namespace records
