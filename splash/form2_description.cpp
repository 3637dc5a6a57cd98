/*
 * Describes the start-up window as constant data, with its controls, timer, colours and font, so
 * that a window can be built from it without repeating the values. The arrays come before form2,
 * which refers to them.
 */
#include "splash/form2_description.h"

namespace {

constexpr Colour orange{255, 128, 0};
constexpr Colour white{255, 255, 255};

// Bottom of the stack first.
constexpr ControlDescription controls[] = {
    {.kind = ControlKind::Image,
     .name = "Image1",
     .place = {120, 120, 4620, 690},
     .caption = "logo.bmp",
     .accessibleName = "DORVANTIK"},
    {.kind = ControlKind::Label,
     .name = "Label1",
     .place = {240, 840, 4455, 1215},
     .caption = "Pelmarok",
     .foreground = white,
     .background = orange,
     .font = Font{"ＭＳ Ｐゴシック", 27.75, 128}},
    {.kind = ControlKind::Label,
     .name = "Label2",
     .place = {2880, 2040, 1935, 255},
     .caption = "2004.5.12  Tamrion",
     .background = orange},
};

// The Qt window looks the timer up by this name, so both must change together.
constexpr TimerDescription timers[] = {{"Timer1", 1500}};

constexpr WindowDescription form2{
    .name = "Form2",
    .caption = "Form2",
    .style = WindowStyle::Splash,
    .clientWidth = 4860,
    .clientHeight = 2280,
    .background = orange,
    .font = {"MS UI Gothic", 8.25},
    .controls = controls,
    .menus = {},
    .timers = timers,
};

} // namespace

// The reference stays valid for the whole run, since form2 is a namespace-scope constant.
const WindowDescription& Form2Description() {
    return form2;
}
