#include "text/B_UI.h"

#include <algorithm>
#include <string_view>

#include "text/Utf8.h"

namespace upward {
namespace {

constexpr char16_t VOWEL_SIGN_I = u'\u093F';
constexpr char16_t NUKTA = u'\u093C';

// The nukta compositions, tried in this order.
constexpr char16_t NUKTA_FORMS[][2] = {
    {u'\u0907', u'\u090C'}, {u'\u0943', u'\u0944'}, {u'\u0901', u'\u0950'}, {u'\u090B', u'\u0960'},
    {u'\u0908', u'\u0961'}, {u'\u093F', u'\u0962'}, {u'\u0940', u'\u0963'}, {u'\u0964', u'\u093D'},
};

void FixWord(std::u16string& a) {
  if (a.find(VOWEL_SIGN_I) == std::u16string::npos) return;
  const size_t len = a.size();
  for (size_t j = 1; j <= len; ++j) {
    if (j >= 2 && a[j - 1] == VOWEL_SIGN_I) {
      a[j - 1] = a[j - 2];
      a[j - 2] = VOWEL_SIGN_I;
    }
    // A word-final vowel sign is moved like every other (j == len), but has nothing after it.
    if (j == len) break;
    if (a[j] == NUKTA) {
      for (const auto& form : NUKTA_FORMS) {
        if (a[j - 1] == form[0]) {
          a[j - 1] = form[1];
          a[j] = u'\0';
          break;
        }
      }
    }
  }
}

}  // namespace

void B_UI::ChangeHindiGlyph() {
  std::string out;
  out.reserve(co.size());
  const std::string_view text = co;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    std::u16string units;
    if (Utf8ToUtf16(word, units)) {
      FixWord(units);
      out += Utf16ToUtf8(units);
    } else {
      // Not text we can count code units in: leave the word as it is.
      out += word;
    }
    if (end < text.size()) out.push_back(' ');
    start = end + 1;
  }
  co = std::move(out);
}

}  // namespace upward
