// Arbitrary bytes through the date conversion under each date order: no fault, and every
// accepted text is a real calendar date.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/date_convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char separator = static_cast<char>(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (auto order : {tbp::TDateOrder::DMY, tbp::TDateOrder::MDY, tbp::TDateOrder::YMD}) {
    const auto date = tbp::TryStrToDate(text, {order, separator}, 2026);
    if (date && !tbp::IsRealDate(date->year, date->month, date->day)) std::abort();
  }
  return 0;
}
