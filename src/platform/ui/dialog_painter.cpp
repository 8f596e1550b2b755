#include "platform/ui/dialog_painter.h"

#include <algorithm>

#include "platform/text/backslash_face.h"
#include "platform/text/rasterizer.h"
#include "platform/text_codec.h"

namespace t4::platform::ui {

namespace {

constexpr uint32_t FACE = 0xD4D0C8;
constexpr uint32_t LIGHT = 0xFFFFFF;
constexpr uint32_t SHADOW = 0x808080;
constexpr uint32_t DARK = 0x404040;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t CAPTION = 0x0A246A;
constexpr uint32_t SELECTION = 0x0A246A;
constexpr uint32_t GREY_TEXT = 0x808080;

Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x);
  const int y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w);
  const int y1 = std::min(a.y + a.h, b.y + b.h);
  return Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

class Painter {
 public:
  Painter(Frame& frame, text::Face& face, TextLanguage language) : m_frame(frame), m_face(face), m_language(language) {}

  void Fill(Rect r, uint32_t rgb) {
    r = Intersect(r, Rect{0, 0, m_frame.width, m_frame.height});
    for (int y = r.y; y < r.y + r.h; ++y)
      std::fill_n(m_frame.pixels.begin() + static_cast<ptrdiff_t>(y) * m_frame.width + r.x, r.w, rgb);
  }
  void Dot(int x, int y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < m_frame.width && y < m_frame.height)
      m_frame.pixels[static_cast<size_t>(y) * m_frame.width + x] = rgb;
  }
  // Top-left lines in `tl`, bottom-right lines in `br`.
  void Edge(const Rect& r, uint32_t tl, uint32_t br) {
    Fill(Rect{r.x, r.y, r.w, 1}, tl);
    Fill(Rect{r.x, r.y, 1, r.h}, tl);
    Fill(Rect{r.x, r.y + r.h - 1, r.w, 1}, br);
    Fill(Rect{r.x + r.w - 1, r.y, 1, r.h}, br);
  }
  void Raised(const Rect& r) {
    Edge(r, LIGHT, DARK);
    Edge(Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, FACE, SHADOW);
  }
  void Sunken(const Rect& r) {
    Edge(r, SHADOW, LIGHT);
    Edge(Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, DARK, FACE);
  }
  void Dotted(const Rect& r) {
    for (int x = r.x; x < r.x + r.w; x += 2) {
      Dot(x, r.y, BLACK);
      Dot(x, r.y + r.h - 1, BLACK);
    }
    for (int y = r.y; y < r.y + r.h; y += 2) {
      Dot(r.x, y, BLACK);
      Dot(r.x + r.w - 1, y, BLACK);
    }
  }
  int TextWidth(std::string_view s) { return m_face.MeasureLine(s).width; }
  int Cell() { return m_face.CellHeight(); }
  int Text(int x, int y, std::string_view s, uint32_t rgb, const Rect& clip) {
    return PaintText(m_frame, m_face, x, y, s, rgb, clip);
  }
  // Text broken into lines that fit `r`'s width.
  void Wrapped(const Rect& r, std::string_view s, uint32_t rgb) {
    int y = r.y;
    for (std::string_view line : BreakLines(m_face, s, r.w, m_language)) {
      if (y >= r.y + r.h) break;
      Text(r.x, y, line, rgb, r);
      y += Cell();
    }
  }

 private:
  Frame& m_frame;
  text::Face& m_face;
  TextLanguage m_language;
};

void PaintEdit(Painter& p, const ControlState& c, const Rect& r, bool focused, const std::string& composition) {
  p.Sunken(r);
  const Rect inner{r.x + 2, r.y + 2, r.w - 4, r.h - 4};
  p.Fill(inner, c.enabled ? WHITE : FACE);
  const int ty = r.y + (r.h - p.Cell()) / 2;
  const int tx = inner.x + 1;
  const size_t lo = std::min(c.selStart, c.selEnd);
  const size_t hi = std::max(c.selStart, c.selEnd);
  const std::string_view text = c.text;
  int x = p.Text(tx, ty, text.substr(0, lo), c.enabled ? BLACK : GREY_TEXT, inner);
  if (focused && hi > lo) {
    const int w = p.TextWidth(text.substr(lo, hi - lo));
    p.Fill(Intersect(Rect{x, ty, w, p.Cell()}, inner), SELECTION);
    x = p.Text(x, ty, text.substr(lo, hi - lo), WHITE, inner);
  } else {
    x = p.Text(x, ty, text.substr(lo, hi - lo), BLACK, inner);
  }
  int caret = x;
  if (focused && !composition.empty()) {
    // The pending composition stands at the caret, underlined.
    const int end = p.Text(x, ty, composition, BLACK, inner);
    p.Fill(Intersect(Rect{x, ty + p.Cell() - 1, end - x, 1}, inner), BLACK);
    caret = end;
    x = end;
  }
  p.Text(x, ty, text.substr(hi), BLACK, inner);
  if (focused && hi == lo) p.Fill(Intersect(Rect{caret, ty, 1, p.Cell()}, inner), BLACK);
}

