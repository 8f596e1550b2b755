#include "platform/ui/message_box_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/text/backslash_face.h"
#include "platform/text/rasterizer.h"
#include "platform/ui/dialog_painter.h"

namespace t4::platform::ui {

namespace {

constexpr const char* MESSAGE_BOX_FONT = DIALOG_FONT_FACE;
constexpr int MESSAGE_BOX_POINTS = DIALOG_FONT_POINTS;
constexpr int TEXT_ID = 0xFFFF;
// A text line is broken before it passes this width, so that the box stays well inside the frame.
constexpr int MAX_TEXT_W = 520;
// Room for glyphs that reach past their advance, and for the caption's inset in its bar.
constexpr int TEXT_SLACK = 2;
constexpr int CAPTION_INSET = 8;

struct Button {
  int id;
  const char* text;
};

std::vector<Button> ButtonsOf(UINT type, BoxLanguage language) {
  const bool english = language == BoxLanguage::English;
  if ((type & 0x0F) == MB_YESNO) return {{IDYES, english ? "Yes" : "はい"}, {IDNO, english ? "No" : "いいえ"}};
  if ((type & 0x0F) == MB_OKCANCEL) return {{IDOK, "OK"}, {IDCANCEL, english ? "Cancel" : "キャンセル"}};
  return {{IDOK, "OK"}};
}

}  // namespace

DialogTemplate MessageBoxTemplate(std::string_view textSjis, std::string_view captionSjis, UINT type, text::Face& face,
                                  BoxLanguage language) {
  DialogTemplate t;
  t.caption = captionSjis;
  t.hasCaption = true;
  t.fontFace = MESSAGE_BOX_FONT;
  t.pointSize = MESSAGE_BOX_POINTS;
  t.language = language;
  // Measured with the face the painter draws the box's texts in.
  text::BackslashFace englishFace(face);
  text::Face& shownFace = language == BoxLanguage::English ? englishFace : face;

  // The lines are fixed here and given to the text control with their breaks, so that it shows
  // them as measured. Lines beyond what the frame can hold are left out.
  const int cell = std::max(1, shownFace.CellHeight());
  const int maxTextH =
      DialogHost::FRAME_H - 2 * DIALOG_BORDER - DIALOG_CAPTION - 3 * MESSAGE_BOX_MARGIN - MESSAGE_BOX_BUTTON_H;
  const size_t maxLines = static_cast<size_t>(std::max(1, maxTextH / cell));
  std::vector<std::string_view> lines = BreakLines(shownFace, textSjis, MAX_TEXT_W, language);
  if (lines.size() > maxLines) lines.resize(maxLines);
  std::string shown;
  int textW = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) shown += '\n';
    shown += lines[i];
    textW = std::max(textW, shownFace.MeasureLine(lines[i]).width);
  }
  const int textH = cell * static_cast<int>(std::max<size_t>(1, lines.size()));

  const std::vector<Button> buttons = ButtonsOf(type, language);
  const int n = static_cast<int>(buttons.size());
  const int rowW = n * MESSAGE_BOX_BUTTON_W + (n - 1) * MESSAGE_BOX_BUTTON_GAP;
  const int captionW = shownFace.MeasureLine(captionSjis).width + CAPTION_INSET;
  const int clientW = std::min(DialogHost::FRAME_W - 2 * DIALOG_BORDER,
                               std::max({textW + TEXT_SLACK, rowW, captionW}) + 2 * MESSAGE_BOX_MARGIN);
  const int buttonY = MESSAGE_BOX_MARGIN + textH + MESSAGE_BOX_MARGIN;
  t.width = clientW;
  t.height = buttonY + MESSAGE_BOX_BUTTON_H + MESSAGE_BOX_MARGIN;

  t.controls.push_back(
      {TEXT_ID, ControlKind::Static, shown, {MESSAGE_BOX_MARGIN, MESSAGE_BOX_MARGIN, textW + TEXT_SLACK, textH}});
  int x = (clientW - rowW) / 2;
  for (const Button& b : buttons) {
    // The first button is the default one, as the box's own buttons are.
    const ControlKind kind = &b == &buttons.front() ? ControlKind::DefButton : ControlKind::Button;
    t.controls.push_back({b.id, kind, b.text, {x, buttonY, MESSAGE_BOX_BUTTON_W, MESSAGE_BOX_BUTTON_H}});
    x += MESSAGE_BOX_BUTTON_W + MESSAGE_BOX_BUTTON_GAP;
  }
  return t;
}

DialogFace OpenMessageBoxFont() { return FaceForDialog(MESSAGE_BOX_FONT, MESSAGE_BOX_POINTS); }

std::unique_ptr<DialogModel> MakeMessageBoxModel(std::string_view textSjis, std::string_view captionSjis, UINT type,
                                                 text::Face& face, BoxLanguage language) {
  auto model =
      std::make_unique<DialogModel>(MessageBoxTemplate(textSjis, captionSjis, type, face, language), MESSAGE_BOX_UNITS);
  const Rect w = model->WindowRect();
  model->MoveTo((DialogHost::FRAME_W - w.w) / 2, (DialogHost::FRAME_H - w.h) / 2);
  model->KeepInside(DialogHost::FRAME_W, DialogHost::FRAME_H);
  model->EnsureFocus();
  return model;
}

int MessageBoxAnswer(UINT type, int commandId) {
  return commandId == ID_CANCEL ? EscapeMessageBoxAnswer(type) : commandId;
}

int RunMessageBoxDialog(DialogHost& host, std::string_view textSjis, std::string_view captionSjis, UINT type,
                        std::string* whyNotShown, BoxLanguage language) {
  // A box nobody can read must not take its escape answer for the player's: the quit question
  // would then never let the game end.
  auto notShown = [&](const std::string& why) {
    if (whyNotShown) *whyNotShown = why;
    return DefaultMessageBoxAnswer(type);
  };
  const DialogFace face = OpenMessageBoxFont();
  if (!face) return notShown(std::string("no font ") + MESSAGE_BOX_FONT + " to draw it");
  const std::unique_ptr<DialogModel> model = MakeMessageBoxModel(textSjis, captionSjis, type, *face, language);
  int answer = 0;
  model->OnCommand([&](int id, int code) {
    if (code == BN_CLICKED && answer == 0) answer = MessageBoxAnswer(type, id);
  });
  model->OnClose([&] {
    if (answer == 0) answer = EscapeMessageBoxAnswer(type);
  });
  const bool served = RunModalServingMessages(host, *model, [&] { return answer != 0; });
  if (answer != 0) return answer;
  return served ? notShown("no window or picture could be made for it") : EscapeMessageBoxAnswer(type);
}

}  // namespace t4::platform::ui
