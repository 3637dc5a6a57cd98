/*
 * Describes the main window as constant data: controls, menu, timer and the window that ties them
 * together, handed out by Form1Description. Names, places and captions match what form1.cpp builds
 * by hand with Qt, so a change to the layout has to be made in both. The tables are built from the
 * inside out, since each refers to the ones before it.
 */
#include "main_window/form1_description.h"

#include "platform/interfaces/transfer_error.h"

namespace {

constexpr Colour statusGround{128, 255, 255};

// Bottom of the stack first: labels and the rule under the fields and buttons.
constexpr ControlDescription controls[] = {
    {.kind = ControlKind::Label,
     .name = "Label1",
     .place = {120, 1200, 735, 255},
     .caption = "設定"},
    {.kind = ControlKind::Line, .name = "Line1", .place = {600, 1320, 3360, 15}, .caption = ""},
    {.kind = ControlKind::Label,
     .name = "Label2",
     .place = {600, 1560, 1815, 255},
     .caption = "miniSDのドライブを記入"},
    {.kind = ControlKind::Label,
     .name = "Label3",
     .place = {120, 1920, 3735, 255},
     .caption = "miniSDに移動させるファイルを選択してください。",
     .background = statusGround},
    {.kind = ControlKind::TextBox,
     .name = "Text1",
     .place = {120, 120, 3015, 270},
     .caption = SourceFieldPrompt,
     .tabIndex = 0,
     .accessibleName = "miniSDへ移動させるファイル"},
    {.kind = ControlKind::TextBox,
     .name = "Text2",
     .place = {2400, 1560, 375, 270},
     .caption = "F",
     .tabIndex = 1,
     .accessibleName = "miniSDのドライブを記入"},
    {.kind = ControlKind::CommandButton,
     .name = "Command1",
     .place = {1440, 600, 1095, 495},
     .caption = "実行",
     .tabIndex = 2},
    {.kind = ControlKind::CommandButton,
     .name = "Command2",
     .place = {3120, 120, 735, 255},
     .caption = "開く",
     .tabIndex = 3},
    {.kind = ControlKind::TextBox,
     .name = "Text3",
     .place = {840, 3120, 2175, 270},
     .caption = "",
     .tabIndex = 4},
    {.kind = ControlKind::TextBox,
     .name = "Text4",
     .place = {840, 3360, 2295, 270},
     .caption = "Text4",
     .tabIndex = 5},
    {.kind = ControlKind::TextBox,
     .name = "Text5",
     .place = {840, 3600, 855, 270},
     .caption = "Text5",
     .tabIndex = 6},
};

// The same items in the same order as in Form1::createMenu, where mnudssjsk is the separator.
constexpr MenuItemDescription menuItems[] = {
    {"mnubazo", "バージョン情報"},
    {"mnudssjsk", ""},
    {"mnusyuu", "終了"},
};

constexpr MenuDescription menus[] = {{"mnumenuj", "メニュー", menuItems}};

constexpr TimerDescription timers[] = {{"Timer1", 0}};

// Sizes share the unit of the places above: Line1 ends at 600 + 3360 = 3960, the right edge, while
// Text3 to Text5 start at 3120 or lower, below the height of 2205, and so stay out of sight.
constexpr WindowDescription form1{
    .name = "Form1",
    .caption = Form1Caption,
    .style = WindowStyle::FixedDialog,
    .clientWidth = 3960,
    .clientHeight = 2205,
    .background = std::nullopt,
    .font = {"MS UI Gothic", 8.25},
    .controls = controls,
    .menus = menus,
    .timers = timers,
};

} // namespace

// The description is a constant with static storage, so callers may keep the reference.
const WindowDescription& Form1Description() {
    return form1;
}