void PaintList(Painter& p, const ControlState& c, const Rect& r, bool focused, int lineH) {
  p.Sunken(r);
  const Rect inner{r.x + 2, r.y + 2, r.w - 4, r.h - 4};
  p.Fill(inner, WHITE);
  int y = inner.y;
  for (int i = c.topItem; i < static_cast<int>(c.items.size()) && y < inner.y + inner.h; ++i, y += lineH) {
    const bool sel = i == c.curSel;
    const Rect row = Intersect(Rect{inner.x, y, inner.w, lineH}, inner);
    if (sel) p.Fill(row, focused ? SELECTION : FACE);
    p.Text(inner.x + 2, y + 1, c.items[static_cast<size_t>(i)], sel && focused ? WHITE : BLACK, row);
    if (sel && focused) p.Dotted(row);
  }
}

void PaintCheckOrRadio(Painter& p, const ControlState& c, const Rect& r, bool focused) {
  const int box = 13;
  const int by = r.y + (r.h - box) / 2;
  const Rect b{r.x, by, box, box};
  if (c.tmpl.kind == ControlKind::Check) {
    p.Sunken(b);
    p.Fill(Rect{b.x + 2, b.y + 2, 9, 9}, WHITE);
    if (c.checked)
      for (int i = 0; i < 7; ++i) {
        const int y = i < 3 ? b.y + 6 + i : b.y + 8 - (i - 2);
        p.Fill(Rect{b.x + 3 + i, y - 1, 1, 3}, BLACK);
      }
  } else {
    // A round box: a filled disc with a dark rim, and a dot when checked.
    for (int dy = 0; dy < box; ++dy)
      for (int dx = 0; dx < box; ++dx) {
        const int ex = 2 * dx - (box - 1);
        const int ey = 2 * dy - (box - 1);
        const int d2 = ex * ex + ey * ey;
        if (d2 <= 144) p.Dot(b.x + dx, b.y + dy, d2 >= 100 ? (ey < 0 ? SHADOW : LIGHT) : WHITE);
        if (c.checked && d2 <= 20) p.Dot(b.x + dx, b.y + dy, BLACK);
      }
  }
  const int tx = r.x + box + 4;
  const int ty = r.y + (r.h - p.Cell()) / 2;
  const Rect clip{tx, r.y, r.w - box - 4, r.h};
  const int end = p.Text(tx, ty, c.text, c.enabled ? BLACK : GREY_TEXT, clip);
  if (focused) p.Dotted(Intersect(Rect{tx - 1, ty - 1, end - tx + 2, p.Cell() + 2}, clip));
}

void PaintButton(Painter& p, const ControlState& c, const Rect& r, bool focused, bool isDefault) {
  Rect b = r;
  if (isDefault) {
    p.Edge(b, BLACK, BLACK);
    b = Rect{b.x + 1, b.y + 1, b.w - 2, b.h - 2};
  }
  p.Fill(b, FACE);
  p.Raised(b);
  const int w = p.TextWidth(c.text);
  const int tx = b.x + (b.w - w) / 2;
  const int ty = b.y + (b.h - p.Cell()) / 2;
  p.Text(tx, ty, c.text, c.enabled ? BLACK : GREY_TEXT, Rect{b.x + 2, b.y + 2, b.w - 4, b.h - 4});
  if (focused) p.Dotted(Rect{b.x + 4, b.y + 4, b.w - 8, b.h - 8});
}

// Where the character at `i` of Shift-JIS text ends: a double-byte character is never split, and
// its second byte (which may be a backslash's or an ASCII letter's) is never read as one.
size_t CharEnd(std::string_view s, size_t i) { return i + (IsSjisPairAt(s, i) ? 2 : 1); }

