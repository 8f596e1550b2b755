// Every dialog of the program by the pad alone: its directions bring the focus to each control,
// and a few presses close it, from the control the dialog opens with.
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/boot_dialog.h"
#include "app/dialog_resources.h"
#include "app/file_dialog.h"
#include "app/name_dialog.h"
#include "dialog_fixture.h"
#include "platform/ui/dialog_model.h"

// Named, as the suite's files are compiled together.
namespace dialog_by_pad {
namespace {

namespace ui = t4::platform::ui;

enum class Pad { Up, Down, Left, Right, Button0, Button1 };

void Press(ui::DialogModel& m, Pad p) {
  switch (p) {
    case Pad::Up: m.JoyDirection(0, -1); break;
    case Pad::Down: m.JoyDirection(0, 1); break;
    case Pad::Left: m.JoyDirection(-1, 0); break;
    case Pad::Right: m.JoyDirection(1, 0); break;
    case Pad::Button0: m.JoyButton(0); break;
    case Pad::Button1: m.JoyButton(1); break;
  }
}

bool TakesFocus(const ui::ControlState& c) {
  const ui::ControlKind k = c.tmpl.kind;
  const bool kind = k == ui::ControlKind::Edit || k == ui::ControlKind::Button || k == ui::ControlKind::DefButton ||
                    k == ui::ControlKind::Check || k == ui::ControlKind::Radio || k == ui::ControlKind::List;
  return kind && c.enabled && c.visible;
}

// The controls the pad's four directions bring the focus to from where it stands, tried on
// copies cut off from the dialog's owner, so that the dialog itself stays as it is.
std::set<int> ReachedByDirections(const ui::DialogModel& dialog) {
  ui::DialogModel start = dialog;
  start.OnCommand({});
  start.OnClose({});
  start.SetKeyFilter({});
  std::set<int> reached{start.Focus()};
  std::vector<ui::DialogModel> todo{start};
  while (!todo.empty()) {
    const ui::DialogModel at = todo.back();
    todo.pop_back();
    for (Pad p : {Pad::Up, Pad::Down, Pad::Left, Pad::Right}) {
      ui::DialogModel next = at;
      Press(next, p);
      if (reached.insert(next.Focus()).second) todo.push_back(next);
    }
  }
  return reached;
}

int LoadReplay() {
  std::string path;
  cFileDialog dialog(&path, FILE_MODE_LOAD_REPLAY);
  return dialog.DoModal(0);
}

int LoadStage() {
  std::string path;
  cFileDialog dialog(&path, FILE_MODE_LOAD_STAGE);
  return dialog.DoModal(0);
}

int SaveReplay() {
  std::string path = "user_data\\rpl4\\new.rpl4_902";
  cFileDialog dialog(&path, FILE_MODE_SAVE_REPLAY);
  return dialog.DoModal(0);
}

int EnterName() {
  g_Game.m_nTitleChoice = 5;  // the options' ranking name
  cNameDialog dialog;
  return dialog.DoModal(0);
}

int ChooseDrawingMode() {
  cBootDialog dialog;
  return dialog.DoModal(0);
}

struct PadRoute {
  const char* name;
  int (*run)();
  int opensAt;  // the control with the focus when the dialog opens
  std::vector<Pad> route;
  int result;
};

void PrintTo(const PadRoute& r, std::ostream* os) { *os << r.name; }

class DialogByPad : public DialogTest, public ::testing::WithParamInterface<PadRoute> {};

TEST_P(DialogByPad, ItsDirectionsReachEveryControlAndItsRouteClosesIt) {
  const PadRoute& r = GetParam();
  // A project with no replay saved yet, as a new player's.
  dir.WriteFile("data/stg4/a.stg4_902", "x");
  int opensAt = 0;
  std::set<int> reached;
  std::set<int> all;
  host.Queue([&](ui::DialogModel& m) {
    opensAt = m.Focus();
    reached = ReachedByDirections(m);
    for (const ui::ControlState& c : m.Controls())
      if (TakesFocus(c)) all.insert(c.tmpl.id);
  });
  for (Pad p : r.route) host.Queue([p](ui::DialogModel& m) { Press(m, p); });
  int stillOpen = 0;
  host.Queue([&](ui::DialogModel&) { ++stillOpen; });
  EXPECT_EQ(r.run(), r.result);
  EXPECT_EQ(opensAt, r.opensAt);
  EXPECT_EQ(reached, all) << "controls the pad cannot bring the focus to";
  EXPECT_EQ(stillOpen, 0) << "the pad's route left the dialog open";
  EXPECT_EQ(host.StepsLeft(), 1u);
}

constexpr int LIST = IDC_BROWSER_LIST;
constexpr int NAME = IDC_BROWSER_NAME;
constexpr int NAME_BOX = 1003;
constexpr int START = 1000;
using enum Pad;

// Left and right lead out of the file list, whose up and down move its lines; the back button
// cancels a file dialog, whose Escape key the keyboard hook keeps from it, and does nothing in the
// name entry, which Escape does not close either.
INSTANTIATE_TEST_SUITE_P(
    EveryDialog, DialogByPad,
    ::testing::Values(PadRoute{"ReplayLoadFromItsListToCancel", LoadReplay, LIST, {Right, Down, Down, Button0}, 0},
                      PadRoute{"ReplayLoadLeftIsCancel", LoadReplay, LIST, {Down, Left, Button0}, 0},
                      PadRoute{"ReplayLoadBack", LoadReplay, LIST, {Button1}, 0},
                      PadRoute{"StageLoadBack", LoadStage, LIST, {Down, Button1}, 0},
                      PadRoute{"ReplaySaveToCancel", SaveReplay, NAME, {Down, Down, Button0}, 0},
                      PadRoute{"ReplaySaveBack", SaveReplay, NAME, {Button1}, 0},
                      PadRoute{"NameEntryBackStaysThenOk", EnterName, NAME_BOX, {Button1, Down, Button0}, 1},
                      PadRoute{"StartUpDialogToCancel", ChooseDrawingMode, START, {Down, Button0}, 0}),
    [](const ::testing::TestParamInfo<PadRoute>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialog_by_pad
