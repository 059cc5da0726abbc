// Any bytes as a data file: decoding never fails badly, and what decodes re-encodes to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/Base64.h"
#include "text/DataFile.h"
#include "text/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = upward::DecodeBase64(text)) {
    if (bytes->size() > size / 4 * 3 + 3) std::abort();
    if (upward::DecodeBase64(upward::EncodeBase64(*bytes)) != *bytes) std::abort();
  }
  if (auto json = upward::DecodeDataFile(text)) {
    if (!upward::IsValidUtf8(*json)) std::abort();
  }
  // The same bytes as decoded content, as a hand-written data file could hold.
  if (upward::DecodeBase64(upward::EncodeBase64(text)) != text) std::abort();
  return 0;
}
