/*
 * Tests the Windows tray icon by sending its hidden window the messages that the notification
 * area, the menu and the shell would send, and recording what reaches the IconEvents it was
 * created with. Each fixture test makes a fresh WindowsTray from the embedded application icon,
 * and fromArea imitates a callback from the area. The balloon tests check the NOTIFYICONDATAW that
 * balloonRequest fills. They also check how BalloonNotifier ties the area's balloon messages to
 * the key of the notice shown last.
 */
#include "platform/windows/tray_icon/windows_tray.h"

#include <gtest/gtest.h>
#include <windows.h>
// Declared on the types of <windows.h>.
#include <shellapi.h>

#include <string>
#include <variant>
#include <vector>

#include "assets/embedded.h"
#include "platform/windows/tray_icon/balloon.h"
#include "platform/windows/tray_icon/balloon_notifier.h"

namespace sevaro::platform::windows::tray_icon {
namespace {

using tray::PointerEvent;

// Keeps pointer events and menu ids in one ordered list, so a test sees both kinds and their
// order.
class RecordingEvents : public tray::IconEvents {
 public:
  void onPointer(PointerEvent event) override { events.emplace_back(event); }
  void onMenuItem(std::string_view id) override { events.emplace_back(std::string(id)); }
  std::vector<std::variant<PointerEvent, std::string>> events;
};

const tray::IconConfig kConfig{.id = "com.example.traytest", .title = "Tray test"};

class Tray : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = WindowsTray::create(kConfig, events, assets::embeddedAppIcon());
    // ASSERT in SetUp ends the test before its body runs when the tray or its window could not be
    // made.
    ASSERT_TRUE(made) << made.error();
    icon = std::move(*made);
    window = static_cast<HWND>(icon->window());
    ASSERT_TRUE(IsWindow(window));
  }

  // What the notification area sends for `areaMessage` on our icon (version 4).
  void fromArea(UINT areaMessage) {
    // In the version-4 callback layout, wParam carries the anchor point (10, 20), and lParam
    // carries the event in its low word and the icon id 1 in its high word.
    SendMessageW(window, kCallbackMessage, MAKEWPARAM(10, 20), MAKELPARAM(areaMessage, 1));
  }

  RecordingEvents events;
  std::unique_ptr<WindowsTray> icon;
  HWND window = nullptr;
};

TEST_F(Tray, PointerMessagesReachTheEventsAsPointerEvents) {
  const std::pair<UINT, PointerEvent> cases[] = {
      {WM_LBUTTONDOWN, PointerEvent::LeftPress},     {WM_LBUTTONUP, PointerEvent::LeftRelease},
      {WM_RBUTTONDOWN, PointerEvent::RightPress},    {WM_RBUTTONUP, PointerEvent::RightRelease},
      {WM_MBUTTONDOWN, PointerEvent::MiddlePress},   {WM_MBUTTONUP, PointerEvent::MiddleRelease},
      {WM_LBUTTONDBLCLK, PointerEvent::DoubleClick}, {WM_MOUSEMOVE, PointerEvent::Move},
      {NIN_POPUPOPEN, PointerEvent::Enter},          {NIN_POPUPCLOSE, PointerEvent::Leave},
  };
  for (const auto& [message, expected] : cases) {
    SCOPED_TRACE(message);
    // The list is cleared for each case, so exactly one event must follow each message.
    events.events.clear();
    fromArea(message);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0], (std::variant<PointerEvent, std::string>(expected)));
  }
  events.events.clear();
  fromArea(NIN_SELECT);  // the area's own click summary: the release says it already
  EXPECT_TRUE(events.events.empty());
}

TEST_F(Tray, MenuCommandsReachTheEventsByItemId) {
  // Ids from kFirstMenuCommand map to the items by position: the first id is show and the next is
  // quit. Ids on either side of that range are dropped.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand, 0), 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + 1, 0), 0);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand + 2, 0), 0);  // not an item
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(kFirstMenuCommand - 1, 0), 0);  // not an item
  const std::vector<std::variant<PointerEvent, std::string>> expected{std::string("show"),
                                                                      std::string("quit")};
  EXPECT_EQ(events.events, expected);
}

// This runs from the menu's own message loop; killing the timer first keeps it from firing again.
void CALLBACK closeTheMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  // EndMenu makes the modal menu loop return, which lets the test's SendMessage come back.
  EndMenu();
}

// The request opens the menu and waits in it; a timer closes it. (Wine on Xvfb
// sometimes closes such a menu at once, so that it opened is not asserted.)
// Only a chosen item reports anything, through WM_COMMAND.
TEST_F(Tray, TheContextMenuRequestReportsNothingByItself) {
  // A thread timer with no window is dispatched by whatever loop pumps messages, including the
  // menu's.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, &closeTheMenu);
  fromArea(WM_CONTEXTMENU);
  // If the menu closed before the timer fired, the timer is removed here instead.
  KillTimer(nullptr, timer);
  // Pending messages are dispatched so that any WM_COMMAND posted by the menu would be recorded
  // before the check.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_TRUE(events.events.empty());
}

