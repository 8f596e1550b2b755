// Key and pad events as the window thread receives them from SDL: every key of the keyboard
// reaches the key table under its virtual-key code (the keypad's by the NumLock state), the two
// keys of a modifier are one key to the shared code, and a pad's cross and stick keep their own
// positions.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/present/sdl_display.h"
#include "platform/window/input_devices.h"
#include "platform/window/window_host.h"
#include "support/posted_messages.h"

namespace t4::platform {
namespace {

// SDL's event queue without a window: the host reads it as the window thread does.
class SdlInputEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ResetInputDevices();
    m_host = std::make_unique<SdlWindowHost>(m_display);
  }
  void TearDown() override {
    // The keys the host posted for the game's window, which the tests read from the key table.
    test::DropPostedMessages();
    m_host.reset();
    ResetInputDevices();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  // NumLock is on unless `mod` says otherwise; `repeat` is the key repeat of a held key.
  void Key(SDL_Keycode sym, bool down, Uint16 mod = KMOD_NUM, bool repeat = false,
           SDL_Scancode place = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = place;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    m_host->Pump(nullptr);
  }
  SdlDisplay m_display;
  std::unique_ptr<SdlWindowHost> m_host;
};

TEST_F(SdlInputEvents, EveryKeyReachesTheKeyTableUnderItsVirtualKeyCode) {
  struct Case {
    SDL_Keycode sym;
    int vk;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 26; ++i) cases.push_back({SDLK_a + i, 'A' + i});
  for (int i = 0; i < 10; ++i) cases.push_back({SDLK_0 + i, '0' + i});
  for (int i = 0; i < 12; ++i) cases.push_back({SDLK_F1 + i, 0x70 + i});
  for (int i = 0; i < 12; ++i) cases.push_back({SDLK_F13 + i, 0x7C + i});
  for (int i = 0; i < 9; ++i) cases.push_back({SDLK_KP_1 + i, 0x61 + i});
  const Case named[] = {
      {SDLK_BACKSPACE, 0x08},   {SDLK_TAB, 0x09},          {SDLK_CLEAR, 0x0C},        {SDLK_RETURN, 0x0D},
      {SDLK_KP_ENTER, 0x0D},    {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},     {SDLK_ESCAPE, 0x1B},
      {SDLK_SPACE, 0x20},       {SDLK_PAGEUP, 0x21},       {SDLK_PAGEDOWN, 0x22},     {SDLK_END, 0x23},
      {SDLK_HOME, 0x24},        {SDLK_LEFT, 0x25},         {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},
      {SDLK_DOWN, 0x28},        {SDLK_SELECT, 0x29},       {SDLK_EXECUTE, 0x2B},      {SDLK_PRINTSCREEN, 0x2C},
      {SDLK_INSERT, 0x2D},      {SDLK_DELETE, 0x2E},       {SDLK_HELP, 0x2F},         {SDLK_LGUI, 0x5B},
      {SDLK_RGUI, 0x5C},        {SDLK_APPLICATION, 0x5D},  {SDLK_SLEEP, 0x5F},        {SDLK_KP_0, 0x60},
      {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},      {SDLK_SEPARATOR, 0x6C},    {SDLK_KP_MINUS, 0x6D},
      {SDLK_KP_PERIOD, 0x6E},   {SDLK_KP_DIVIDE, 0x6F},    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
      {SDLK_LSHIFT, 0xA0},      {SDLK_RSHIFT, 0xA1},       {SDLK_LCTRL, 0xA2},        {SDLK_RCTRL, 0xA3},
      {SDLK_LALT, 0xA4},        {SDLK_RALT, 0xA5},         {SDLK_AC_BACK, 0xA6},      {SDLK_AC_FORWARD, 0xA7},
      {SDLK_AC_REFRESH, 0xA8},  {SDLK_AC_STOP, 0xA9},      {SDLK_AC_SEARCH, 0xAA},    {SDLK_AC_BOOKMARKS, 0xAB},
      {SDLK_AC_HOME, 0xAC},     {SDLK_MUTE, 0xAD},         {SDLK_VOLUMEDOWN, 0xAE},   {SDLK_VOLUMEUP, 0xAF},
      {SDLK_AUDIONEXT, 0xB0},   {SDLK_AUDIOPREV, 0xB1},    {SDLK_AUDIOSTOP, 0xB2},    {SDLK_AUDIOPLAY, 0xB3},
      {SDLK_MAIL, 0xB4},        {SDLK_MEDIASELECT, 0xB5},  {SDLK_COMPUTER, 0xB6},     {SDLK_CALCULATOR, 0xB7},
      {SDLK_SEMICOLON, 0xBA},   {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},        {SDLK_MINUS, 0xBD},
      {SDLK_PERIOD, 0xBE},      {SDLK_SLASH, 0xBF},        {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB},
      {SDLK_BACKSLASH, 0xDC},   {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},        {SDLK_LESS, 0xE2},
  };
  cases.insert(cases.end(), std::begin(named), std::end(named));
  // A Japanese layout: its @ : ^ and yen keys, and the conversion and non-conversion keys.
  const Case japanese[] = {
      {SDLK_AT, 0xC0},
      {SDLK_COLON, 0xBA},
      {SDLK_CARET, 0xDE},
      {0xA5, 0xDC},
      {SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_INTERNATIONAL4), 0x1C},
      {SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_INTERNATIONAL5), 0x1D},
  };
  cases.insert(cases.end(), std::begin(japanese), std::end(japanese));
  for (const Case& c : cases) {
    const std::string name = SDL_GetKeyName(c.sym);
    Key(c.sym, true);
    EXPECT_TRUE(IsKeyDown(c.vk)) << name << " as " << c.vk;
    Key(c.sym, false);
    EXPECT_FALSE(IsKeyDown(c.vk)) << name << " let go";
  }
}

