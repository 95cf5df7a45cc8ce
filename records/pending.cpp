// Temporary weak stand-ins until the real conversions are merged; removed then.
#include "records/real_output.h"
#include "records/input_fields.h"
#include "records/input_line.h"
#include <algorithm>
#include <unistd.h>
namespace records {
__attribute__((weak)) void convert_real(float, RealField, std::span<char> f) noexcept { std::fill(f.begin(), f.end(), '#'); }
__attribute__((weak)) int read_integer_field(std::string_view f, std::int32_t& v) noexcept { v = 0; for (char c : f) if (c>='0'&&c<='9') v = v*10 + (c-'0'); else if (c!=' ') return 2514; return 0; }
__attribute__((weak)) int read_real_field(std::string_view, int, float& v) noexcept { v = 0; return 0; }
__attribute__((weak)) void read_text_field(std::string_view f, std::span<char> item) noexcept { for (std::size_t i=0;i<item.size();++i) item[i] = i<f.size()?f[i]:' '; }
__attribute__((weak)) int read_input_record(std::span<char, max_record_length> r, int& len) noexcept {
  len = 0; char c;
  for (;;) { ssize_t n = ::read(0, &c, 1); if (n <= 0) return len ? 3023 : -1; if (c == '\n') { if (len && r[len-1]=='\r') --len; return 0; } if (len == 1024) return 3024; r[len++] = c; }
}
}