// A Japanese line begins with none of these: closing brackets and quotes, stops, commas, the
// middle dots, the sound, iteration and prolonged-sound marks, units after a number, the small kana
// and the ideographic space, which would look like an indent; in their half-width forms too. The
// ASCII ones count as well, so that a Latin word keeps its bracket or stop.
constexpr std::string_view NO_LINE_START =
    "、。，．・：；？！゛゜ヽヾゝゞ々ー‐～…‥’”）〕］｝〉》」』】°′″℃％　"
    "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
    "\xA1\xA3\xA4\xA5\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xDE\xDF"
    ")]}!?,.:;%";
// Nor does it end with an opening bracket or quote.
constexpr std::string_view NO_LINE_END = "‘“（〔［｛〈《「『【\xA2([{";

bool IsOneOf(std::string_view set, std::string_view ch) {
  for (size_t i = 0; i < set.size(); i = CharEnd(set, i))
    if (set.substr(i, CharEnd(set, i) - i) == ch) return true;
  return false;
}

// A Latin word or file name is a run of printable ASCII other than the space.
bool IsWordByte(std::string_view ch) { return ch.size() == 1 && ch[0] > ' ' && ch[0] < 0x7F; }

enum class Gap { Closed, InWord, Open };

// Whether a Japanese line may end between the characters `before` and `after`.
Gap JapaneseGap(std::string_view before, std::string_view after) {
  if (IsOneOf(NO_LINE_START, after) || IsOneOf(NO_LINE_END, before)) return Gap::Closed;
  return IsWordByte(before) && IsWordByte(after) ? Gap::InWord : Gap::Open;
}

// The character of Shift-JIS text at `i`.
std::string_view CharAt(std::string_view s, size_t i) { return s.substr(i, CharEnd(s, i) - i); }

// Where a line of Japanese text that starts at `start` and is full before the character at
// `full` ends. It ends at the last gap where a line may end, provided that what follows up to the
// next such gap (a word with the marks that cling to it) fits a line of its own; otherwise, as a
// word longer than a line must, inside a word, and only where nothing at all allows it, at `full`.
// One pass over the line and nothing allocated besides the measuring: the out-of-memory box breaks
// its text here too.
size_t JapaneseCut(text::Face& face, std::string_view s, size_t start, size_t full, int width) {
  size_t open = start;  // the last gap where a line may end; `start` while there is none
  size_t any = start;   // the last gap where a line may end or a word break
  for (size_t before = start, at = CharEnd(s, start); at <= full; before = at, at = CharEnd(s, at)) {
    const Gap gap = JapaneseGap(CharAt(s, before), CharAt(s, at));
    if (gap == Gap::Open) open = at;
    if (gap != Gap::Closed) any = at;
  }
  if (open > start) {
    size_t before = open;
    size_t end = CharEnd(s, open);
    while (end < s.size() && s[end] != '\n' && JapaneseGap(CharAt(s, before), CharAt(s, end)) != Gap::Open) {
      before = end;
      end = CharEnd(s, end);
    }
    if (face.MeasureLine(s.substr(open, end - open)).width <= width) return open;
  }
  return any > start ? any : full;
}

// Where the line after a break at `cut` begins: past the spaces there, which begin no line. A line
// feed right after them ends the line just made, not another one.
size_t SkipBreakSpaces(std::string_view s, size_t cut) {
  size_t start = cut;
  while (start < s.size() && s[start] == ' ') ++start;
  if (start > cut && start < s.size() && s[start] == '\n') ++start;
  return start;
}

}  // namespace

std::vector<std::string_view> BreakLines(text::Face& face, std::string_view textSjis, int width,
                                         TextLanguage language) {
  std::vector<std::string_view> lines;
  const std::string_view s = textSjis;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = start;
    while (end < s.size() && s[end] != '\n') {
      const size_t next = CharEnd(s, end);
      if (end > start && face.MeasureLine(s.substr(start, next - start)).width > width) break;
      end = next;
    }
    const bool full = end < s.size() && s[end] != '\n';
    if (full && language == TextLanguage::Japanese) {
      const size_t cut = JapaneseCut(face, s, start, end, width);
      lines.push_back(s.substr(start, cut - start));
      start = SkipBreakSpaces(s, cut);
      continue;
    }
    if (!full) {
      lines.push_back(s.substr(start, end - start));
      start = end < s.size() && s[end] == '\n' ? end + 1 : end;
      continue;
    }
    // English breaks at the last space that leaves words on the line (a space is never the second
    // byte of a double-byte character); a word longer than a whole line still breaks where it
    // must. The spaces at a break belong to neither line.
    size_t cut = s[end] == ' ' ? end : s.find_last_of(' ', end - 1);
    if (cut == std::string_view::npos || cut < start) cut = end;
    size_t kept = cut;
    while (kept > start && s[kept - 1] == ' ') --kept;
    if (kept == start) cut = kept = end;
    lines.push_back(s.substr(start, kept - start));
    start = SkipBreakSpaces(s, cut);
  }
  return lines;
}