TEST_F(Tray, TheMenuHoldsTheItemsInOrder) {
  auto* menu = static_cast<HMENU>(icon->menu());
  // There are exactly two items, in the order of the ids for show and quit.
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  const std::wstring texts[] = {L"显示主界面", L"退出"};
  for (int i = 0; i < 2; ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), texts[i]);
    EXPECT_EQ(GetMenuItemID(menu, i), kFirstMenuCommand + static_cast<UINT>(i));
    // No item may be shown disabled or checked.
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED),
              0u);
  }
}

TEST_F(Tray, TheIconIsMadeFromTheApplicationPictures) {
  EXPECT_TRUE(icon->hasImage());
  EXPECT_TRUE(icon->shown());
}

TEST_F(Tray, ARestartedExplorerGetsTheIconAgain) {
  // The shell broadcasts this registered message when it starts again; the tray adds its icon back
  // without reporting any event.
  SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(icon->shown());
  EXPECT_TRUE(events.events.empty());
}

TEST(Balloon, IsRequestedAsAnInfoBalloonWithTheTextsCutToWhatTheAreaShows) {
  // A made-up handle; the test only compares it with the one placed in the structure.
  HWND window = reinterpret_cast<HWND>(0x1234);
  const NOTIFYICONDATAW data = balloonRequest(window, 1, "A12 已到店", "张先生 4 人", true);
  EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAW));
  EXPECT_EQ(data.hWnd, window);
  EXPECT_EQ(data.uID, 1u);
  EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_INFO));  // the icon, tip and message stay as they are
  EXPECT_EQ(std::wstring(data.szInfoTitle), L"A12 已到店");
  EXPECT_EQ(std::wstring(data.szInfo), L"张先生 4 人");
  EXPECT_EQ(data.dwInfoFlags, static_cast<DWORD>(NIIF_USER | NIIF_LARGE_ICON));

  // The title buffer holds 64 wide characters and the text buffer 256, so 100 and 400 characters
  // are cut to 63 and 255, leaving room for the null. Passing false picks the plain info icon
  // instead of the large user icon.
  const NOTIFYICONDATAW plain =
      balloonRequest(window, 1, std::string(100, 't'), std::string(400, 'b'), false);
  EXPECT_EQ(std::wstring(plain.szInfoTitle), std::wstring(63, L't'));
  EXPECT_EQ(std::wstring(plain.szInfo), std::wstring(255, L'b'));
  EXPECT_EQ(plain.dwInfoFlags, static_cast<DWORD>(NIIF_INFO));
  // An empty text would take the balloon away rather than show it.
  EXPECT_EQ(std::wstring(balloonRequest(window, 1, "t", "", true).szInfo), L" ");
}

TEST_F(Tray, AClickedBalloonActivatesTheNoticeShownLast) {
  // The notifier starts without an icon; the fixture's icon is attached only after the first show.
  BalloonNotifier notifier;
  std::vector<std::string> activated;
  notifier.setActivationHandler([&](const std::string& key) { activated.push_back(key); });
  std::vector<bool> answers;
  const auto show = [&](const char* key) {
    notifier.show({key, "A12 已到店", "张先生 4 人"}, [&](bool shown) { answers.push_back(shown); });
  };

  show("table-1");  // before the icon is attached there is nothing to show it on
  notifier.attach(icon.get());
  show("table-11");
  show("table-12");
  EXPECT_EQ(answers, (std::vector<bool>{false, true, true}));

  // A balloon that is shown and then clicked activates the key of the notice shown last, table-12,
  // not table-11.
  fromArea(kBalloonShown);
  fromArea(kBalloonClicked);
  fromArea(kBalloonClicked);  // a balloon is clicked once; a second report opens nothing
  EXPECT_EQ(activated, std::vector<std::string>{"table-12"});

  // A balloon that timed out or was hidden before any click activates nothing when a click report
  // comes later.
  show("table-13");
  fromArea(kBalloonTimedOut);  // gone unclicked
  fromArea(kBalloonClicked);
  show("table-14");
  fromArea(kBalloonHidden);
  fromArea(kBalloonClicked);
  EXPECT_EQ(activated, std::vector<std::string>{"table-12"});
  EXPECT_TRUE(events.events.empty()) << "balloon messages are no pointer events";
}

TEST(TrayWithoutPictures, IsCreatedWithoutAnImage) {
  RecordingEvents events;
  const unsigned char notPng[] = {1, 2, 3};
  const PngImage images[] = {notPng};
  // The three bytes are not a PNG, yet creation succeeds; the tray simply has no image.
  auto made = WindowsTray::create(kConfig, events, images);
  ASSERT_TRUE(made) << made.error();
  EXPECT_FALSE((*made)->hasImage());
  HWND window = static_cast<HWND>((*made)->window());
  // Destroying the tray also destroys its window.
  made->reset();
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace sevaro::platform::windows::tray_icon