TEST_F(SdlInputEvents, KeysAreTakenByLetterAndByPlaceWhereTheLayoutGivesNoLatinLetter) {
  const struct {
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode place;
    int vk;
  } cases[] = {
      // French and German layouts: the letter the key gives, wherever it sits.
      {"AZERTY A", SDLK_a, SDL_SCANCODE_Q, 'A'},
      {"AZERTY Q", SDLK_q, SDL_SCANCODE_A, 'Q'},
      {"AZERTY W", SDLK_w, SDL_SCANCODE_Z, 'W'},
      {"AZERTY comma", SDLK_COMMA, SDL_SCANCODE_M, 0xBC},
      {"QWERTZ Z", SDLK_z, SDL_SCANCODE_Y, 'Z'},
      {"QWERTZ Y", SDLK_y, SDL_SCANCODE_Z, 'Y'},
      // Their own keys give what their character gives, by place nothing: the German minus key
      // keeps its code to itself, and the sharp s beside the 0 does not take it.
      {"QWERTZ minus", SDLK_MINUS, SDL_SCANCODE_SLASH, 0xBD},
      {"QWERTZ sharp s", 0xDF, SDL_SCANCODE_MINUS, 0},
      {"QWERTZ u umlaut", 0xFC, SDL_SCANCODE_LEFTBRACKET, 0},
      {"AZERTY u grave", 0xF9, SDL_SCANCODE_APOSTROPHE, 0},
      {"AZERTY !", SDLK_EXCLAIM, SDL_SCANCODE_SLASH, 0},
      // A Russian layout: the game's buttons Z X C V A S D F, and keys beside them, by place.
      {"я", 0x44F, SDL_SCANCODE_Z, 'Z'},
      {"ч", 0x447, SDL_SCANCODE_X, 'X'},
      {"с", 0x441, SDL_SCANCODE_C, 'C'},
      {"м", 0x43C, SDL_SCANCODE_V, 'V'},
      {"ф", 0x444, SDL_SCANCODE_A, 'A'},
      {"ы", 0x44B, SDL_SCANCODE_S, 'S'},
      {"в", 0x432, SDL_SCANCODE_D, 'D'},
      {"а", 0x430, SDL_SCANCODE_F, 'F'},
      {"ж", 0x436, SDL_SCANCODE_SEMICOLON, 0xBA},
      {"б", 0x431, SDL_SCANCODE_COMMA, 0xBC},
      {"ё", 0x451, SDL_SCANCODE_GRAVE, 0xC0},
      // Greek and kana as well.
      {"ζ", 0x3B6, SDL_SCANCODE_Z, 'Z'},
      {"つ", 0x3064, SDL_SCANCODE_Z, 'Z'},
      // Digits and arrows as on every layout.
      {"1", SDLK_1, SDL_SCANCODE_1, '1'},
      {"0", SDLK_0, SDL_SCANCODE_0, '0'},
      {"left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},
      {"down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},
  };
  for (const auto& c : cases) {
    Key(c.sym, true, KMOD_NUM, false, c.place);
    for (int vk = 1; vk < 256; ++vk) EXPECT_EQ(IsKeyDown(vk), vk == c.vk) << c.what << " held, code " << vk;
    Key(c.sym, false, KMOD_NUM, false, c.place);
    EXPECT_FALSE(IsKeyDown(c.vk)) << c.what << " let go";
  }
  // A key that neither its layout nor its place gives a code has none.
  EXPECT_EQ(VirtualKeyFromSdlKey(0x44F, SDL_SCANCODE_UNKNOWN, true), 0);
  EXPECT_EQ(VirtualKeyFromSdlKey(0x44F, SDL_SCANCODE_MUTE, true), 0);
}

TEST_F(SdlInputEvents, TheKeypadGivesItsDigitsWithNumLockAndTheCursorKeysWithout) {
  // `twin`: the key of its own that gives the code of the keypad key without NumLock.
  const struct {
    SDL_Keycode sym;
    int withNumLock, without;
    SDL_Keycode twin;
  } keypad[] = {
      {SDLK_KP_0, 0x60, 0x2D, SDLK_INSERT},      {SDLK_KP_1, 0x61, 0x23, SDLK_END},
      {SDLK_KP_2, 0x62, 0x28, SDLK_DOWN},        {SDLK_KP_3, 0x63, 0x22, SDLK_PAGEDOWN},
      {SDLK_KP_4, 0x64, 0x25, SDLK_LEFT},        {SDLK_KP_5, 0x65, 0x0C, SDLK_CLEAR},
      {SDLK_KP_6, 0x66, 0x27, SDLK_RIGHT},       {SDLK_KP_7, 0x67, 0x24, SDLK_HOME},
      {SDLK_KP_8, 0x68, 0x26, SDLK_UP},          {SDLK_KP_9, 0x69, 0x21, SDLK_PAGEUP},
      {SDLK_KP_PERIOD, 0x6E, 0x2E, SDLK_DELETE},
  };
  for (const auto& k : keypad) {
    const std::string name = SDL_GetKeyName(k.sym);
    Key(k.sym, true, KMOD_NUM);
    EXPECT_TRUE(IsKeyDown(k.withNumLock)) << name << " with NumLock";
    EXPECT_FALSE(IsKeyDown(k.without)) << name << " with NumLock";
    Key(k.sym, false, KMOD_NUM);
    Key(k.sym, true, KMOD_NONE);
    EXPECT_TRUE(IsKeyDown(k.without)) << name << " without NumLock";
    EXPECT_FALSE(IsKeyDown(k.withNumLock)) << name << " without NumLock";
    Key(k.sym, false, KMOD_NONE);
    EXPECT_FALSE(IsKeyDown(k.without)) << name << " let go";
    // NumLock pressed while the key is held: letting go releases the code it went down with.
    for (const Uint16 before : {Uint16{KMOD_NUM}, Uint16{KMOD_NONE}}) {
      Key(k.sym, true, before);
      Key(k.sym, false, before == KMOD_NUM ? KMOD_NONE : KMOD_NUM);
      EXPECT_FALSE(IsKeyDown(k.withNumLock) || IsKeyDown(k.without)) << name << " let go after NumLock";
    }
    // The keypad key pressed and let go as a digit leaves the cursor key held on its own key.
    Key(k.twin, true);
    Key(k.sym, true, KMOD_NUM);
    Key(k.sym, false, KMOD_NUM);
    EXPECT_TRUE(IsKeyDown(k.without)) << name << " as a digit let go of " << SDL_GetKeyName(k.twin);
    Key(k.twin, false);
  }
}

TEST_F(SdlInputEvents, AKeypadKeyRepeatedAfterNumLockHoldsOnlyItsNewCode) {
  const struct {
    SDL_Keycode sym;
    int withNumLock, without;
  } keypad[] = {{SDLK_KP_4, 0x64, VK_LEFT}, {SDLK_KP_2, 0x62, VK_DOWN}, {SDLK_KP_PERIOD, 0x6E, VK_DELETE}};
  for (const auto& k : keypad) {
    for (const bool numLockFirst : {false, true}) {
      const std::string name = SDL_GetKeyName(k.sym) + std::string(numLockFirst ? " NumLock on" : " NumLock off");
      const int first = numLockFirst ? k.withNumLock : k.without;
      const int then = numLockFirst ? k.without : k.withNumLock;
      // Held, NumLock pressed, the X server's repeat carries the new state, then let go.
      Key(k.sym, true, numLockFirst ? KMOD_NUM : KMOD_NONE);
      Key(k.sym, true, numLockFirst ? KMOD_NONE : KMOD_NUM, true);
      EXPECT_TRUE(IsKeyDown(then)) << name << ": repeat after NumLock";
      EXPECT_FALSE(IsKeyDown(first)) << name << ": repeat after NumLock kept the old code";
      Key(k.sym, false, numLockFirst ? KMOD_NONE : KMOD_NUM);
      EXPECT_FALSE(IsKeyDown(then) || IsKeyDown(first)) << name << ": let go";
    }
  }
  // The window lost the focus while keypad 4 was held as Left, so its key-up never came. Back in
  // the window, the Left arrow held and keypad 4 pressed as a digit leave the arrow down.
  Key(SDLK_KP_4, true, KMOD_NONE);
  ReleaseAllKeys();
  Key(SDLK_LEFT, true);
  Key(SDLK_KP_4, true, KMOD_NUM);
  EXPECT_TRUE(IsKeyDown(VK_LEFT)) << "the Left arrow let go by a keypad 4 held before the focus went";
  EXPECT_TRUE(IsKeyDown(0x64));
}

TEST_F(SdlInputEvents, AModifierStaysDownWhileEitherOfItsKeysIsHeld) {
  const struct {
    SDL_Keycode left, right;
    int shared;
  } modifiers[] = {{SDLK_LSHIFT, SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, SDLK_RCTRL, 0x11}, {SDLK_LALT, SDLK_RALT, 0x12}};
  for (const auto& m : modifiers) {
    for (const auto& [first, second] : {std::pair{m.left, m.right}, std::pair{m.right, m.left}}) {
      Key(first, true);
      Key(second, true);
      Key(first, false);
      EXPECT_TRUE(IsKeyDown(m.shared)) << SDL_GetKeyName(first) << " let go, " << SDL_GetKeyName(second) << " held";
      Key(second, false);
      EXPECT_FALSE(IsKeyDown(m.shared)) << SDL_GetKeyName(second) << " let go too";
    }
  }
}

TEST_F(SdlInputEvents, ThePadsCrossAndStickKeepTheirOwnPositions) {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 0, 1);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  auto update = [&] {
    SDL_JoystickUpdate();
    m_host->Pump(nullptr);
  };
  update();  // the host opens the pad it is told of
  JOYINFOEX info;
  ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
  // The stick pushed left, then the cross pushed right and let go: the stick still points left.
  SDL_JoystickSetVirtualAxis(pad, 0, -32768);
  update();
  ASSERT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
  EXPECT_EQ(info.dwXpos, 0u);
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHT);
  update();
  joyGetPosEx(0, &info);
  EXPECT_EQ(info.dwXpos, 65535u) << "the cross, while pushed";
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
  update();
  joyGetPosEx(0, &info);
  EXPECT_EQ(info.dwXpos, 0u) << "the cross let go does not re-centre the stick";
  // The cross held down while the stick comes back: down stays.
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_DOWN);
  SDL_JoystickSetVirtualAxis(pad, 0, 0);
  update();
  joyGetPosEx(0, &info);
  EXPECT_EQ(info.dwYpos, 65535u);
  SDL_JoystickSetVirtualAxis(pad, 1, 0);
  update();
  joyGetPosEx(0, &info);
  EXPECT_EQ(info.dwYpos, 65535u) << "the stick at rest does not undo the cross";
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  update();
}

}  // namespace
}  // namespace t4::platform
