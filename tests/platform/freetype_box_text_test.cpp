// Message box texts drawn with the installed IPA faces, as a player sees them: the path separator
// of an English box against that of a Japanese one, and where a Japanese box breaks its lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text/rasterizer.h"
#include "platform/ui/dialog_painter.h"
#include "platform/ui/message_box_dialog.h"

namespace t4::platform::ui {
namespace {

struct Painted {
  Frame frame;
  int x = 0;  // where the text's first line starts
  int y = 0;
};

Painted PaintBox(text::Face& face, const std::string& textSjis, BoxLanguage language) {
  const std::unique_ptr<DialogModel> m = MakeMessageBoxModel(textSjis, "Error", MB_OK, face, language);
  Painted p;
  p.frame.width = DialogHost::FRAME_W;
  p.frame.height = DialogHost::FRAME_H;
  p.frame.pixels.assign(static_cast<size_t>(p.frame.width) * p.frame.height, 0x123456);
  PaintDialog(*m, face, p.frame);
  for (const ControlState& c : m->Controls())
    if (c.tmpl.kind == ControlKind::Static) {
      p.x = m->ClientX() + c.rect.x;
      p.y = m->ClientY() + c.rect.y;
    }
  return p;
}

// Where the ink of the columns [x0, x1) lies across, on average, in the upper and in the lower half
// of a text line: a backslash's ink runs from the upper left to the lower right.
struct Slant {
  double upper = 0;
  double lower = 0;
};
Slant SlantOf(const Painted& p, int x0, int x1, int cell) {
  double sum[2] = {0, 0};
  int count[2] = {0, 0};
  for (int y = p.y; y < p.y + cell; ++y)
    for (int x = x0; x < x1; ++x)
      if (p.frame.At(x, y) == 0) {
        const int half = y < p.y + cell / 2 ? 0 : 1;
        sum[half] += x - x0;
        ++count[half];
      }
  return Slant{count[0] ? sum[0] / count[0] : -1, count[1] ? sum[1] / count[1] : -1};
}

TEST(BoxText, AnEnglishBoxDrawsAPathsSeparatorAsABackslashAndAJapaneseOneAsItsFaceDoes) {
  const std::unique_ptr<text::Rasterizer> freeType = text::MakeFreeTypeRasterizer();
  text::ScopedRasterizer installed(*freeType);
  const DialogFace face = OpenMessageBoxFont();
  if (!face || face->FamilyName() != "IPAPGothic") GTEST_SKIP() << "the IPA fonts are not installed";
  const std::string path = "user_data\\story\\Story01.dat";
  const int cell = face->CellHeight();
  const int start = face->MeasureLine("user_data").width;

  // In English the separator is as wide as a slash, and the box differs from one whose path has
  // slashes only in the separators' cells, where the ink leans the other way.
  const Painted english = PaintBox(*face, path, BoxLanguage::English);
  const Painted slashes = PaintBox(*face, "user_data/story/Story01.dat", BoxLanguage::English);
  const int width = face->Advance('/');
  const int second = face->MeasureLine("user_data/story").width;
  ASSERT_EQ(english.x, slashes.x);
  for (int y = 0; y < english.frame.height; ++y)
    for (int x = 0; x < english.frame.width; ++x) {
      const int inText = x - english.x;
      const bool separator =
          y >= english.y && y < english.y + cell &&
          ((inText >= start && inText < start + width) || (inText >= second && inText < second + width));
      if (!separator) {
        ASSERT_EQ(english.frame.At(x, y), slashes.frame.At(x, y)) << x << "," << y;
      }
    }
  for (int at : {start, second}) {
    const Slant back = SlantOf(english, english.x + at, english.x + at + width, cell);
    const Slant forward = SlantOf(slashes, slashes.x + at, slashes.x + at + width, cell);
    EXPECT_GE(back.upper, 0) << "no ink at " << at;
    EXPECT_LT(back.upper + 1, back.lower) << at;
    EXPECT_GT(forward.upper, forward.lower + 1) << at;
  }

  // In Japanese the face's own glyph stands there, the yen sign, upright.
  const Painted japanese = PaintBox(*face, path, BoxLanguage::Japanese);
  const Slant yen = SlantOf(japanese, japanese.x + start, japanese.x + start + face->Advance('\\'), cell);
  EXPECT_GE(yen.upper, 0);
  EXPECT_NEAR(yen.upper, yen.lower, 1.0);
}

TEST(BoxText, ACharacterWhoseSecondByteIsTheBackslashsLooksTheSameInAnEnglishBox) {
  const std::unique_ptr<text::Rasterizer> freeType = text::MakeFreeTypeRasterizer();
  text::ScopedRasterizer installed(*freeType);
  const DialogFace face = OpenMessageBoxFont();
  if (!face || face->FamilyName() != "IPAPGothic") GTEST_SKIP() << "the IPA fonts are not installed";
  // ソ, 表 and 能 end in the byte 0x5C; the box holds no backslash, so both languages draw it alike.
  const std::string text = "ソフトの表示 能力表";
  const Painted english = PaintBox(*face, text, BoxLanguage::English);
  const Painted japanese = PaintBox(*face, text, BoxLanguage::Japanese);
  ASSERT_EQ(english.x, japanese.x);
  ASSERT_EQ(english.y, japanese.y);
  EXPECT_TRUE(english.frame.pixels == japanese.frame.pixels);
}

TEST(BoxText, AJapaneseBoxMovesAFileNameWholeAndBeginsNoLineWithAStop) {
  const std::unique_ptr<text::Rasterizer> freeType = text::MakeFreeTypeRasterizer();
  text::ScopedRasterizer installed(*freeType);
  const DialogFace face = OpenMessageBoxFont();
  if (!face || face->FamilyName() != "IPAPGothic") GTEST_SKIP() << "the IPA fonts are not installed";
  // The refusal of a link into a folder that holds notes.txt, its folder's name as long as brings
  // the file name's first letter to the very end of the box's first line (520 pixels).
  auto head = [](const std::string& folder) {
    return "「user_data」のリンク先 /home/player/" + folder + " には、このゲームのセーブではない ";
  };
  const std::string names = "games/tarnwick4-sample-game-folder-with-saves";
  std::string folder;
  for (size_t k = 1; k <= names.size() && folder.empty(); ++k)
    if (face->MeasureLine(head(names.substr(0, k)) + "n").width <= 520 &&
        face->MeasureLine(head(names.substr(0, k)) + "no").width > 520)
      folder = names.substr(0, k);
  ASSERT_FALSE(folder.empty());
  const std::string refusal = head(folder) +
                              "notes.txt があります。\n"
                              "そのフォルダのファイルを書き換えないよう、起動を中止します。\n"
                              "「user_data」を消すか、空のフォルダかこのゲームのセーブだけがあるフォルダへの"
                              "リンクにしてください。";
  const std::unique_ptr<DialogModel> m = MakeMessageBoxModel(refusal, "エラー", MB_OK, *face, BoxLanguage::Japanese);
  std::vector<std::string> lines;
  for (const ControlState& c : m->Controls())
    if (c.tmpl.kind == ControlKind::Static)
      for (size_t at = 0; at <= c.text.size();) {
        const size_t end = std::min(c.text.find('\n', at), c.text.size());
        lines.push_back(c.text.substr(at, end - at));
        at = end + 1;
      }
  ASSERT_GE(lines.size(), 4u) << refusal;
  EXPECT_EQ(lines[0], head(folder));
  EXPECT_EQ(lines[1], "notes.txt があります。");
  for (const std::string& line : lines) {
    EXPECT_NE(line.substr(0, 2), "。") << line;
    EXPECT_NE(line.substr(0, 2), "」") << line;
  }
}

}  // namespace
}  // namespace t4::platform::ui
