// The boxes' and dialogs' font, found and opened once at the start and kept: a box or a dialog of
// that font opens no face of its own (no font lookup, no mapping), whatever it is shown on; one
// whose font could not be found then is not drawn and looks for none.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "platform/messages.h"
#include "platform/text/fixed_face.h"
#include "platform/text/rasterizer.h"
#include "platform/ui/dialog_font.h"
#include "platform/ui/dialog_host.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/window/input_devices.h"

namespace t4::platform::ui {
namespace {

// What a face lookup meets: the face (fixed metrics), none, or memory run out.
enum class Lookup { Found, None, OutOfMemory };

// The seam every face lookup goes through: counts the faces asked for.
class CountingFaces final : public text::Rasterizer {
 public:
  explicit CountingFaces(Lookup lookup) : m_lookup(lookup) {}
  explicit CountingFaces(bool found) : CountingFaces(found ? Lookup::Found : Lookup::None) {}
  std::unique_ptr<text::Face> Open(std::string_view face, int width, int height) override {
    ++opened;
    if (m_lookup == Lookup::OutOfMemory) throw std::bad_alloc();
    return m_lookup == Lookup::Found ? m_fixed.Open(face, width, height) : nullptr;
  }
  int opened = 0;

 private:
  Lookup m_lookup;
  text::FixedMetricRasterizer m_fixed{false};
};

// A dialog of the program's own font, as the game's dialogs are described.
DialogTemplate GameDialog() {
  DialogTemplate t;
  t.caption = "dialog";
  t.hasCaption = true;
  t.fontFace = DIALOG_FONT_FACE;
  t.width = 110;
  t.height = 65;
  t.controls = {{1, ControlKind::DefButton, "OK", {30, 35, 50, 18}}};
  return t;
}

TEST(DialogFont, BoxesAndDialogsOfTheKeptFontLookUpNoFaceOfTheirOwn) {
  EnsureMessageQueue();
  CountingFaces faces(true);
  text::ScopedRasterizer installedFaces(faces);
  const KeptDialogFont kept;
  ASSERT_EQ(faces.opened, 1);
  ASSERT_NE(kept.Face(), nullptr);
  faces.opened = 0;

  ScriptedDialogHost host;
  host.Key(VK_TAB);
  host.Key(VK_RETURN);
  EXPECT_EQ(RunMessageBoxDialog(host, "メモリが不足しています！", "エラー", MB_YESNO), IDNO);
  const DialogTemplate dialog = GameDialog();
  EXPECT_EQ(OpenDialogFont(dialog).get(), kept.Face());
  EXPECT_EQ(OpenMessageBoxFont().get(), kept.Face());
  const BaseUnits units = DialogBaseUnits(dialog);
  EXPECT_EQ(units.y, kept.Face()->CellHeight());
  EXPECT_EQ(faces.opened, 0) << "a box or a dialog looked its font up as it opened";

  // A dialog of another font or size has a face of its own.
  for (const auto& [face, points] : {std::pair<const char*, int>{"Arial", 9}, {DIALOG_FONT_FACE, 12}}) {
    DialogTemplate other = GameDialog();
    other.fontFace = face;
    other.pointSize = points;
    const DialogFace opened = OpenDialogFont(other);
    EXPECT_TRUE(opened && opened.get() != kept.Face()) << face << " " << points;
  }
  EXPECT_EQ(faces.opened, 2);
}

TEST(DialogFont, ABoxWhoseFontWasNotHadAtTheStartTakesItsDefaultAnswerAndLooksForNone) {
  EnsureMessageQueue();
  // Not found, or memory run out as it was opened (said, for the start to tell, and not thrown
  // through it).
  for (const Lookup lookup : {Lookup::None, Lookup::OutOfMemory}) {
    SCOPED_TRACE(lookup == Lookup::None ? "not found" : "out of memory");
    CountingFaces faces(lookup);
    text::ScopedRasterizer installedFaces(faces);
    std::unique_ptr<KeptDialogFont> kept;
    ASSERT_NO_THROW(kept = std::make_unique<KeptDialogFont>());
    ASSERT_EQ(kept->Face(), nullptr);
    EXPECT_EQ(kept->RanOutOfMemory(), lookup == Lookup::OutOfMemory);
    faces.opened = 0;
    ScriptedDialogHost host;
    host.Key(VK_ESCAPE);
    std::string why;
    EXPECT_EQ(RunMessageBoxDialog(host, "text", "caption", MB_YESNO, &why), IDYES);
    EXPECT_NE(why.find("no font"), std::string::npos) << why;
    EXPECT_TRUE(host.Seen().empty());
    EXPECT_EQ(faces.opened, 0);
  }
}

}  // namespace
}  // namespace t4::platform::ui
