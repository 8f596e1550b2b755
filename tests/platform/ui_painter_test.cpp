#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text/fixed_face.h"
#include "platform/ui/dialog_model.h"
#include "platform/ui/dialog_painter.h"

namespace t4::platform::ui {
namespace {

TEST(UiPainter, DrawsTheDialogAtItsPlaceAndLeavesTheRestOfTheFrame) {
  DialogTemplate t;
  t.width = 80;
  t.height = 40;
  t.hasCaption = true;
  t.controls = {{1, ControlKind::Edit, "", {8, 8, 40, 16}}, {2, ControlKind::Check, "c", {8, 28, 40, 8}}};
  DialogModel model(t, BaseUnits{4, 8});  // one dialog unit is one pixel
  model.MoveTo(100, 50);
  text::FixedMetricRasterizer fixed;
  std::unique_ptr<text::Face> face = fixed.Open("x", 0, -8);
  Frame frame;
  frame.width = 640;
  frame.height = 480;
  frame.pixels.assign(640 * 480, 0x123456);
  PaintDialog(model, *face, frame);
  // Outside the 86 x 64 window nothing changes.
  EXPECT_EQ(frame.At(99, 60), 0x123456u);
  EXPECT_EQ(frame.At(100 + 86, 60), 0x123456u);
  EXPECT_EQ(frame.At(120, 50 + 64), 0x123456u);
  EXPECT_NE(frame.At(100, 50), 0x123456u);
  // The client area starts below the 3-pixel border and the caption: the edit box's inside.
  const int cx = 100 + DIALOG_BORDER;
  const int cy = 50 + DIALOG_BORDER + DIALOG_CAPTION;
  EXPECT_EQ(frame.At(cx + 8 + 20, cy + 8 + 8), 0xFFFFFFu);
  // A hidden control is not drawn: the face colour of the client area shows there.
  const uint32_t faceColour = frame.At(cx + 70, cy + 30);
  model.Show(1, false);
  PaintDialog(model, *face, frame);
  EXPECT_EQ(frame.At(cx + 8 + 20, cy + 8 + 8), faceColour);
}

// The fixed-metric face of a 12-pixel cell: single-byte characters 6 wide, double-byte ones 12.
std::unique_ptr<text::Face> CellTwelveFace() {
  static text::FixedMetricRasterizer fixed(false);
  return fixed.Open("x", 0, -12);
}

TEST(UiPainter, EnglishBreaksBetweenWordsAndJapaneseAtAnyCharacter) {
  const std::unique_ptr<text::Face> face = CellTwelveFace();
  constexpr TextLanguage JA = TextLanguage::Japanese;
  constexpr TextLanguage EN = TextLanguage::English;
  // 520 pixels, the widest line of a message box, hold 86 single-byte characters.
  const std::string refusal =
      "The \"user_data\" link leads to /mnt/saves, which holds notes, not one of this game's saves.\n"
      "The game does not start, so that no file there is overwritten.\n"
      "Remove \"user_data\" or make it a link to an empty folder or to one that holds only this game's saves.";
  const std::string replay =
      "The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be saved.";
  const std::string failedSave = "user_data\\story\\Story01.dat の書き込みに失敗しました！";
  struct Case {
    std::string text;
    int width;
    TextLanguage language;
    std::vector<std::string> lines;
  } cases[] = {
      {refusal,
       520,
       EN,
       {"The \"user_data\" link leads to /mnt/saves, which holds notes, not one of this game's", "saves.",
        "The game does not start, so that no file there is overwritten.",
        "Remove \"user_data\" or make it a link to an empty folder or to one that holds only this", "game's saves."}},
      {replay,
       520,
       EN,
       {"The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be", "saved."}},
      // A word longer than a line starts a line of its own and breaks where it must.
      {"see /a/very/long/path/name here", 60, EN, {"see", "/a/very/lo", "ng/path/na", "me here"}},
      // Spaces at a break are in neither line, also before a line feed; a line's leading spaces stay.
      {"aaaa bbbb   \ncc", 54, EN, {"aaaa bbbb", "cc"}},
      {"  abcdefghijkl", 60, EN, {"  abcdefgh", "ijkl"}},
      // A double-byte character whose second byte is the backslash's (ソ, 表) is one character:
      // never a place to break, nor broken itself.
      {"ab ソ表ソ表ソ表ソ表", 54, EN, {"ab", "ソ表ソ表", "ソ表ソ表"}},
      // Japanese, an ASCII path in it, breaks at any character, as it always has.
      {failedSave, 120, JA, {"user_data\\story\\Stor", "y01.dat の書き込みに", "失敗しました！"}},
      {replay,
       520,
       JA,
       {"The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be saved", "."}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> lines = BreakLines(*face, c.text, c.width, c.language);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.text;
  }
}

TEST(UiPainter, ATextControlOfAnEnglishDialogIsDrawnBrokenBetweenWords) {
  const std::unique_ptr<text::Face> face = CellTwelveFace();
  // The fixed face draws each character as a solid box, a blank as nothing: each line read back
  // cell by cell, '#' for ink.
  auto drawn = [&](TextLanguage language) {
    DialogTemplate t;
    t.width = 80;
    t.height = 40;
    t.language = language;
    t.controls = {{1, ControlKind::Static, "abc defghij", {4, 4, 60, 24}}};
    DialogModel model(t, BaseUnits{4, 8});
    Frame frame;
    frame.width = 640;
    frame.height = 480;
    frame.pixels.assign(640 * 480, 0x123456);
    PaintDialog(model, *face, frame);
    std::vector<std::string> lines(2);
    for (int row = 0; row < 2; ++row)
      for (int cell = 0; cell < 10; ++cell)
        lines[static_cast<size_t>(row)] +=
            frame.At(model.ClientX() + 4 + 6 * cell + 3, model.ClientY() + 4 + 12 * row + 6) == 0 ? '#' : '.';
    return lines;
  };
  EXPECT_EQ(drawn(TextLanguage::English), (std::vector<std::string>{"###.......", "#######..."}));
  EXPECT_EQ(drawn(TextLanguage::Japanese), (std::vector<std::string>{"###.######", "#........."}));
}

}  // namespace
}  // namespace t4::platform::ui
