/*
 * Turns label text into positioned lines of single-font runs, then paints such a layout into a
 * surface. LayoutText cuts and parses the text, splits it into word, space and break pieces, wraps
 * them by measured width, and merges them again into runs before placing them. RasterizeText uses
 * the same positions and the font pointers stored in the runs, so those fonts must still be open
 * when it is called. A font that could not be opened measures as 0 and its runs are not drawn.
 */
#include "platform/render/TextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/RichText.h"

namespace upward {

namespace {

// Decodes one UTF-8 code point at s[i], advancing i; malformed bytes read as U+FFFD.
char32_t NextCodePoint(const std::string& s, size_t& i) {
  // The caller must pass i inside the string; each call moves it on by at least one byte, so
  // decoding loops end.
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) {
    return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0u) == 0x80u;
  };
  if (b0 < 0x80u) {
    ++i;
    return b0;
  }
  // Number of continuation bytes to follow. E0 A4 95 takes two and builds 0x24, then 0x915.
  int n = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0u) == 0xC0u) {
    n = 1;
    cp = b0 & 0x1Fu;
  } else if ((b0 & 0xF0u) == 0xE0u) {
    n = 2;
    cp = b0 & 0x0Fu;
  } else if ((b0 & 0xF8u) == 0xF0u) {
    n = 3;
    cp = b0 & 0x07u;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= n; ++k) {
    if (!cont(i + static_cast<size_t>(k))) {
      // Only the lead byte is skipped, so a valid character right after a broken sequence is still
      // read.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3Fu);
  }
  i += static_cast<size_t>(n) + 1;
  return cp;
}

// Marks that belong to the character before them: no line break may come before one.
bool IsCombining(char32_t cp) {
  // 0x093D lies among the vowel signs but is a letter in its own right, so a break may come before
  // it.
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0900 && cp <= 0x0903) ||
         (cp >= 0x093A && cp <= 0x094F && cp != 0x093D) || (cp >= 0x0951 && cp <= 0x0957) ||
         cp == 0x0962 || cp == 0x0963 || cp == 0x200C || cp == 0x200D;
}

// Newlines are not handled here: breaks arrive as spans marked lineBreak. A no-break space counts
// as part of a word.
bool IsSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

