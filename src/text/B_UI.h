#pragma once
// One entry of the text collection: the key of a label and the text it shows.
#include <string>

#include "platform/JsonRecord.h"

namespace upward {

struct B_UI {
  std::string n;   // the key: the name of the label object that shows this text
  std::string co;  // the text; may hold rich-text tags and the escape backslash-n for a line break

  const std::string& Name() const { return n; }
  void SetName(std::string name) { n = std::move(name); }
  const std::string& Content() const { return co; }
  void SetContent(std::string content) { co = std::move(content); }

  // Rewrites co so that each Devanagari vowel sign I stands in front of the consonant it follows,
  // and composes the nukta forms, for renderers that do not reorder it themselves.
  void ChangeHindiGlyph();
};

UPWARD_JSON_RECORD(B_UI, n, co)

}  // namespace upward
