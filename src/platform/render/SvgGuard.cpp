/*
 * Decides from the text alone whether an SVG is cheap enough to draw. One pass over the tags
 * builds a flat list of elements in document order, with each one's parent, children and
 * referenced ids, and gives up as soon as the element or nesting bound is passed. Ids are then
 * resolved to indices, and a depth-first walk over children and references together adds up how
 * many elements would be drawn. An element's cost is worked out once and reused, which keeps the
 * walk short even where copies multiply.
 */
#include "platform/render/SvgGuard.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace upward {
namespace {

// Links are indices into the element list, so they stay valid while the list grows. The id views
// point into the document's text, which must outlive them.
struct Element {
  int parent = -1;
  std::vector<int> children;
  // Ids this element draws a copy of (href="#id", url(#id)).
  std::vector<std::string_view> refs;
};

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == ':' || c == '-' || c == '_' || c == '.';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every url(#id) in text, added to refs.
void UrlRefs(std::string_view text, std::vector<std::string_view>& refs) {
  // Spaces and an opening quote before the # are skipped: url( '#a' ) gives a. A url without #
  // names nothing inside the document and is ignored.
  for (size_t at = text.find("url("); at != std::string_view::npos;
       at = text.find("url(", at + 4)) {
    size_t from = at + 4;
    while (from < text.size() && (IsSpace(text[from]) || text[from] == '\'' || text[from] == '"'))
      ++from;
    if (from >= text.size() || text[from] != '#') continue;
    ++from;
    size_t end = from;
    while (end < text.size() && text[end] != ')' && text[end] != '\'' && text[end] != '"' &&
           !IsSpace(text[end]))
      ++end;
    if (end > from) refs.push_back(text.substr(from, end - from));
  }
}

// Skips to just past the end marker, or to the end of the text.
size_t SkipPast(std::string_view text, size_t from, std::string_view end) {
  const size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

}  // namespace

std::optional<std::string> SvgTooCostly(std::string_view svg) {
  std::vector<Element> elements;
  std::unordered_map<std::string_view, int> ids;
  // References in style sheets may apply to any element: each counts for every element.
  std::vector<std::string_view> styleRefs;
  // The innermost open element, or -1 when none is open; depth is the number of open elements on
  // the path down to it.
  int current = -1;
  size_t depth = 0;
  bool inStyle = false;
  size_t textFrom = 0;

  size_t i = 0;
  while (i < svg.size()) {
    const size_t lt = svg.find('<', i);
    // Done before the end-of-text check, so that a style element left unclosed still has its last
    // text searched.
    if (inStyle) UrlRefs(svg.substr(textFrom, (lt == std::string_view::npos ? svg.size() : lt) -
                                                  textFrom),
                         styleRefs);
    if (lt == std::string_view::npos) break;
    i = lt;
    const std::string_view rest = svg.substr(i);
    if (rest.starts_with("<!--")) {
      i = SkipPast(svg, i + 4, "-->");
      textFrom = i;
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      const size_t end = SkipPast(svg, i + 9, "]]>");
      // Tags inside CDATA are plain text, but a style sheet may be wrapped in it, so its
      // references still count.
      if (inStyle) UrlRefs(svg.substr(i, end - i), styleRefs);
      i = end;
      textFrom = i;
      continue;
    }
    if (rest.starts_with("<!") || rest.starts_with("<?")) {
      i = SkipPast(svg, i + 2, ">");
      textFrom = i;
      continue;
    }
    if (rest.starts_with("</")) {
      i = SkipPast(svg, i + 2, ">");
      textFrom = i;
      inStyle = false;
      // A surplus closing tag at the top level is ignored, which keeps depth from wrapping below
      // zero.
      if (current >= 0) {
        current = elements[static_cast<size_t>(current)].parent;
        --depth;
      }
      continue;
    }
    // A start tag: its name, then its attributes up to '>' (quotes may hold '>').
    size_t at = i + 1;
    const size_t nameFrom = at;
    while (at < svg.size() && IsNameChar(svg[at])) ++at;
    // A < with no name after it opens nothing; stepping over it keeps the loop moving.
    if (at == nameFrom) {
      i = at;
      continue;
    }
    const std::string_view name = svg.substr(nameFrom, at - nameFrom);
    // Checked before adding, so a document with exactly MAX_SVG_ELEMENTS passes this bound.
    if (elements.size() >= MAX_SVG_ELEMENTS)
      return "more than " + std::to_string(MAX_SVG_ELEMENTS) + " elements";
    const int index = static_cast<int>(elements.size());
    elements.emplace_back();
    Element& e = elements.back();
    e.parent = current;
    if (current >= 0) elements[static_cast<size_t>(current)].children.push_back(index);
    bool selfClosing = false;
    while (at < svg.size()) {
      while (at < svg.size() && IsSpace(svg[at])) ++at;
      if (at >= svg.size()) break;
      if (svg[at] == '>') {
        ++at;
        break;
      }
      if (svg[at] == '/') {
        selfClosing = true;
        ++at;
        continue;
      }
      const size_t attrFrom = at;
      while (at < svg.size() && !IsSpace(svg[at]) && svg[at] != '=' && svg[at] != '>' &&
             svg[at] != '/')
        ++at;
      const std::string_view attr = svg.substr(attrFrom, at - attrFrom);
      if (at == attrFrom) {
        ++at;  // a stray character
        continue;
      }
      // A slash followed by another attribute did not end the tag, so the element stays open.
      selfClosing = false;
      while (at < svg.size() && IsSpace(svg[at])) ++at;
      if (at >= svg.size() || svg[at] != '=') continue;
      ++at;
      while (at < svg.size() && IsSpace(svg[at])) ++at;
      if (at >= svg.size()) break;
      std::string_view value;
      if (svg[at] == '"' || svg[at] == '\'') {
        const char quote = svg[at];
        const size_t end = svg.find(quote, at + 1);
        // An unclosed quote takes the rest of the text as its value, which also ends the tag.
        const size_t stop = end == std::string_view::npos ? svg.size() : end;
        value = svg.substr(at + 1, stop - at - 1);
        at = stop == svg.size() ? stop : stop + 1;
      } else {
        const size_t from = at;
        while (at < svg.size() && !IsSpace(svg[at]) && svg[at] != '>') ++at;
        value = svg.substr(from, at - from);
      }
      if (attr == "id") {
        // With duplicate ids the first element keeps the name, since emplace leaves an existing
        // entry alone.
        ids.emplace(value, index);
      } else if ((attr == "href" || attr == "xlink:href") && value.starts_with("#")) {
        e.refs.push_back(value.substr(1));
      } else {
        UrlRefs(value, e.refs);
      }
    }
    i = at;
    textFrom = i;
    if (!selfClosing) {
      current = index;
      if (++depth > MAX_SVG_DEPTH)
        return "elements nested more than " + std::to_string(MAX_SVG_DEPTH) + " deep";
      inStyle = name == "style";
    }
  }

  // What each element draws: itself, its children and a copy of everything it references, summed
  // without recursion (a chain of references can be as long as the document) and capped.
  const std::uint64_t cap = MAX_SVG_INSTANCES + 1;
  std::vector<std::vector<int>> deps(elements.size());
  for (size_t n = 0; n < elements.size(); ++n) {
    deps[n] = elements[n].children;
    // Looked up only after the whole parse, because a reference may come before its target. A
    // repeated reference is listed, and paid for, each time; an unknown id adds nothing.
    for (const std::string_view ref : elements[n].refs)
      if (const auto it = ids.find(ref); it != ids.end()) deps[n].push_back(it->second);
  }
  enum : std::uint8_t { UNSEEN, OPEN, DONE };
  std::vector<std::uint8_t> state(elements.size(), UNSEEN);
  std::vector<std::uint64_t> cost(elements.size(), 0);
  std::vector<std::pair<int, size_t>> stack;
  std::uint64_t total = 0;
  for (size_t root = 0; root < elements.size(); ++root) {
    // Elements with a parent are reached through it, so starting from the parentless ones covers
    // the whole list.
    if (elements[root].parent >= 0) continue;
    if (state[root] == UNSEEN) {
      stack.emplace_back(static_cast<int>(root), 0);
      state[root] = OPEN;
    }
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      const auto n = static_cast<size_t>(node);
      if (next < deps[n].size()) {
        // next is advanced before the push below, which may move the stack's storage and leave
        // node and next dangling.
        const auto dep = static_cast<size_t>(deps[n][next++]);
        // OPEN marks the path being walked, so meeting it again is a cycle. Children are on that
        // path too: a <use> inside the group it refers to is caught here.
        if (state[dep] == OPEN) return std::string("a reference that reaches itself");
        if (state[dep] == UNSEEN) {
          state[dep] = OPEN;
          stack.emplace_back(static_cast<int>(dep), 0);
        }
        continue;
      }
      // All dependencies are DONE by now. A group with three plain shapes costs 1 + 3 = 4, and a
      // <use> of that group costs 1 + 4 = 5.
      std::uint64_t sum = 1;
      for (const int dep : deps[n]) sum = std::min(cap, sum + cost[static_cast<size_t>(dep)]);
      cost[n] = sum;
      state[n] = DONE;
      stack.pop_back();
    }
    // Added even when an earlier reference had already costed this root, since it is also drawn in
    // its own place.
    total = std::min(cap, total + cost[root]);
  }
  // A style sheet's reference may be drawn by any element: counted as if every one did.
  for (const std::string_view ref : styleRefs)
    if (const auto it = ids.find(ref); it != ids.end())
      total = std::min(cap, total + elements.size() * cost[static_cast<size_t>(it->second)]);
  // Sums saturate at one above the limit, so a capped total still fails this test and huge copy
  // counts cannot overflow.
  if (total > MAX_SVG_INSTANCES)
    return "more than " + std::to_string(MAX_SVG_INSTANCES) + " elements drawn, counting copies";
  return std::nullopt;
}

}  // namespace upward
