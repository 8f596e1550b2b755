// Message boxes drawn by the dialog kit: their layout, their buttons and the answers keys give,
// and the hand-over of a box asked for on another thread to the thread that shows the boxes, also
// where that thread runs out of memory showing it.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/text/fixed_face.h"
#include "platform/text/rasterizer.h"
#include "platform/thread.h"
#include "platform/ui/dialog_message_box_backend.h"
#include "platform/ui/dialog_painter.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/window/input_devices.h"

namespace t4::platform::ui {
namespace {

// The fixed-metric face: a cell of 12, single-byte characters 6 wide, double-byte ones 12.
std::unique_ptr<text::Face> Face12() {
  static text::FixedMetricRasterizer fixed(false);
  return fixed.Open("x", 0, -12);
}

// What the box holds, control by control: "id kind text".
std::vector<std::string> Buttons(const DialogModel& m) {
  std::vector<std::string> out;
  for (const ControlState& c : m.Controls())
    if (c.tmpl.kind == ControlKind::Button || c.tmpl.kind == ControlKind::DefButton)
      out.push_back(std::to_string(c.tmpl.id) + (c.tmpl.kind == ControlKind::DefButton ? " def " : " ") + c.text);
  return out;
}

const ControlState& TextOf(const DialogModel& m) {
  for (const ControlState& c : m.Controls())
    if (c.tmpl.kind == ControlKind::Static) return c;
  static const ControlState none;
  return none;
}

TEST(UiMessageBox, ButtonsAsADesktopOfTheGamesLanguageShowsThemWithTheDefaultFocused) {
  const std::unique_ptr<text::Face> face = Face12();
  constexpr BoxLanguage JA = BoxLanguage::Japanese;
  constexpr BoxLanguage EN = BoxLanguage::English;
  struct Case {
    UINT type;
    BoxLanguage language;
    std::vector<std::string> buttons;
  } cases[] = {
      {MB_OK, JA, {"1 def OK"}},
      {MB_OK | MB_ICONERROR, JA, {"1 def OK"}},
      {MB_OKCANCEL, JA, {"1 def OK", "2 キャンセル"}},
      {MB_YESNO, JA, {"6 def はい", "7 いいえ"}},
      {MB_OK, EN, {"1 def OK"}},
      {MB_OKCANCEL, EN, {"1 def OK", "2 Cancel"}},
      {MB_YESNO, EN, {"6 def Yes", "7 No"}},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<DialogModel> m = MakeMessageBoxModel("text", "caption", c.type, *face, c.language);
    EXPECT_EQ(Buttons(*m), c.buttons) << c.type;
    EXPECT_EQ(m->Focus(), std::stoi(c.buttons[0])) << c.type;
    EXPECT_EQ(m->Caption(), "caption");
  }
}

TEST(UiMessageBox, IsSizedToItsTextAndStaysInsideTheFrame) {
  const std::unique_ptr<text::Face> face = Face12();
  auto layout = [&](const std::string& text) { return MakeMessageBoxModel(text, "エラー", MB_OK, *face); };
  // A short text: the box is as wide as its one button needs, centred in the frame.
  const std::unique_ptr<DialogModel> small = layout("ab");
  const Rect w = small->WindowRect();
  EXPECT_EQ(w.w, MESSAGE_BOX_BUTTON_W + 2 * MESSAGE_BOX_MARGIN + 2 * DIALOG_BORDER);
  EXPECT_EQ(w.x, (DialogHost::FRAME_W - w.w) / 2);
  EXPECT_EQ(w.y, (DialogHost::FRAME_H - w.h) / 2);
  // Each line feed starts a line; the box grows by a cell for each, and by the widest line.
  const std::unique_ptr<DialogModel> two = layout("ファイルが見つかりません\nab");
  EXPECT_EQ(TextOf(*two).text, "ファイルが見つかりません\nab");
  EXPECT_EQ(two->WindowRect().h, w.h + 12);
  EXPECT_GE(TextOf(*two).rect.w, 12 * 12);
  EXPECT_EQ(TextOf(*two).rect.h, 24);
  // The buttons stand below the text, none outside the client area.
  for (const ControlState& c : two->Controls()) {
    EXPECT_GE(c.rect.y, 0);
    EXPECT_LE(c.rect.x + c.rect.w, two->ClientWidth());
    EXPECT_LE(c.rect.y + c.rect.h, two->ClientHeight());
    if (c.tmpl.kind == ControlKind::DefButton) {
      EXPECT_GE(c.rect.y, TextOf(*two).rect.y + TextOf(*two).rect.h);
    }
  }
  // A line too wide for the frame is broken, and a text too long for it is cut: the box always
  // fits the 640 x 480 screen.
  const std::unique_ptr<DialogModel> huge = layout(std::string(300, 'w') + std::string(200, '\n'));
  const Rect h = huge->WindowRect();
  EXPECT_GE(h.x, 0);
  EXPECT_GE(h.y, 0);
  EXPECT_LE(h.x + h.w, DialogHost::FRAME_W);
  EXPECT_LE(h.y + h.h, DialogHost::FRAME_H);
  EXPECT_GT(BreakLines(*face, TextOf(*huge).text, TextOf(*huge).rect.w).size(), 1u);
}

TEST(UiMessageBox, AnEnglishBoxBreaksItsTextBetweenWordsAndIsAsTallAsThoseLines) {
  const std::unique_ptr<text::Face> face = Face12();
  // A box's lines are at most 520 pixels wide: 86 characters of the fixed face.
  const std::string replay =
      "The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be saved.";
  const std::string refusal =
      "The \"user_data\" link leads to /mnt/saves, which holds notes, not one of this game's saves.\n"
      "Remove \"user_data\" or make it a link to an empty folder or to one that holds only this game's saves.";
  struct Case {
    std::string text;
    BoxLanguage language;
    std::string shown;
    int lines;
  } cases[] = {
      {replay, BoxLanguage::English,
       "The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be\nsaved.", 2},
      {refusal, BoxLanguage::English,
       "The \"user_data\" link leads to /mnt/saves, which holds notes, not one of this game's\nsaves.\n"
       "Remove \"user_data\" or make it a link to an empty folder or to one that holds only this\ngame's saves.",
       4},
      // A Japanese box moves a Latin word whole too, and starts no line with a stop.
      {replay, BoxLanguage::Japanese,
       "The replay file user_data\\rpl4\\stage01_best_run_of_the_day.rpl4_902 could not be \nsaved.", 2},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<DialogModel> m = MakeMessageBoxModel(c.text, "Error", MB_OK, *face, c.language);
    EXPECT_EQ(TextOf(*m).text, c.shown);
    EXPECT_EQ(TextOf(*m).rect.h, 12 * c.lines) << c.shown;
    EXPECT_EQ(m->Template().language, c.language) << c.shown;
  }
}

TEST(UiMessageBox, PaintsTheTextAndTheButtonTextsInTheBox) {
  const std::unique_ptr<text::Face> face = Face12();
  const std::unique_ptr<DialogModel> m = MakeMessageBoxModel("A\nB", "Q", MB_YESNO, *face);
  Frame frame;
  frame.width = DialogHost::FRAME_W;
  frame.height = DialogHost::FRAME_H;
  frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height, 0x123456);
  PaintDialog(*m, *face, frame);
  // The fixed face draws each character as a solid box of its advance: black text on the grey
  // face, at each line's start and in each button's middle.
  const ControlState& text = TextOf(*m);
  EXPECT_EQ(frame.At(m->ClientX() + text.rect.x + 1, m->ClientY() + text.rect.y + 1), 0u);
  EXPECT_EQ(frame.At(m->ClientX() + text.rect.x + 1, m->ClientY() + text.rect.y + 13), 0u);
  EXPECT_NE(frame.At(m->ClientX() + text.rect.x + 8, m->ClientY() + text.rect.y + 1), 0u);
  for (const ControlState& c : m->Controls()) {
    if (c.tmpl.kind == ControlKind::Static) continue;
    EXPECT_EQ(frame.At(m->ClientX() + c.rect.x + c.rect.w / 2, m->ClientY() + c.rect.y + c.rect.h / 2), 0u) << c.text;
  }
  // The heavy black frame is on the button Enter presses: the default one, then the one the
  // arrows came to.
  auto framed = [&](int id) {
    const ControlState* b = m->Find(id);
    return frame.At(m->ClientX() + b->rect.x, m->ClientY() + b->rect.y + b->rect.h / 2) == 0u;
  };
  EXPECT_TRUE(framed(IDYES));
  EXPECT_FALSE(framed(IDNO));
  m->Key(VK_RIGHT, true);
  PaintDialog(*m, *face, frame);
  EXPECT_FALSE(framed(IDYES));
  EXPECT_TRUE(framed(IDNO));
}

// Runs a box on a scripted host with `keys`; the answer.
int Answer(UINT type, const std::vector<int>& keys, bool close = false) {
  ScriptedDialogHost host;
  for (int vk : keys) host.Key(vk);
  if (close) host.Close();
  return RunMessageBoxDialog(host, "終了しますか？\n", "終了確認", type);
}

TEST(UiMessageBox, KeysGiveTheAnswersOfTheirButtons) {
  ResetMessageLayerForTests();
  struct Case {
    UINT type;
    std::vector<int> keys;
    int answer;
  } cases[] = {
      {MB_YESNO, {VK_RETURN}, IDYES},
      {MB_YESNO, {VK_ESCAPE}, IDNO},
      {MB_YESNO, {VK_TAB, VK_RETURN}, IDNO},
      {MB_YESNO, {VK_TAB, VK_SPACE}, IDNO},
      {MB_OKCANCEL, {VK_RETURN}, IDOK},
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_OK, {VK_RETURN}, IDOK},
      // The arrows go from button to button, round the row.
      {MB_YESNO, {VK_RIGHT, VK_RETURN}, IDNO},
      {MB_YESNO, {VK_RIGHT, VK_LEFT, VK_RETURN}, IDYES},
      {MB_YESNO, {VK_LEFT, VK_RETURN}, IDNO},
      {MB_YESNO, {VK_DOWN, VK_SPACE}, IDNO},
      {MB_YESNO, {VK_RIGHT, VK_UP, VK_RETURN}, IDYES},
      {MB_OKCANCEL, {VK_RIGHT, VK_RETURN}, IDCANCEL},
      {MB_OK, {VK_RIGHT, VK_RETURN}, IDOK},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Answer(c.type, c.keys), c.answer) << c.type << " " << c.keys[0] << " " << c.keys.size();
  // The pad's direction moves as the arrows do.
  ScriptedDialogHost pad;
  pad.Queue([](DialogModel& m) { m.JoyDirection(1, 0); });
  pad.Queue([](DialogModel& m) { m.JoyButton(0); });
  EXPECT_EQ(RunMessageBoxDialog(pad, "終了しますか？\n", "終了確認", MB_YESNO), IDNO);
  // A close of the box is its escape button.
  EXPECT_EQ(Answer(MB_YESNO, {}, true), IDNO);
  EXPECT_EQ(Answer(MB_OKCANCEL, {}, true), IDCANCEL);
  // A click on a button.
  ScriptedDialogHost host;
  host.Click(IDNO);
  EXPECT_EQ(RunMessageBoxDialog(host, "text", "caption", MB_YESNO), IDNO);
  ASSERT_EQ(host.Seen().size(), 1u);
  EXPECT_EQ(host.Seen()[0].caption, "caption");
}

