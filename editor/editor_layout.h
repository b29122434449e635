// Where every control of the window sits, what it shows and which tag it
// carries. The editor builds the window from these tables row by row; the row
// order is the creation order and therefore also the drawing order (a later
// row lies on top and gets the mouse first where rectangles overlap).
#pragma once

#include <cstdint>

namespace flm {

// Picture resource numbers of the window art.
enum PictureId : int {
    kPictureNone = 0,
    kPictureBackground = 128,
    kPictureToggle = 129,
    kPictureSmallKnob = 130,
    kPictureBigKnob = 131,
    kPictureFlatLed = 132,
    kPictureSharpLed = 133,
    kPictureChannelSelector = 134,
    kPictureSliderHandle = 135,
    kPictureRedLamp = 136,
    kPictureBlueLamp = 137,
    kPictureCabinetSelector = 138,
    kPictureChannelMeter = 139,
    kPictureLevelMeter = 140,
    kPictureMorePanel = 153,
};

// The pictures every open window loads once and shares among its controls.
constexpr int kFirstSharedPicture = kPictureToggle;
constexpr int kLastSharedPicture = kPictureLevelMeter;
constexpr int kSharedPictureCount = kLastSharedPicture - kFirstSharedPicture + 1;

// Command and display tags besides the parameter indices 0..52.
constexpr int kNoTag = -1;
constexpr int kTagTuner = 54;
constexpr int kTagFirstMeter = 55;  // meter type 1; type t has tag 54 + t
constexpr int kTagLastMeter = 60;
constexpr int kTagMore = 74;
constexpr int kTagImport = 75;
constexpr int kTagExport = 76;
constexpr int kTagClose = 77;

enum class ControlKind : std::uint8_t {
    Knob,        // CAnimKnob
    Switch,      // CMyVerticalSwitch, one sub-image per position
    Lamp,        // CMyOnOffButton
    Slider,      // CVerticalSlider with a handle picture and no background
    Meter,       // CMovieBitmap showing an LED meter
    Led,         // CMovieBitmap showing a tuner LED
    Label,       // CTextLabel
    KickButton,  // CMyKickButton, invisible over the printed art
};

struct LayoutRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

struct ControlLayout {
    ControlKind kind;
    int tag;
    int picture;
    // Sub-images (a switch has as many positions); 0 where there is no strip.
    int subImages;
    // Height of one sub-image; for a kick button its image height.
    int subImageHeight;
    // Slider only: the handle's lowest and highest position in window pixels.
    int handleMin, handleMax;
    LayoutRect rect;
};

namespace layout_rows {
constexpr ControlLayout knob(int tag, int picture, LayoutRect r) {
    return {ControlKind::Knob, tag, picture, 76, picture == kPictureBigKnob ? 50 : 40, 0, 0, r};
}
constexpr ControlLayout toggleSwitch(int tag, int picture, int positions, int height,
                                     LayoutRect r) {
    return {ControlKind::Switch, tag, picture, positions, height, 0, 0, r};
}
constexpr ControlLayout lamp(int tag, int picture, LayoutRect r) {
    return {ControlKind::Lamp, tag, picture, 2, 20, 0, 0, r};
}
constexpr ControlLayout slider(int tag, int handleMin, int handleMax, LayoutRect r) {
    return {ControlKind::Slider, tag, kPictureSliderHandle, 0, 0, handleMin, handleMax, r};
}
constexpr ControlLayout meter(int tag, int picture, int height, LayoutRect r) {
    return {ControlKind::Meter, tag, picture, 4, height, 0, 0, r};
}
constexpr ControlLayout led(int picture, LayoutRect r) {
    return {ControlKind::Led, kTagTuner, picture, 2, 9, 0, 0, r};
}
constexpr ControlLayout label(LayoutRect r) {
    return {ControlKind::Label, kNoTag, kPictureNone, 0, 0, 0, 0, r};
}
constexpr ControlLayout kick(int tag, LayoutRect r) {
    return {ControlKind::KickButton, tag, kPictureNone, 0, r.bottom - r.top, 0, 0, r};
}
}  // namespace layout_rows

constexpr int kMainControlCount = 71;

// Row numbers (0-based) of the controls the editor addresses by role.
constexpr int kRowTunerLabel = 66;
constexpr int kRowFlatLed = 67;
constexpr int kRowSharpLed = 68;
constexpr int kRowTunerButton = 69;
constexpr int kRowMoreButton = 70;

// clang-format off
constexpr ControlLayout kMainLayout[kMainControlCount] = {
    // Crossover, mode, channel B invert, channel selector.
    layout_rows::knob(1, kPictureSmallKnob, {29, 40, 69, 80}),
    layout_rows::toggleSwitch(0, kPictureToggle, 2, 20, {18, 89, 38, 109}),
    layout_rows::toggleSwitch(2, kPictureToggle, 2, 20, {18, 119, 38, 139}),
    layout_rows::toggleSwitch(3, kPictureChannelSelector, 3, 79, {79, 40, 114, 119}),
    // Channel A.
    layout_rows::toggleSwitch(4, kPictureToggle, 2, 20, {130, 52, 150, 72}),
    layout_rows::lamp(4, kPictureRedLamp, {130, 32, 150, 52}),
    layout_rows::knob(5, kPictureBigKnob, {152, 22, 202, 72}),
    layout_rows::knob(6, kPictureSmallKnob, {202, 27, 242, 67}),
    layout_rows::meter(55, kPictureChannelMeter, 36, {243, 31, 255, 67}),
    layout_rows::knob(7, kPictureBigKnob, {267, 22, 317, 72}),
    layout_rows::toggleSwitch(8, kPictureToggle, 2, 20, {317, 52, 337, 72}),
    layout_rows::lamp(8, kPictureRedLamp, {317, 32, 337, 52}),
    layout_rows::knob(9, kPictureBigKnob, {337, 22, 387, 72}),
    layout_rows::knob(10, kPictureBigKnob, {387, 22, 437, 72}),
    layout_rows::knob(11, kPictureSmallKnob, {437, 27, 477, 67}),
    layout_rows::knob(12, kPictureBigKnob, {477, 22, 527, 72}),
    layout_rows::knob(13, kPictureBigKnob, {532, 22, 582, 72}),
    layout_rows::knob(14, kPictureSmallKnob, {582, 27, 622, 67}),
    layout_rows::meter(56, kPictureChannelMeter, 36, {623, 31, 635, 67}),
    // Channel B, the same row 61 pixels lower.
    layout_rows::toggleSwitch(15, kPictureToggle, 2, 20, {130, 113, 150, 133}),
    layout_rows::lamp(15, kPictureRedLamp, {130, 93, 150, 113}),
    layout_rows::knob(16, kPictureBigKnob, {152, 83, 202, 133}),
    layout_rows::knob(17, kPictureSmallKnob, {202, 88, 242, 128}),
    layout_rows::meter(57, kPictureChannelMeter, 36, {243, 92, 255, 128}),
    layout_rows::knob(18, kPictureBigKnob, {267, 83, 317, 133}),
    layout_rows::toggleSwitch(19, kPictureToggle, 2, 20, {317, 113, 337, 133}),
    layout_rows::lamp(19, kPictureRedLamp, {317, 93, 337, 113}),
    layout_rows::knob(20, kPictureBigKnob, {337, 83, 387, 133}),
    layout_rows::knob(21, kPictureBigKnob, {387, 83, 437, 133}),
    layout_rows::knob(22, kPictureSmallKnob, {437, 88, 477, 128}),
    layout_rows::knob(23, kPictureBigKnob, {477, 83, 527, 133}),
    layout_rows::knob(24, kPictureBigKnob, {532, 83, 582, 133}),
    layout_rows::knob(25, kPictureSmallKnob, {582, 88, 622, 128}),
    layout_rows::meter(58, kPictureChannelMeter, 36, {623, 92, 635, 128}),
    // Mix between the channels.
    layout_rows::slider(26, 31, 112, {655, 34, 675, 136}),
    // Chorus and reverb.
    layout_rows::toggleSwitch(27, kPictureToggle, 2, 20, {32, 232, 52, 252}),
    layout_rows::lamp(27, kPictureBlueLamp, {56, 233, 76, 253}),
    layout_rows::knob(28, kPictureSmallKnob, {88, 213, 128, 253}),
    layout_rows::knob(29, kPictureSmallKnob, {143, 213, 183, 253}),
    layout_rows::knob(30, kPictureSmallKnob, {198, 213, 238, 253}),
    layout_rows::toggleSwitch(31, kPictureToggle, 2, 20, {32, 287, 52, 307}),
    layout_rows::lamp(31, kPictureBlueLamp, {56, 288, 76, 308}),
    layout_rows::knob(32, kPictureSmallKnob, {88, 268, 128, 308}),
    layout_rows::knob(33, kPictureSmallKnob, {143, 268, 183, 308}),
    layout_rows::knob(34, kPictureSmallKnob, {198, 268, 238, 308}),
    // Graphic equaliser: twelve bands, then the level.
    layout_rows::slider(35, 198, 278, {254, 200, 274, 302}),
    layout_rows::slider(36, 198, 278, {274, 200, 294, 302}),
    layout_rows::slider(37, 198, 278, {294, 200, 314, 302}),
    layout_rows::slider(38, 198, 278, {314, 200, 334, 302}),
    layout_rows::slider(39, 198, 278, {334, 200, 354, 302}),
    layout_rows::slider(40, 198, 278, {354, 200, 374, 302}),
    layout_rows::slider(41, 198, 278, {374, 200, 394, 302}),
    layout_rows::slider(42, 198, 278, {394, 200, 414, 302}),
    layout_rows::slider(43, 198, 278, {414, 200, 434, 302}),
    layout_rows::slider(44, 198, 278, {434, 200, 454, 302}),
    layout_rows::slider(45, 198, 278, {454, 200, 474, 302}),
    layout_rows::slider(46, 198, 278, {474, 200, 494, 302}),
    layout_rows::slider(47, 198, 278, {514, 200, 534, 302}),
    layout_rows::toggleSwitch(48, kPictureToggle, 2, 20, {472, 175, 492, 195}),
    layout_rows::lamp(48, kPictureBlueLamp, {493, 176, 513, 196}),
    // IN and OUT level lamps.
    layout_rows::meter(59, kPictureLevelMeter, 20, {542, 176, 562, 196}),
    layout_rows::meter(60, kPictureLevelMeter, 20, {565, 176, 585, 196}),
    // Bright, deep, cabinet, volume.
    layout_rows::knob(49, kPictureSmallKnob, {545, 213, 585, 253}),
    layout_rows::knob(50, kPictureSmallKnob, {545, 268, 585, 308}),
    layout_rows::toggleSwitch(51, kPictureCabinetSelector, 5, 83, {595, 194, 617, 277}),
    layout_rows::slider(52, 192, 251, {654, 194, 674, 296}),
    // Tuner display; its button comes after the label and the LEDs so that it
    // lies on top of all three and takes every click on the display.
    layout_rows::label({616, 287, 662, 305}),
    layout_rows::led(kPictureFlatLed, {620, 292, 626, 301}),
    layout_rows::led(kPictureSharpLed, {653, 292, 659, 301}),
    layout_rows::kick(kTagTuner, {616, 286, 662, 306}),
    layout_rows::kick(kTagMore, {627, 148, 691, 169}),
};
// clang-format on

// The MORE panel sits at this point of the window; its size is its picture's.
constexpr int kMorePanelLeft = 55;
constexpr int kMorePanelTop = 77;

constexpr int kMorePanelChildCount = 4;
constexpr int kPanelRowVersionLabel = 3;

// Children of the MORE panel, in panel coordinates.
constexpr ControlLayout kMorePanelLayout[kMorePanelChildCount] = {
    layout_rows::kick(kTagImport, {268, 101, 409, 132}),
    layout_rows::kick(kTagExport, {413, 100, 555, 133}),
    layout_rows::kick(kTagClose, {442, 6, 532, 31}),
    layout_rows::label({530, 72, 581, 93}),
};

// True for a tag that is a parameter index.
constexpr bool isParameterTag(int tag) {
    return tag >= 0 && tag <= 52;
}

// The refresh walks the meters in table order, which must be their type order.
constexpr bool metersInTypeOrder() {
    int next = kTagFirstMeter;
    for (const ControlLayout& row : kMainLayout) {
        if (row.kind == ControlKind::Meter && row.tag != next++) {
            return false;
        }
    }
    return next == kTagLastMeter + 1;
}
static_assert(metersInTypeOrder(), "meters in type order");
static_assert(kMainLayout[kRowTunerLabel].kind == ControlKind::Label, "tuner label row");
static_assert(kMainLayout[kRowFlatLed].picture == kPictureFlatLed, "flat LED row");
static_assert(kMainLayout[kRowSharpLed].picture == kPictureSharpLed, "sharp LED row");
static_assert(kMainLayout[kRowTunerButton].tag == kTagTuner, "tuner button row");
static_assert(kMainLayout[kRowMoreButton].tag == kTagMore, "MORE button row");

}  // namespace flm