int PaintText(Frame& frame, text::Face& face, int x, int y, std::string_view textSjis, uint32_t rgb, const Rect& clip) {
  const Rect c = Intersect(clip, Rect{0, 0, frame.width, frame.height});
  const std::string owned(textSjis);
  const char* p = owned.c_str();
  const char* end = p + owned.size();
  // A NUL ends the text, as it ends the measuring (and a character length of nought would never
  // move on).
  while (p < end && *p != '\n' && *p != '\0') {
    const int len = text::CharLengthAt(p);
    const text::CharCode code = text::CharCodeAt(p, len);
    const text::GlyphBitmap g = face.Render(code, text::GlyphMode::Mono);
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        if (g.coverage[static_cast<size_t>(gy) * g.width + gx] < 128) continue;
        const int px = x + g.left + gx;
        const int py = y + g.top + gy;
        if (c.Contains(px, py)) frame.pixels[static_cast<size_t>(py) * frame.width + px] = rgb;
      }
    x += g.advance;
    p += len;
  }
  return x;
}

void PaintDialog(const DialogModel& model, text::Face& face, Frame& frame) {
  const TextLanguage language = model.Template().language;
  text::BackslashFace englishFace(face);
  Painter p(frame, language == TextLanguage::English ? englishFace : face, language);
  const Rect w = model.WindowRect();
  p.Fill(w, FACE);
  p.Raised(w);
  if (model.Template().hasCaption) {
    const Rect bar{w.x + DIALOG_BORDER, w.y + DIALOG_BORDER, w.w - 2 * DIALOG_BORDER, DIALOG_CAPTION - 1};
    p.Fill(bar, CAPTION);
    p.Text(bar.x + 4, bar.y + (bar.h - p.Cell()) / 2, model.Caption(), WHITE, bar);
  }
  const int left = model.ClientX();
  const int top = model.ClientY();
  // The heavy frame marks the button Enter presses: the focused push button, else the default one.
  const ControlState* focus = model.Find(model.Focus());
  const bool buttonFocused =
      focus && (focus->tmpl.kind == ControlKind::Button || focus->tmpl.kind == ControlKind::DefButton);
  for (const ControlState& c : model.Controls()) {
    const Rect r{left + c.rect.x, top + c.rect.y, c.rect.w, c.rect.h};
    if (!c.visible) continue;
    const bool focused = model.Focus() == c.tmpl.id;
    switch (c.tmpl.kind) {
      case ControlKind::Picture: break;
      case ControlKind::Static: p.Wrapped(r, c.text, c.enabled ? BLACK : GREY_TEXT); break;
      case ControlKind::GroupBox: {
        const int ly = r.y + p.Cell() / 2;
        const Rect frameRect{r.x, ly, r.w, r.h - (ly - r.y)};
        p.Edge(frameRect, SHADOW, LIGHT);
        p.Edge(Rect{frameRect.x + 1, frameRect.y + 1, frameRect.w - 2, frameRect.h - 2}, LIGHT, SHADOW);
        const int tw = p.TextWidth(c.text);
        p.Fill(Rect{r.x + 6, r.y, tw + 4, p.Cell()}, FACE);
        p.Text(r.x + 8, r.y, c.text, BLACK, r);
        break;
      }
      case ControlKind::Edit: PaintEdit(p, c, r, focused, model.Composition()); break;
      case ControlKind::List: PaintList(p, c, r, focused, model.LineHeight()); break;
      case ControlKind::Check:
      case ControlKind::Radio: PaintCheckOrRadio(p, c, r, focused); break;
      case ControlKind::Button:
      case ControlKind::DefButton:
        PaintButton(p, c, r, focused, buttonFocused ? focused : c.tmpl.kind == ControlKind::DefButton);
        break;
    }
  }
}

}  // namespace t4::platform::ui
