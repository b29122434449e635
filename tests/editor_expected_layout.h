// The window's controls as a user sees them, written out here on their own so
// that a slip in the editor's table shows up as a difference.
#pragma once

#include <vector>

namespace editor_test {

enum class Kind { Knob, Switch, Lamp, Slider, Meter, Led, Label, Kick };

struct Expected {
    Kind kind;
    int tag;
    int picture;  // 0: none
    int count;    // sub-images or positions; 0 for none
    int height;   // sub-image height, kick button image height; slider: 0
    int minPos, maxPos;
    int left, top, right, bottom;
};

inline std::vector<Expected> expectedMainView() {
    std::vector<Expected> rows = {
        {Kind::Knob, 1, 130, 76, 40, 0, 0, 29, 40, 69, 80},
        {Kind::Switch, 0, 129, 2, 20, 0, 0, 18, 89, 38, 109},
        {Kind::Switch, 2, 129, 2, 20, 0, 0, 18, 119, 38, 139},
        {Kind::Switch, 3, 134, 3, 79, 0, 0, 79, 40, 114, 119},
    };
    const std::vector<Expected> channelA = {
        {Kind::Switch, 4, 129, 2, 20, 0, 0, 130, 52, 150, 72},
        {Kind::Lamp, 4, 136, 2, 20, 0, 0, 130, 32, 150, 52},
        {Kind::Knob, 5, 131, 76, 50, 0, 0, 152, 22, 202, 72},
        {Kind::Knob, 6, 130, 76, 40, 0, 0, 202, 27, 242, 67},
        {Kind::Meter, 55, 139, 4, 36, 0, 0, 243, 31, 255, 67},
        {Kind::Knob, 7, 131, 76, 50, 0, 0, 267, 22, 317, 72},
        {Kind::Switch, 8, 129, 2, 20, 0, 0, 317, 52, 337, 72},
        {Kind::Lamp, 8, 136, 2, 20, 0, 0, 317, 32, 337, 52},
        {Kind::Knob, 9, 131, 76, 50, 0, 0, 337, 22, 387, 72},
        {Kind::Knob, 10, 131, 76, 50, 0, 0, 387, 22, 437, 72},
        {Kind::Knob, 11, 130, 76, 40, 0, 0, 437, 27, 477, 67},
        {Kind::Knob, 12, 131, 76, 50, 0, 0, 477, 22, 527, 72},
        {Kind::Knob, 13, 131, 76, 50, 0, 0, 532, 22, 582, 72},
        {Kind::Knob, 14, 130, 76, 40, 0, 0, 582, 27, 622, 67},
        {Kind::Meter, 56, 139, 4, 36, 0, 0, 623, 31, 635, 67},
    };
    rows.insert(rows.end(), channelA.begin(), channelA.end());
    for (Expected b : channelA) {
        b.tag = b.kind == Kind::Meter ? b.tag + 2 : b.tag + 11;
        b.top += 61;
        b.bottom += 61;
        rows.push_back(b);
    }
    const std::vector<Expected> middle = {
        {Kind::Slider, 26, 135, 0, 0, 31, 112, 655, 34, 675, 136},
        {Kind::Switch, 27, 129, 2, 20, 0, 0, 32, 232, 52, 252},
        {Kind::Lamp, 27, 137, 2, 20, 0, 0, 56, 233, 76, 253},
        {Kind::Knob, 28, 130, 76, 40, 0, 0, 88, 213, 128, 253},
        {Kind::Knob, 29, 130, 76, 40, 0, 0, 143, 213, 183, 253},
        {Kind::Knob, 30, 130, 76, 40, 0, 0, 198, 213, 238, 253},
        {Kind::Switch, 31, 129, 2, 20, 0, 0, 32, 287, 52, 307},
        {Kind::Lamp, 31, 137, 2, 20, 0, 0, 56, 288, 76, 308},
        {Kind::Knob, 32, 130, 76, 40, 0, 0, 88, 268, 128, 308},
        {Kind::Knob, 33, 130, 76, 40, 0, 0, 143, 268, 183, 308},
        {Kind::Knob, 34, 130, 76, 40, 0, 0, 198, 268, 238, 308},
    };
    rows.insert(rows.end(), middle.begin(), middle.end());
    for (int i = 0; i < 12; ++i) {
        rows.push_back(
            {Kind::Slider, 35 + i, 135, 0, 0, 198, 278, 254 + 20 * i, 200, 274 + 20 * i, 302});
    }
    const std::vector<Expected> tail = {
        {Kind::Slider, 47, 135, 0, 0, 198, 278, 514, 200, 534, 302},
        {Kind::Switch, 48, 129, 2, 20, 0, 0, 472, 175, 492, 195},
        {Kind::Lamp, 48, 137, 2, 20, 0, 0, 493, 176, 513, 196},
        {Kind::Meter, 59, 140, 4, 20, 0, 0, 542, 176, 562, 196},
        {Kind::Meter, 60, 140, 4, 20, 0, 0, 565, 176, 585, 196},
        {Kind::Knob, 49, 130, 76, 40, 0, 0, 545, 213, 585, 253},
        {Kind::Knob, 50, 130, 76, 40, 0, 0, 545, 268, 585, 308},
        {Kind::Switch, 51, 138, 5, 83, 0, 0, 595, 194, 617, 277},
        {Kind::Slider, 52, 135, 0, 0, 192, 251, 654, 194, 674, 296},
        {Kind::Label, -1, 0, 0, 0, 0, 0, 616, 287, 662, 305},
        {Kind::Led, 54, 132, 2, 9, 0, 0, 620, 292, 626, 301},
        {Kind::Led, 54, 133, 2, 9, 0, 0, 653, 292, 659, 301},
        {Kind::Kick, 54, 0, 0, 20, 0, 0, 616, 286, 662, 306},
        {Kind::Kick, 74, 0, 0, 21, 0, 0, 627, 148, 691, 169},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

inline std::vector<Expected> expectedMorePanel() {
    return {
        {Kind::Kick, 75, 0, 0, 31, 0, 0, 268, 101, 409, 132},
        {Kind::Kick, 76, 0, 0, 33, 0, 0, 413, 100, 555, 133},
        {Kind::Kick, 77, 0, 0, 25, 0, 0, 442, 6, 532, 31},
        {Kind::Label, -1, 0, 0, 0, 0, 0, 530, 72, 581, 93},
    };
}

}  // namespace editor_test