// A script-neutral code point keeps the script of what surrounds it.
bool IsNeutral(char32_t cp) {
  // Digits and ASCII punctuation, which would otherwise split a Devanagari word and switch fonts
  // in the middle of it.
  return cp < 0x80 && !((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'));
}

// One piece of a word (or a run of spaces) in one style and script.
struct Piece {
  std::string text;
  // Points into the span list given to SplitPieces, which must stay alive and unmoved as long as
  // the piece is used.
  const RichSpan* span = nullptr;
  bool devanagari = false;
  bool space = false;
  bool lineBreak = false;
};

struct Measured {
  Piece piece;
  TTF_Font* font = nullptr;
  int width = 0;
};

int PixelSize(const TextSettings& s, float size) {
  // At least one pixel, however small the label is scaled.
  return std::max(1, static_cast<int>(std::lround(size * s.pixelsPerUnit)));
}

TTF_Font* FontFor(const TextSettings& s, FontLibrary& fonts, const RichSpan& span, bool deva) {
  const std::string& face = deva ? FontLibrary::DevanagariFontFor(s.font) : s.font;
  TTF_Font* f = fonts.Get(face, PixelSize(s, span.size), span.bold, deva);
  // A Devanagari face that cannot be opened falls back to the label's own font.
  if (f == nullptr && deva) f = fonts.Get(s.font, PixelSize(s, span.size), span.bold, false);
  return f;
}

int Measure(TTF_Font* font, const std::string& text) {
  // Text that cannot be measured counts as 0 wide, so layout carries on without it.
  if (font == nullptr || text.empty()) return 0;
  int w = 0;
  int h = 0;
  if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Splits spans into word pieces, space pieces and breaks, each in one script.
std::vector<Piece> SplitPieces(const std::vector<RichSpan>& spans) {
  std::vector<Piece> out;
  // Kept across spans, so a digit that opens a new colour or bold span still follows the script
  // before it. Neutral text at the very start counts as not Devanagari.
  bool lastDeva = false;
  for (const RichSpan& span : spans) {
    if (span.lineBreak) {
      Piece p;
      p.span = &span;
      p.lineBreak = true;
      out.push_back(std::move(p));
      continue;
    }
    size_t i = 0;
    Piece cur;
    cur.span = &span;
    bool have = false;
    while (i < span.text.size()) {
      const size_t start = i;
      const char32_t cp = NextCodePoint(span.text, i);
      const bool space = IsSpace(cp);
      bool deva = IsDevanagari(cp) || (IsNeutral(cp) || IsCombining(cp) ? lastDeva : false);
      // A space takes the script of the text before it, so a run of spaces stays in one piece and
      // is measured in that text's font.
      if (space) deva = have ? cur.devanagari : lastDeva;
      // A Devanagari letter, "1", a space and "a" give three pieces: the letter with its digit,
      // the space, and the "a".
      if (have && (cur.space != space || cur.devanagari != deva)) {
        out.push_back(std::move(cur));
        cur = Piece{};
        cur.span = &span;
        have = false;
      }
      if (!have) {
        cur.space = space;
        cur.devanagari = deva;
        have = true;
      }
      cur.text.append(span.text, start, i - start);
      if (!space) lastDeva = deva;
    }
    // Pieces end with their span, since each carries a single style.
    if (have) out.push_back(std::move(cur));
  }
  return out;
}

// Cuts a word piece into parts that each fit in maxWidth, breaking only between clusters.
std::vector<Measured> BreakWord(const Measured& m, int maxWidth) {
  const std::string& s = m.piece.text;
  // Byte offsets where a cluster after the first begins, followed by the end of the text. These
  // are the only places a cut may fall.
  std::vector<size_t> bounds;
  bool joinNext = false;
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const char32_t cp = NextCodePoint(s, i);
    if (start > 0 && !IsCombining(cp) && !joinNext) bounds.push_back(start);
    // A virama or joiner binds the next consonant into the same cluster.
    joinNext = cp == 0x094D || cp == 0x200D;
  }
  bounds.push_back(s.size());
  std::vector<Measured> parts;
  size_t begin = 0;
  size_t b = 0;
  while (begin < s.size()) {
    // The first cluster is taken even when it is wider than maxWidth; otherwise the loop would
    // never advance.
    size_t take = bounds[b];
    for (size_t k = b + 1; k < bounds.size(); ++k) {
      // The candidate is measured whole, because kerning and shaping can make it differ from the
      // sum of its clusters. With 10-pixel letters and a maxWidth of 25, "abcd" becomes "ab" and
      // "cd".
      if (Measure(m.font, s.substr(begin, bounds[k] - begin)) > maxWidth) break;
      take = bounds[k];
    }
    Measured part = m;
    part.piece.text = s.substr(begin, take - begin);
    part.width = Measure(m.font, part.piece.text);
    parts.push_back(std::move(part));
    begin = take;
    while (b < bounds.size() && bounds[b] <= begin) ++b;
  }
  return parts;
}

}  // namespace

bool IsDevanagari(char32_t cp) {
  // The Unicode blocks Devanagari, Devanagari Extended and Vedic Extensions.
  return (cp >= 0x0900 && cp <= 0x097F) || (cp >= 0xA8E0 && cp <= 0xA8FF) ||
         (cp >= 0x1CD0 && cp <= 0x1CFF);
}

// Returns the offset at which the first character over the limit starts, so the cut never lands
// inside a code point. With a limit of 2, an "a", a two-byte letter and a "b" give 3.
size_t LabelTextBytes(std::string_view text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Every byte but a continuation byte starts a code point.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > MAX_LABEL_CHARS) return i;
  }
  return text.size();
}

