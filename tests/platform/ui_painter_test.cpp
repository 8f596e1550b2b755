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

constexpr const char* REPLAY =
    "The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be saved.";

// The fixed-metric face of a 12-pixel cell: single-byte characters 6 wide, double-byte ones 12.
std::unique_ptr<text::Face> CellTwelveFace() {
  static text::FixedMetricRasterizer fixed(false);
  return fixed.Open("x", 0, -12);
}

struct BreakCase {
  std::string text;
  int width;
  std::vector<std::string> lines;
};

void ExpectBreaks(text::Face& face, const std::vector<BreakCase>& cases, TextLanguage language) {
  for (const BreakCase& c : cases) {
    const std::vector<std::string_view> lines = BreakLines(face, c.text, c.width, language);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.text;
  }
}

TEST(UiPainter, EnglishBreaksBetweenWords) {
  const std::unique_ptr<text::Face> face = CellTwelveFace();
  // 520 pixels, the widest line of a message box, hold 86 single-byte characters.
  const std::string refusal =
      "The \"user_data\" link leads to /mnt/saves, which holds notes, not one of this game's saves.\n"
      "The game does not start, so that no file there is overwritten.\n"
      "Remove \"user_data\" or make it a link to an empty folder or to one that holds only this game's saves.";
  ExpectBreaks(*face,
               {
                   {refusal,
                    520,
                    {"The \"user_data\" link leads to /mnt/saves, which holds notes, not one of this game's", "saves.",
                     "The game does not start, so that no file there is overwritten.",
                     "Remove \"user_data\" or make it a link to an empty folder or to one that holds only this",
                     "game's saves."}},
                   {REPLAY,
                    520,
                    {"The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be", "saved."}},
                   // A word longer than a line starts a line of its own and breaks where it must.
                   {"see /a/very/long/path/name here", 60, {"see", "/a/very/lo", "ng/path/na", "me here"}},
                   // Spaces at a break are in neither line, also before a line feed; a line's leading spaces stay.
                   {"aaaa bbbb   \ncc", 54, {"aaaa bbbb", "cc"}},
                   {"  abcdefghijkl", 60, {"  abcdefgh", "ijkl"}},
                   // A double-byte character whose second byte is the backslash's (ソ, 表) is one character:
                   // never a place to break, nor broken itself.
                   {"ab ソ表ソ表ソ表ソ表", 54, {"ab", "ソ表ソ表", "ソ表ソ表"}},
               },
               TextLanguage::English);
}

TEST(UiPainter, JapaneseLinesNeitherBeginWithAClosingMarkNorEndWithAnOpeningOneNorSplitAWordThatFits) {
  const std::unique_ptr<text::Face> face = CellTwelveFace();
  // The refusal's path puts the file's first letter at the end of a 520-pixel line.
  const std::string refusal =
      "「user_data」のリンク先 /home/player/saves/for-game には、このゲームのセーブではない notes.txt "
      "があります。\nそのフォルダのファイルを書き換えないよう、起動を中止します。";
  ExpectBreaks(*face,
               {
                   // A file name moves whole to the next line; the space before it stays with the line it ends.
                   {refusal,
                    520,
                    {"「user_data」のリンク先 /home/player/saves/for-game には、このゲームのセーブではない ",
                     "notes.txt があります。", "そのフォルダのファイルを書き換えないよう、起動を中止します。"}},
                   {"フォルダには notes.txt があります。", 120, {"フォルダには ", "notes.txt がありま", "す。"}},
                   // A stop takes the character before it along, and an ideographic space stays after it.
                   {"セーブできませんでした。", 132, {"セーブできませんでし", "た。"}},
                   {"失敗しました！　もう一度", 84, {"失敗しまし", "た！　もう一度"}},
                   // An opening bracket goes with what it opens.
                   {"ファイル「user_data」がありません", 84, {"ファイル", "「user_data」", "がありません"}},
                   // Neither the prolonged-sound mark nor a small kana, full-width or half-width, begins a line.
                   {"エラーメッセージ", 24, {"エ", "ラー", "メッ", "セー", "ジ"}},
                   {"データをチェックしてください", 60, {"データを", "チェックし", "てください"}},
                   {"ｱﾃﾞｰﾀ", 18, {"ｱ", "ﾃﾞｰ", "ﾀ"}},
                   // A name longer than a line fills the line and breaks inside; spaces at a break begin no line.
                   {"保存先 very_long_file_name_of_a_save.dat に書けません",
                    120,
                    {"保存先 very_long_fil", "e_name_of_a_save.dat", "に書けません"}},
                   {"user_data\\story\\Story01.dat の書き込みに失敗しました！",
                    120,
                    {"user_data\\story\\Stor", "y01.dat の書き込みに", "失敗しました！"}},
                   // English in a Japanese box: words move whole, and the stop stays with the last one.
                   {REPLAY,
                    520,
                    {"The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be ", "saved."}},
                   // ボ's second byte is the value of '{': it is a kana, after which a line may end.
                   {"ボボボボ", 24, {"ボボ", "ボボ"}},
                   // Where no gap allows a break, or a line holds less than a character, lines still end.
                   {"。。。。。", 24, {"。。", "。。", "。"}},
                   {"「「「", 0, {"「", "「", "「"}},
                   {"あ\x82", 12, {"あ", "\x82"}},
               },
               TextLanguage::Japanese);
}

TEST(UiPainter, ATextIsDrawnUpToANulAsFarAsItIsMeasured) {
  const std::unique_ptr<text::Face> face = CellTwelveFace();
  Frame frame;
  frame.width = 60;
  frame.height = 12;
  frame.pixels.assign(60 * 12, 0x123456);
  const std::string text("ab\0cd", 5);
  EXPECT_EQ(PaintText(frame, *face, 0, 0, text, 0, Rect{0, 0, 60, 12}), face->MeasureLine(text).width);
  std::string inked;
  for (int cell = 0; cell < 5; ++cell) inked += frame.At(6 * cell + 3, 6) == 0 ? '#' : '.';
  EXPECT_EQ(inked, "##...");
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
    t.controls = {{1, ControlKind::Static, "ab cdアイウ", {4, 4, 60, 24}}};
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
  EXPECT_EQ(drawn(TextLanguage::English), (std::vector<std::string>{"##........", "########.."}));
  EXPECT_EQ(drawn(TextLanguage::Japanese), (std::vector<std::string>{"##.######.", "##........"}));
}

}  // namespace
}  // namespace t4::platform::ui