TEST(UiMessageBox, AQuitWhileTheBoxIsUpEndsItWithTheEscapeAnswerAndIsPostedAgain) {
  ResetMessageLayerForTests();
  ScriptedDialogHost host;
  host.Queue([](DialogModel&) { PostQuitMessage(3); });
  host.Key(VK_RETURN);
  EXPECT_EQ(RunMessageBoxDialog(host, "text", "caption", MB_YESNO), IDNO);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(host.StepsLeft(), 1u);
  ResetMessageLayerForTests();
}

// A window thread whose messages give the box a quit, and whose next drawing of it runs out of
// memory: the quit still reaches the loop outside, which would otherwise wait for it for ever.
class QuitThenRunsOutHost final : public DialogHost {
 public:
  void RunModal(DialogModel&, const std::function<bool()>&, const std::function<void()>& serve) override {
    PostQuitMessage(5);
    serve();
    throw std::bad_alloc();
  }
};

TEST(UiMessageBox, AQuitTheBoxTookIsPostedAgainWhenItsDrawingRunsOutOfMemory) {
  ResetMessageLayerForTests();
  QuitThenRunsOutHost host;
  EXPECT_THROW(RunMessageBoxDialog(host, "text", "caption", MB_YESNO), std::bad_alloc);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, PM_REMOVE)) << "the quit was lost";
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 5u);
  ResetMessageLayerForTests();
}