TextLayoutResult LayoutText(const TextSettings& s, FontLibrary& fonts) {
  TextLayoutResult result;
  // Memory and time grow with the text: an oversized label is cut rather than laid out whole.
  const std::string_view text(s.text.data(), LabelTextBytes(s.text));
  if (text.size() < s.text.size())
    Log("label of ", s.text.size(), " bytes cut to its first ", MAX_LABEL_CHARS, " characters");
  // The pieces point into this list, so it has to stay in place until the runs are built.
  const std::vector<RichSpan> spans = ParseRichText(text, s.color, s.bold, s.fontSize, s.richText);
  const std::vector<Piece> pieces = SplitPieces(spans);
  // 0 stands for no limit, and the wrapping tests below are then skipped.
  const int maxWidth = s.wrap && s.maxWidth > 0 ? s.maxWidth : 0;

  RichSpan baseSpan;
  baseSpan.color = s.color;
  baseSpan.bold = s.bold;
  baseSpan.size = s.fontSize;
  TTF_Font* baseFont = FontFor(s, fonts, baseSpan, false);

  // Each line collects measured pieces; words are kept whole when they fit.
  std::vector<std::vector<Measured>> lines(1);
  // Runs parallel to lines, one font for each, and gives a line without text its height. Lines are
  // added through newLine so that the two stay in step.
  std::vector<TTF_Font*> lineFallbackFont{baseFont};
  int x = 0;
  std::vector<Measured> pendingSpaces;
  int pendingWidth = 0;

  auto newLine = [&](TTF_Font* font) {
    lines.emplace_back();
    lineFallbackFont.push_back(font);
    x = 0;
    pendingSpaces.clear();
    pendingWidth = 0;
  };

  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    TTF_Font* font = FontFor(s, fonts, *p.span, p.devanagari);
    if (p.lineBreak) {
      // The break's own font goes along, so a blank line is as tall as the style it was written
      // in.
      newLine(font);
      continue;
    }
    Measured m{p, font, Measure(font, p.text)};
    if (p.space) {
      // Spaces wait for the next word: at a wrap point they vanish with the old line.
      pendingSpaces.push_back(m);
      pendingWidth += m.width;
      continue;
    }
    // Gather the whole word: consecutive non-space pieces.
    std::vector<Measured> word{m};
    int wordWidth = m.width;
    // A word can change style or script halfway; its pieces are gathered first so that it wraps as
    // a unit and not at a colour change.
    while (k + 1 < pieces.size() && !pieces[k + 1].space && !pieces[k + 1].lineBreak) {
      ++k;
      TTF_Font* f = FontFor(s, fonts, *pieces[k].span, pieces[k].devanagari);
      word.push_back({pieces[k], f, Measure(f, pieces[k].text)});
      wordWidth += word.back().width;
    }
    const bool lineEmpty = lines.back().empty() && pendingSpaces.empty();
    // With maxWidth 100, x at 60, a 5-pixel space and a 40-pixel word, 105 does not fit and the
    // word moves down. On an empty line it stays, as a new line would give it no more room.
    if (maxWidth > 0 && !lineEmpty && x + pendingWidth + wordWidth > maxWidth) {
      newLine(word.front().font);
    }
    // After a wrap this list is already empty, so the new line starts with the word itself.
    for (Measured& sp : pendingSpaces) lines.back().push_back(std::move(sp));
    x += pendingWidth;
    pendingSpaces.clear();
    pendingWidth = 0;
    for (Measured& w : word) {
      // Only reached by a word too wide for its line. A piece that would fit a line of its own
      // moves down whole; a wider one is cut, its first part filling the room left here.
      if (maxWidth > 0 && x + w.width > maxWidth && w.width > 0) {
        if (x > 0 && Measure(w.font, w.piece.text) <= maxWidth) {
          newLine(w.font);
        } else {
          // No room may be left at all, so the limit is kept at 1 or more.
          std::vector<Measured> parts = BreakWord(w, std::max(1, maxWidth - x));
          for (size_t pi = 0; pi < parts.size(); ++pi) {
            if (pi > 0) newLine(parts[pi].font);
            x += parts[pi].width;
            lines.back().push_back(std::move(parts[pi]));
          }
          // The parts are already placed, so the shared append below must not run.
          continue;
        }
      }
      x += w.width;
      lines.back().push_back(std::move(w));
    }
  }

  // Merge neighbouring pieces of one face and colour into runs, so each run is shaped whole.
  int y = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    TextLine line;
    // Spaces at the end of a line take no room.
    auto& ms = lines[li];
    while (!ms.empty() && ms.back().piece.space) ms.pop_back();
    for (const Measured& m : ms) {
      // Size and boldness need no test of their own, since both went into choosing the font.
      if (!line.runs.empty() && line.runs.back().font == m.font &&
          line.runs.back().color == m.piece.span->color) {
        line.runs.back().text += m.piece.text;
      } else {
        TextRun r;
        r.text = m.piece.text;
        r.font = m.font;
        r.color = m.piece.span->color;
        r.devanagari = m.piece.devanagari;
        r.pixelSize = PixelSize(s, m.piece.span->size);
        line.runs.push_back(std::move(r));
      }
    }
    int rx = 0;
    int lineSkip = 0;
    for (TextRun& r : line.runs) {
      r.x = rx;
      // Measured again because joined text can be shaped to another width than its pieces had
      // during wrapping.
      r.width = Measure(r.font, r.text);
      rx += r.width;
      if (r.font != nullptr) {
        r.ascent = TTF_FontAscent(r.font);
        // The tallest ascent sets the baseline that all runs of the line share.
        line.ascent = std::max(line.ascent, r.ascent);
        lineSkip = std::max(lineSkip, TTF_FontLineSkip(r.font));
      }
    }
    if (line.runs.empty()) {
      TTF_Font* f = lineFallbackFont[li] != nullptr ? lineFallbackFont[li] : baseFont;
      if (f != nullptr) {
        line.ascent = TTF_FontAscent(f);
        lineSkip = TTF_FontLineSkip(f);
      }
    }
    line.width = rx;
    // A negative spacing counts as 0, and a line still takes at least one pixel.
    line.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(lineSkip) *
                                                           std::max(0.0f, s.lineSpacing))));
    // Tight spacing must not cut off the bottom of the last line. With a skip of 20 and a spacing
    // of 0.8, two lines take 16 + 20 = 36 pixels.
    if (li + 1 == lines.size()) line.height = std::max(line.height, lineSkip);
    line.y = y;
    y += line.height;
    result.width = std::max(result.width, line.width);
    result.lines.push_back(std::move(line));
  }
  result.height = y;
  // Alignment waits until the widest line is known and works within that width, not maxWidth. A
  // 60-pixel line in a 100-pixel result starts at 20 when centred and at 40 when right-aligned.
  for (TextLine& line : result.lines) {
    switch (s.align) {
      case HorizontalAlign::Left:
        line.x = 0;
        break;
      case HorizontalAlign::Center:
        line.x = (result.width - line.width) / 2;
        break;
      case HorizontalAlign::Right:
        line.x = result.width - line.width;
        break;
    }
  }
  return result;
}

