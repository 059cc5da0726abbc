#pragma once
// The few standard-library pieces the tree uses that an older standard library (the one the web
// toolchain bundles) lacks: the coroutine names, which it has only under std::experimental, and
// std::from_chars for floating point. Code names them through `upward::coro` and
// `upward::FromChars`; where the library has them these are the standard ones, unchanged.
#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>
#if __has_include(<bit>)
#include <bit>
#endif

#if __has_include(<coroutine>)
#include <coroutine>
namespace upward::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace upward::coro
#else
#include <experimental/coroutine>
namespace upward::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace upward::coro
#endif

namespace upward {

// Integers: the standard one everywhere.
template <typename Int>
std::from_chars_result FromChars(const char* first, const char* last, Int& value) {
  return std::from_chars(first, last, value);
}

// The same contract as std::from_chars for floating point in its general format (no leading
// space or '+', "C" locale digits, ptr at the first character not taken, result_out_of_range
// leaving value untouched), built on strtod for libraries that lack the standard one.
std::from_chars_result PortableFromChars(const char* first, const char* last, double& value);
std::from_chars_result PortableFromChars(const char* first, const char* last, float& value);

#if defined(__cpp_lib_to_chars) || !defined(_LIBCPP_VERSION)
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
#else
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return PortableFromChars(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return PortableFromChars(first, last, value);
}
#endif

// The bits of one trivially copyable value as another of the same size.
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                std::is_trivially_copyable_v<To>);
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
#endif
}

}  // namespace upward