class DialogBoxBackend : public ::testing::Test {
 protected:
  void SetUp() override { ResetMessageLayerForTests(); }
  void TearDown() override { ResetMessageLayerForTests(); }
  // Dispatches this thread's messages until `done`, at most about ten seconds.
  template <class F>
  static bool PumpUntil(F done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      MSG msg;
      while (PeekMessage(&msg, PM_REMOVE)) DispatchMessage(&msg);
      SleepReal(1);
    }
    return done();
  }
  ScriptedDialogHost host;
};

TEST_F(DialogBoxBackend, ABoxOfAnotherThreadIsShownByTheWindowThread) {
  ScopedDialogHost installed(host);
  DialogMessageBoxBackend boxes;
  std::atomic<int> answer{0};
  std::atomic<DWORD> shownOn{0};
  host.Queue([&](DialogModel&) { shownOn = GetCurrentThreadId(); });
  host.Key(VK_ESCAPE);
  std::thread worker([&] { answer = boxes.Show("読み込みに失敗しました！", "エラー", MB_YESNO); });
  EXPECT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer.load(), IDNO);
  EXPECT_EQ(shownOn.load(), GetCurrentThreadId());
  ASSERT_EQ(host.Seen().size(), 1u);
  EXPECT_EQ(host.Seen()[0].caption, "エラー");
  // On the window thread itself the box is shown at once.
  host.Key(VK_TAB);
  host.Key(VK_RETURN);
  EXPECT_EQ(boxes.Show("text", "caption", MB_YESNO), IDNO);
  EXPECT_EQ(host.Seen().size(), 2u);
}