SDL_Surface* RasterizeText(const TextLayoutResult& layout) {
  // An empty layout still gives a 1 × 1 clear surface. Anything beyond the clamped size is skipped
  // pixel by pixel below. The caller frees the result.
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::clamp(layout.width, 1, MAX_LABEL_SIDE),
                                                    std::clamp(layout.height, 1, MAX_LABEL_SIDE),
                                                    32, SDL_PIXELFORMAT_ARGB8888);
  if (out == nullptr) return nullptr;
  SDL_FillRect(out, nullptr, 0);
  for (const TextLine& line : layout.lines) {
    for (const TextRun& run : line.runs) {
      if (run.font == nullptr || run.text.empty()) continue;
      auto channel = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      };
      // Drawn opaque, so the glyph's alpha is pure coverage; the run's own alpha is multiplied in
      // once, during blending.
      const SDL_Color fg{channel(run.color.r), channel(run.color.g), channel(run.color.b), 255};
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), fg);
      if (glyphs == nullptr) continue;
      // The loop below reads pixels as 32-bit ARGB words, so any other format is converted first.
      SDL_Surface* argb = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                              ? glyphs
                              : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
      if (argb == nullptr) {
        SDL_FreeSurface(glyphs);
        continue;
      }
      const int ox = line.x + run.x;
      // Lowers a smaller run onto the shared baseline: a run ascent of 14 in a line ascent of 20
      // starts 6 pixels down.
      const int oy = line.y + (line.ascent - run.ascent);
      const float alpha = std::clamp(run.color.a, 0.0f, 1.0f);
      // Straight-alpha "over": runs may touch, and blending onto the clear surface with SDL's
      // blit would darken the glyph edges.
      for (int gy = 0; gy < argb->h; ++gy) {
        const int dy = oy + gy;
        if (dy < 0 || dy >= out->h) continue;
        const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          gy * argb->pitch);
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + dy * out->pitch);
        for (int gx = 0; gx < argb->w; ++gx) {
          const int dx = ox + gx;
          if (dx < 0 || dx >= out->w) continue;
          const Uint32 sp = src[gx];
          const float sa = static_cast<float>(sp >> 24) / 255.0f * alpha;
          // Skipping clear pixels also keeps oa above 0, which mix divides by.
          if (sa <= 0.0f) continue;
          const Uint32 dp = dst[dx];
          const float da = static_cast<float>(dp >> 24) / 255.0f;
          const float oa = sa + da * (1.0f - sa);
          auto mix = [&](int shift) {
            const float sc = static_cast<float>((sp >> shift) & 0xFFu);
            const float dc = static_cast<float>((dp >> shift) & 0xFFu);
            // Dividing by the resulting alpha keeps the colour straight: half-covered white on a
            // clear pixel stays 255 and only its alpha is halved, while on opaque black it becomes
            // mid grey.
            const float v = (sc * sa + dc * da * (1.0f - sa)) / oa;
            return static_cast<Uint32>(std::lround(std::clamp(v, 0.0f, 255.0f)));
          };
          dst[dx] = (static_cast<Uint32>(std::lround(oa * 255.0f)) << 24) | (mix(16) << 16) |
                    (mix(8) << 8) | mix(0);
        }
      }
      // Without a conversion both names hold one surface, which must be freed just once.
      if (argb != glyphs) SDL_FreeSurface(argb);
      SDL_FreeSurface(glyphs);
    }
  }
  return out;
}

}  // namespace upward
