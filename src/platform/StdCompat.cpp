/*
 * Reads a floating-point number from a character range in two steps: ScanNumber finds where the
 * number ends, then Parse converts exactly that stretch with strtod. The scan decides where ptr
 * lands, and value is written only on success.
 */
#include "platform/StdCompat.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace upward {
namespace {

// The end of the longest prefix of [first, last) in from_chars' general floating-point grammar.
const char* ScanNumber(const char* first, const char* last) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const char* digits = p;
  while (p != last && std::isdigit(static_cast<unsigned char>(*p))) ++p;
  bool any = p != digits;
  if (p != last && *p == '.') {
    const char* fraction = ++p;
    while (p != last && std::isdigit(static_cast<unsigned char>(*p))) ++p;
    any = any || p != fraction;
  }
  if (!any) return first;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    const char* exponent = e;
    while (e != last && std::isdigit(static_cast<unsigned char>(*e))) ++e;
    // An exponent counts only if a digit follows it: "2e+x" ends after the 2, leaving "e+x"
    // unread.
    if (e != exponent) p = e;
  }
  return p;
}

template <typename Float>
std::from_chars_result Parse(const char* first, const char* last, Float& value) {
  const char* end = ScanNumber(first, last);
  if (end == first) return {first, std::errc::invalid_argument};
  // strtod needs a terminator, and the copy also keeps it from reading past the scan: "0x10" gives
  // 0, not 16.
  const std::string text(first, end);
  errno = 0;
  const double parsed = std::strtod(text.c_str(), nullptr);
  // For a float, 1e39 fits a double but not the target, so it is caught before the cast.
  if (errno == ERANGE || std::fabs(parsed) > std::numeric_limits<Float>::max())
    return {end, std::errc::result_out_of_range};
  value = static_cast<Float>(parsed);
  return {end, std::errc{}};
}

}  // namespace

std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) {
  return Parse(first, last, value);
}
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) {
  return Parse(first, last, value);
}

}  // namespace upward