TEST_F(DialogBoxBackend, TheButtonsReadInTheLanguageTheGameIsSetToWhenTheBoxIsShown) {
  ScopedDialogHost installed(host);
  bool english = false;
  DialogMessageBoxBackend boxes({}, [&] { return english; });
  for (const bool e : {false, true, false}) {
    english = e;
    EXPECT_EQ(boxes.Show("終了しますか？\n", "終了確認", MB_YESNO), IDYES);
    const DialogSnapshot& seen = host.Seen().back();
    ASSERT_TRUE(seen.Find(IDYES) && seen.Find(IDNO));
    EXPECT_EQ(seen.Find(IDYES)->text, e ? "Yes" : "はい");
    EXPECT_EQ(seen.Find(IDNO)->text, e ? "No" : "いいえ");
    // Its text breaks and shows the backslash in that language too: the full-screen box comes here.
    EXPECT_EQ(seen.language, e ? BoxLanguage::English : BoxLanguage::Japanese);
  }
}

TEST_F(DialogBoxBackend, OnceTheProgramEndsNoBoxIsShownAndNoThreadWaitsForOne) {
  ScopedDialogHost installed(host);
  DialogMessageBoxBackend boxes;
  // A worker waiting for a box that the window thread has not come to yet.
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = boxes.Show("text", "caption", MB_YESNO); });
  SleepReal(20);
  BeginShutdown();
  for (int i = 0; i < 10000 && answer.load() == 0; ++i) SleepReal(1);
  EXPECT_NE(answer.load(), 0) << "the worker still waits for its box";
  // The window thread comes to the box only now: it is not shown, and it frees a worker that
  // would still wait.
  MSG msg;
  while (PeekMessage(&msg, PM_REMOVE)) DispatchMessage(&msg);
  worker.join();
  EXPECT_EQ(answer.load(), IDNO);
  // Nor is a box of the window thread shown any more.
  EXPECT_EQ(boxes.Show("text", "caption", MB_OKCANCEL), IDCANCEL);
  EXPECT_TRUE(host.Seen().empty());
}

// A window where nobody answers: the dialog stays up, its thread's messages served, until it is
// ended, or for twenty seconds at most (then `gaveUp`, and the box takes its default button).
class UnansweredHost final : public DialogHost {
 public:
  void RunModal(DialogModel&, const std::function<bool()>& done, const std::function<void()>& serve) override {
    ++shown;
    for (int i = 0; !done(); ++i) {
      if (i >= 20000) {
        gaveUp = true;
        return;
      }
      serve();
      SleepReal(1);
    }
  }
  std::atomic<int> shown{0};
  bool gaveUp = false;
};

TEST_F(DialogBoxBackend, AGameClosingWithoutQuestionEndsTheBoxUpAndAsksNoMore) {
  struct Case {
    const char* name;
    bool otherThread;  // the box of a worker, shown by the window thread
  } cases[] = {{"a box of the window thread", false}, {"a box of another thread", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetClosingWithoutQuestion(false);
    UnansweredHost waiting;
    ScopedDialogHost installed(waiting);
    DialogMessageBoxBackend boxes;
    std::thread closer([&] {
      for (int i = 0; i < 20000 && waiting.shown.load() == 0; ++i) SleepReal(1);
      SetClosingWithoutQuestion(true);
    });
    std::atomic<int> answer{0};
    if (c.otherThread) {
      std::thread worker([&] { answer = boxes.Show("text", "caption", MB_YESNO); });
      EXPECT_TRUE(PumpUntil([&] { return answer.load() != 0; }));
      worker.join();
    } else {
      answer = boxes.Show("text", "caption", MB_YESNO);
    }
    closer.join();
    EXPECT_FALSE(waiting.gaveUp) << "the box stayed up after the close";
    EXPECT_EQ(answer.load(), IDNO);
    // A box asked for during the close is not shown, and answers as a close of it does.
    EXPECT_EQ(boxes.Show("text", "caption", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(waiting.shown.load(), 1);
  }
  SetClosingWithoutQuestion(false);
}

// A machine without the box's font, and a host that cannot show a dialog at all.
class NoFaces final : public text::Rasterizer {
 public:
  std::unique_ptr<text::Face> Open(std::string_view, int, int) override { return nullptr; }
};
class NoWindowHost final : public DialogHost {
 public:
  void RunModal(DialogModel&, const std::function<bool()>&, const std::function<void()>&) override {}
};

TEST_F(DialogBoxBackend, ABoxThatCannotBeShownTakesItsDefaultButtonAndSaysWhyInOneLine) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_YESNO, IDYES}, {MB_OKCANCEL, IDOK}, {MB_OK, IDOK}};
  std::vector<std::string> lines;
  {
    NoFaces none;
    text::ScopedRasterizer installedFaces(none);
    ScopedDialogHost installed(host);
    DialogMessageBoxBackend boxes([&](const std::string& line) { lines.push_back(line); });
    for (const Case& c : cases) EXPECT_EQ(boxes.Show("終了しますか？\n", "終了確認", c.type), c.answer) << c.type;
    EXPECT_TRUE(host.Seen().empty());
  }
  ASSERT_EQ(lines.size(), std::size(cases));
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(line.find("終了確認"), std::string::npos) << line;
    EXPECT_NE(line.find("ＭＳ Ｐゴシック"), std::string::npos) << line;
    // Nobody read the box: its text is in the line, whole.
    EXPECT_NE(line.find("終了しますか？"), std::string::npos) << line;
  }
  NoWindowHost nowhere;
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(RunMessageBoxDialog(nowhere, "text", "caption", c.type, &why), c.answer) << c.type;
    EXPECT_FALSE(why.empty()) << c.type;
  }
}

// A window thread that runs out of memory drawing a box.
class RunsOutHost final : public DialogHost {
 public:
  void RunModal(DialogModel&, const std::function<bool()>&, const std::function<void()>&) override {
    ++m_nShown;
    throw std::bad_alloc();
  }
  std::atomic<int> m_nShown{0};
};

// The boxes of other threads that the window thread runs out of memory for take their escape
// button, the one being shown and those behind it, and no thread waits for them; the window
// thread's loop gets the failure, to tell it and close the game. Each box given up says so with
// its text, which nobody read.
TEST_F(DialogBoxBackend, ABoxTheWindowThreadRunsOutOfMemoryForLeavesNoThreadWaiting) {
  RunsOutHost runsOut;
  ScopedDialogHost installed(runsOut);
  std::vector<std::string> lines;
  DialogMessageBoxBackend boxes([&](const std::string& line) { lines.push_back(line); });
  const UINT types[] = {MB_YESNO, MB_OKCANCEL, MB_OK};
  std::atomic<int> answers[std::size(types)] = {};
  std::vector<std::thread> workers;
  for (size_t i = 0; i < std::size(types); ++i)
    workers.emplace_back([&, i] { answers[i] = boxes.Show("text", "caption", types[i]); });
  int failures = 0;
  auto allAnswered = [&] {
    for (const auto& a : answers)
      if (a.load() == 0) return false;
    return true;
  };
  for (int i = 0; i < 10000 && !allAnswered(); ++i) {
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) {
      try {
        DispatchMessage(&msg);
      } catch (const std::bad_alloc&) {
        ++failures;
      }
    }
    SleepReal(1);
  }
  const bool answered = allAnswered();
  // Frees a worker that would still wait, so that it can be joined.
  if (!answered) BeginShutdown();
  for (std::thread& w : workers) w.join();
  ASSERT_TRUE(answered) << "a thread waited for a box that the window thread could not show";
  EXPECT_EQ(answers[0].load(), IDNO);
  EXPECT_EQ(answers[1].load(), IDCANCEL);
  EXPECT_EQ(answers[2].load(), IDOK);
  // However many were waiting together when the first failed.
  EXPECT_GE(runsOut.m_nShown.load(), 1);
  EXPECT_EQ(failures, runsOut.m_nShown.load()) << "the window thread's loop was not told that memory ran out";
  ASSERT_EQ(lines.size(), static_cast<size_t>(runsOut.m_nShown.load())) << "a box given up said nothing";
  for (const std::string& line : lines)
    EXPECT_EQ(line, "the message box \"caption\" could not be shown (no memory to show it); it was given up: text");
}

}  // namespace
}  // namespace t4::platform::ui
