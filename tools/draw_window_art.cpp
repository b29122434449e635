// Draws the plug-in window's art: the panel background, the knob, switch,
// lamp and meter strips, the fader caps and the MORE panel, as PNG files
// named NNN_name.png (the resource numbers the editor loads).
//
//   draw_window_art OUTDIR              write all fourteen pictures
//   draw_window_art --preview OUT.png   the panel with every control drawn
//                   [--more]            at some value (and the MORE panel),
//                   [--value V]         or every control at V (0 to 1)
//
// Everything is drawn from code with cairo, so the art can be redrawn at will;
// output is deterministic (fixed noise seeds).

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Layout: the window's control rectangles (left, top, right, bottom; right and
// bottom exclusive). Labels are placed from these so that art and controls
// cannot drift apart.

struct Rect {
    double l, t, r, b;
    double cx() const { return (l + r) / 2; }
    double cy() const { return (t + b) / 2; }
    double w() const { return r - l; }
    double h() const { return b - t; }
    Rect down(double dy) const { return {l, t + dy, r, b + dy}; }
};

constexpr double kRowB = 61;  // channel B's controls sit this far below channel A's

const Rect kCrossover{29, 40, 69, 80};
const Rect kModeSwitch{18, 89, 38, 109};
const Rect kInvertSwitch{18, 119, 38, 139};
const Rect kChannelSelector{79, 40, 114, 119};

struct ChannelKnob {
    const char* caption;
    Rect rect;
    bool big;
};
// Channel A's knobs; channel B repeats them kRowB lower.
const ChannelKnob kChannelKnobs[] = {
    {"COMP", {152, 22, 202, 72}, true},  {"ATK", {202, 27, 242, 67}, false},
    {"GAIN", {267, 22, 317, 72}, true},  {"BASS", {337, 22, 387, 72}, true},
    {"MIDS", {387, 22, 437, 72}, true},  {"FREQ", {437, 27, 477, 67}, false},
    {"TREB", {477, 22, 527, 72}, true},  {"DRIVE", {532, 22, 582, 72}, true},
    {"CLIP", {582, 27, 622, 67}, false},
};
const Rect kCompToggle{130, 52, 150, 72};
const Rect kCompLamp{130, 32, 150, 52};
const Rect kBoostToggle{317, 52, 337, 72};
const Rect kBoostLamp{317, 32, 337, 52};
const Rect kCompMeter{243, 31, 255, 67};
const Rect kOutMeter{623, 31, 635, 67};

const Rect kMixSlider{655, 34, 675, 136};
constexpr double kMixTravel = 81;

const Rect kChorusToggle{32, 232, 52, 252};
const Rect kChorusLamp{56, 233, 76, 253};
const Rect kReverbToggle{32, 287, 52, 307};
const Rect kReverbLamp{56, 288, 76, 308};
struct Caption {
    const char* text;
    Rect rect;
};
const Caption kChorusKnobs[] = {{"LEVEL", {88, 213, 128, 253}},
                                {"SPEED", {143, 213, 183, 253}},
                                {"CUTOFF", {198, 213, 238, 253}}};
const Caption kReverbKnobs[] = {{"LEVEL", {88, 268, 128, 308}},
                                {"DECAY", {143, 268, 183, 308}},
                                {"DAMP", {198, 268, 238, 308}}};

Rect eqSlider(int band) {
    return {254.0 + 20 * band, 200, 274.0 + 20 * band, 302};
}
const Rect kEqLevelSlider{514, 200, 534, 302};
constexpr double kEqTravel = 80;
const char* const kEqBands[] = {"30",  "40",   "60",   "100", "180", "340",
                                "660", "1.3K", "2.6K", "5K",  "10K", "15K"};
const Rect kEqToggle{472, 175, 492, 195};
const Rect kEqLamp{493, 176, 513, 196};
const Rect kInLamp{542, 176, 562, 196};
const Rect kOutLamp{565, 176, 585, 196};
const Rect kBright{545, 213, 585, 253};
const Rect kDeep{545, 268, 585, 308};
const Rect kCabinet{595, 194, 617, 277};
const char* const kCabinetPositions[] = {"8x10", "4x10", "1x15", "D.I.", "OFF"};  // top to bottom
const Rect kVolumeSlider{654, 194, 674, 296};
constexpr double kVolumeTravel = 59;
const Rect kTunerLabel{616, 287, 662, 305};
const Rect kFlatLed{620, 292, 626, 301};
const Rect kSharpLed{653, 292, 659, 301};
const Rect kTunerBox{612, 284, 666, 308};
const Rect kMoreButton{627, 148, 691, 169};
constexpr double kBandTop = 148, kBandBottom = 172;

// MORE panel, in panel coordinates.
constexpr int kPanelW = 595, kPanelH = 186;
const Rect kPanelOrigin{55, 77, 650, 263};
const Rect kImportButton{268, 101, 409, 132};
const Rect kExportButton{413, 100, 555, 133};
const Rect kCloseButton{442, 6, 532, 31};
const Rect kVersionLabel{530, 72, 581, 93};

constexpr double kFaderH = 21;  // fader cap height

// Handle centre of a slider at value v: value 1 puts the cap's top edge at the
// rectangle's top, value 0 puts it `travel` pixels lower.
double handleCentre(const Rect& slider, double travel, double v) {
    return slider.t + (1 - v) * travel + kFaderH / 2;
}

// ---------------------------------------------------------------------------
// Drawing helpers.

struct Rgb {
    double r, g, b;
};
const Rgb kSilk{0.94, 0.90, 0.78};  // cream silk-screen
const Rgb kSilkDim{0.80, 0.76, 0.64};
const Rgb kInk{0.09, 0.09, 0.10};  // engraved text on metal

void setRgb(cairo_t* cr, Rgb c, double a = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

enum class Align { Left, Centre, Right };

struct Font {
    double size = 8;
    bool bold = true;
    bool italic = false;
    double condense = 0.86;  // horizontal squeeze for the narrow panel lettering
    double tracking = 0.4;   // extra pixels between letters
};

void selectFont(cairo_t* cr, const Font& f) {
    // Unhinted metrics keep letter-by-letter spacing even.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
    cairo_select_font_face(cr, "Liberation Sans",
                           f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, f.size * f.condense, f.size);
    cairo_set_font_matrix(cr, &m);
}

double textWidth(cairo_t* cr, const std::string& s, const Font& f) {
    selectFont(cr, f);
    double w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char one[2] = {s[i], 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, one, &e);
        w += e.x_advance + (i + 1 < s.size() ? f.tracking : 0);
    }
    return w;
}

// Text with its baseline at y; x is the left end, centre or right end.
void text(cairo_t* cr, const std::string& s, double x, double y, const Font& f, Align a) {
    const double w = textWidth(cr, s, f);
    double pen = a == Align::Left ? x : a == Align::Centre ? x - w / 2 : x - w;
    for (char ch : s) {
        char one[2] = {ch, 0};
        cairo_text_extents_t e;
        cairo_text_extents(cr, one, &e);
        cairo_move_to(cr, pen, y);
        cairo_show_text(cr, one);
        pen += e.x_advance + f.tracking;
    }
}

// Silk-screen label: cream text with a faint dark halo so it stays crisp on texture.
void label(cairo_t* cr, const std::string& s, double x, double y, const Font& f, Align a,
           Rgb c = kSilk) {
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    text(cr, s, x + 0.6, y + 0.8, f, a);
    setRgb(cr, c);
    text(cr, s, x, y, f, a);
    cairo_restore(cr);
}

// Label turned a quarter left, read from bottom to top, centred on (x, y).
void verticalLabel(cairo_t* cr, const std::string& s, double x, double y, const Font& f) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -kPi / 2);
    label(cr, s, 0, f.size * 0.36, f, Align::Centre);
    cairo_restore(cr);
}

const Font kCaption{8.0, true, false, 0.86, 0.3};
const Font kHeading{9.5, true, false, 0.86, 1.4};
const Font kSmall{7.4, true, false, 0.86, 0.3};

// Deterministic noise.
struct Random {
    std::uint32_t s;
    explicit Random(std::uint32_t seed) : s(seed ? seed : 1) {}
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }  // 0..1
    double signedUnit() { return uniform() * 2 - 1; }
};

// Smooth noise on a grid of `cell` pixels, bilinearly interpolated.
struct ValueNoise {
    int gw, gh;
    double cell;
    std::vector<double> grid;
    ValueNoise(int w, int h, double cellSize, std::uint32_t seed)
        : gw(int(w / cellSize) + 3), gh(int(h / cellSize) + 3), cell(cellSize) {
        Random rnd(seed);
        grid.resize(std::size_t(gw) * std::size_t(gh));
        for (double& g : grid) g = rnd.signedUnit();
    }
    double at(double x, double y) const {
        const double fx = x / cell, fy = y / cell;
        const int ix = int(fx), iy = int(fy);
        const double tx = fx - ix, ty = fy - iy;
        const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        auto g = [&](int i, int j) {
            return grid[std::size_t(j) * std::size_t(gw) + std::size_t(i)];
        };
        const double a = g(ix, iy) + (g(ix + 1, iy) - g(ix, iy)) * sx;
        const double b = g(ix, iy + 1) + (g(ix + 1, iy + 1) - g(ix, iy + 1)) * sx;
        return a + (b - a) * sy;
    }
};

std::uint8_t toByte(double v) {
    if (v < 0)
        v = 0;
    if (v > 1)
        v = 1;
    return std::uint8_t(std::lround(v * 255));
}

// Fills an opaque surface pixel by pixel from a colour function.
template <class F>
void fillPixels(cairo_surface_t* s, F colourAt) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < w; ++x) {
            const Rgb c = colourAt(x, y);
            row[x] = 0xff000000u | (std::uint32_t(toByte(c.r)) << 16) |
                     (std::uint32_t(toByte(c.g)) << 8) | toByte(c.b);
        }
    }
    cairo_surface_mark_dirty(s);
}

// Dark pebbled face of the amplifier.
cairo_surface_t* faceTexture(int w, int h, std::uint32_t seed, double base) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const ValueNoise pebble(w, h, 2.3, seed), blotch(w, h, 37, seed + 7);
    Random grain(seed + 13);
    fillPixels(s, [&](int x, int y) {
        const double v = base + 0.022 * pebble.at(x, y) + 0.010 * blotch.at(x, y) +
                         0.010 * grain.signedUnit() - 0.02 * (double(y) / h);
        return Rgb{v, v * 1.01, v * 1.05};
    });
    return s;
}

// Brushed aluminium with horizontal grain.
cairo_surface_t* brushedTexture(int w, int h, std::uint32_t seed, double base) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    Random rnd(seed);
    std::vector<double> streak(std::size_t(w + 64) * std::size_t(h));
    for (double& v : streak) v = rnd.signedUnit();
    // Averaging along x turns the noise into long brush strokes.
    std::vector<double> brushed(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        double sum = 0;
        for (int x = 0; x < 48; ++x)
            sum += streak[std::size_t(y) * std::size_t(w + 64) + std::size_t(x)];
        for (int x = 0; x < w; ++x) {
            brushed[std::size_t(y) * std::size_t(w) + std::size_t(x)] = sum / 48;
            sum += streak[std::size_t(y) * std::size_t(w + 64) + std::size_t(x + 48)] -
                   streak[std::size_t(y) * std::size_t(w + 64) + std::size_t(x)];
        }
    }
    fillPixels(s, [&](int x, int y) {
        const double v = base + 0.09 * brushed[std::size_t(y) * std::size_t(w) + std::size_t(x)] +
                         0.012 * rnd.signedUnit();
        return Rgb{v, v * 1.005, v * 1.02};
    });
    return s;
}

cairo_pattern_t* chromeGradient(double x0, double y0, double x1, double y1) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    cairo_pattern_add_color_stop_rgb(p, 0.00, 0.98, 0.98, 0.98);
    cairo_pattern_add_color_stop_rgb(p, 0.30, 0.72, 0.73, 0.75);
    cairo_pattern_add_color_stop_rgb(p, 0.48, 0.40, 0.41, 0.43);
    cairo_pattern_add_color_stop_rgb(p, 0.56, 0.86, 0.87, 0.88);
    cairo_pattern_add_color_stop_rgb(p, 0.80, 0.62, 0.63, 0.65);
    cairo_pattern_add_color_stop_rgb(p, 1.00, 0.35, 0.36, 0.38);
    return p;
}

void fillWith(cairo_t* cr, cairo_pattern_t* p) {
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Soft round shadow under a part.
void softShadow(cairo_t* cr, double cx, double cy, double r, double strength) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r * 0.7, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, strength);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    fillWith(cr, p);
}

void hexNut(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_path(cr);
    for (int i = 0; i < 6; ++i) {
        const double a = kPi / 6 + i * kPi / 3;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_path_t* path = cairo_copy_path(cr);
    fillWith(cr, chromeGradient(cx - r, cy - r, cx + r, cy + r));
    cairo_append_path(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
    cairo_path_destroy(path);
}

// ---------------------------------------------------------------------------
// Control pictures.

// A chrome-skirted knob with a black cap and a white pointer; angle in radians,
// 0 at 12 o'clock, clockwise positive.
void drawKnob(cairo_t* cr, double cx, double cy, double R, double angle) {
    softShadow(cr, cx + 0.8, cy + 1.8, R + 2.2, 0.65);

    // Knurled chrome skirt.
    cairo_arc(cr, cx, cy, R, 0, 2 * kPi);
    fillWith(cr, chromeGradient(cx - R, cy - R, cx + R * 0.8, cy + R));
    cairo_set_line_width(cr, 0.7);
    const int teeth = 36;
    for (int i = 0; i < teeth; ++i) {
        const double a = angle + i * 2 * kPi / teeth;
        const double sx = std::sin(a), sy = -std::cos(a);
        cairo_move_to(cr, cx + sx * R * 0.80, cy + sy * R * 0.80);
        cairo_line_to(cr, cx + sx * (R - 0.3), cy + sy * (R - 0.3));
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, R - 0.35, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);

    // Black cap, lit from the upper left.
    const double rc = R * 0.70;
    cairo_arc(cr, cx, cy, rc + 0.8, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
    cairo_fill(cr);
    cairo_pattern_t* cap =
        cairo_pattern_create_radial(cx - rc * 0.35, cy - rc * 0.45, rc * 0.1, cx, cy, rc * 1.05);
    cairo_pattern_add_color_stop_rgb(cap, 0, 0.30, 0.30, 0.32);
    cairo_pattern_add_color_stop_rgb(cap, 0.6, 0.12, 0.12, 0.13);
    cairo_pattern_add_color_stop_rgb(cap, 1, 0.05, 0.05, 0.05);
    cairo_arc(cr, cx, cy, rc, 0, 2 * kPi);
    fillWith(cr, cap);
    cairo_arc(cr, cx, cy, rc - 0.6, kPi * 1.05, kPi * 1.7);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);

    // Pointer: a white line on the cap and a dark notch through the skirt, so
    // the position reads at a glance whatever the light does.
    const double sx = std::sin(angle), sy = -std::cos(angle);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, R > 16 ? 2.6 : 2.2);
    cairo_move_to(cr, cx + sx * rc * 0.22, cy + sy * rc * 0.22);
    cairo_line_to(cr, cx + sx * (rc - 1.3), cy + sy * (rc - 1.3));
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.95);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_move_to(cr, cx + sx * (rc + 1.2), cy + sy * (rc + 1.2));
    cairo_line_to(cr, cx + sx * (R - 0.6), cy + sy * (R - 0.6));
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

double knobAngle(int frame, int frames) {
    return (-150.0 + 300.0 * frame / (frames - 1)) * kPi / 180.0;
}

// A polished ball lit from the upper left.
void chromeBall(cairo_t* cr, double cx, double cy, double r) {
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_pattern_t* ball =
        cairo_pattern_create_radial(cx - r * 0.32, cy - r * 0.35, 0.2, cx, cy, r * 1.03);
    cairo_pattern_add_color_stop_rgb(ball, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(ball, 0.45, 0.80, 0.81, 0.83);
    cairo_pattern_add_color_stop_rgb(ball, 1, 0.28, 0.29, 0.31);
    fillWith(cr, ball);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
}

// A tapered chrome lever from its pivot (cx, cy) to a ball at (cx, tipY), with
// its shadow falling to the lower right.
void drawLever(cairo_t* cr, double cx, double cy, double tipY, double baseHalf, double tipHalf,
               double ballR) {
    const double sh = 1.5;
    cairo_move_to(cr, cx - baseHalf + sh, cy + sh);
    cairo_line_to(cr, cx - tipHalf + sh, tipY + sh);
    cairo_line_to(cr, cx + tipHalf + sh, tipY + sh);
    cairo_line_to(cr, cx + baseHalf + sh, cy + sh);
    cairo_close_path(cr);
    cairo_arc(cr, cx + sh, tipY + sh, ballR, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);

    cairo_move_to(cr, cx - baseHalf, cy);
    cairo_line_to(cr, cx - tipHalf, tipY);
    cairo_line_to(cr, cx + tipHalf, tipY);
    cairo_line_to(cr, cx + baseHalf, cy);
    cairo_close_path(cr);
    cairo_path_t* lever = cairo_copy_path(cr);
    fillWith(cr, chromeGradient(cx - tipHalf, cy, cx + tipHalf, cy));
    cairo_append_path(cr, lever);
    cairo_path_destroy(lever);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
    chromeBall(cr, cx, tipY, ballR);
}

// A bat-handle toggle seen from the front: washer, hex nut and the lever up or down.
void drawToggle(cairo_t* cr, double cx, double cy, bool up) {
    softShadow(cr, cx + 0.6, cy + 1.2, 8.6, 0.6);
    cairo_arc(cr, cx, cy, 7.2, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, 6.4, 0, 2 * kPi);
    fillWith(cr, chromeGradient(cx - 6, cy - 6, cx + 6, cy + 6));
    hexNut(cr, cx, cy, 4.6);
    drawLever(cr, cx, cy, cy + (up ? -6.6 : 6.6), 1.4, 1.9, 2.9);
}

// A jewel lamp in a chrome bezel; off shows the dark lens, on glows.
void drawLamp(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool lit) {
    softShadow(cr, cx + 0.5, cy + 1.2, r + 3.0, 0.55);
    cairo_arc(cr, cx, cy, r + 2.0, 0, 2 * kPi);
    fillWith(cr, chromeGradient(cx - r, cy - r, cx + r, cy + r));
    cairo_arc(cr, cx, cy, r + 0.3, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.04, 0.04, 0.04);
    cairo_fill(cr);

    cairo_pattern_t* lens;
    if (lit) {
        lens = cairo_pattern_create_radial(cx - r * 0.15, cy - r * 0.2, 0, cx, cy, r);
        cairo_pattern_add_color_stop_rgb(lens, 0, 0.6 + 0.4 * colour.r, 0.6 + 0.4 * colour.g,
                                         0.6 + 0.4 * colour.b);
        cairo_pattern_add_color_stop_rgb(lens, 0.45, colour.r, colour.g, colour.b);
        cairo_pattern_add_color_stop_rgb(lens, 1, colour.r * 0.55, colour.g * 0.55,
                                         colour.b * 0.55);
    } else {
        lens = cairo_pattern_create_radial(cx, cy + r * 0.2, 0, cx, cy, r);
        cairo_pattern_add_color_stop_rgb(lens, 0, colour.r * 0.28, colour.g * 0.28,
                                         colour.b * 0.28);
        cairo_pattern_add_color_stop_rgb(lens, 1, colour.r * 0.10, colour.g * 0.10,
                                         colour.b * 0.10);
    }
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    fillWith(cr, lens);

    // Facets of the jewel and its highlight.
    cairo_set_line_width(cr, 0.5);
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_set_source_rgba(cr, 0, 0, 0, lit ? 0.12 : 0.3);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, cx - r * 0.35, cy - r * 0.42);
    cairo_scale(cr, r * 0.42, r * 0.26);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.75 : 0.32);
    cairo_fill(cr);
}

const Rgb kRed{1.0, 0.16, 0.10};
const Rgb kBlue{0.20, 0.50, 1.0};
const Rgb kGreen{0.20, 0.95, 0.25};
const Rgb kAmber{1.0, 0.66, 0.08};

// A black fader cap with grip ridges and a white index line, centred on (cx, cy).
void drawFaderCap(cairo_t* cr, double cx, double cy, double w, double h) {
    const double x = cx - w / 2, y = cy - h / 2;
    roundedRect(cr, x + 1.0, y + 1.6, w - 1.0, h - 1.0, 2.2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);
    roundedRect(cr, x + 0.5, y + 0.5, w - 1.5, h - 1.5, 2.2);
    cairo_pattern_t* body = cairo_pattern_create_linear(x, y, x, y + h);
    cairo_pattern_add_color_stop_rgb(body, 0, 0.42, 0.42, 0.44);
    cairo_pattern_add_color_stop_rgb(body, 0.5, 0.16, 0.16, 0.17);
    cairo_pattern_add_color_stop_rgb(body, 1, 0.06, 0.06, 0.06);
    fillWith(cr, body);
    roundedRect(cr, x + 2.0, y + 2.0, w - 4.5, h - 4.5, 1.2);
    cairo_pattern_t* face = cairo_pattern_create_linear(x, y, x + w, y);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.20, 0.20, 0.21);
    cairo_pattern_add_color_stop_rgb(face, 0.5, 0.27, 0.27, 0.28);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.14, 0.14, 0.15);
    fillWith(cr, face);
    cairo_set_line_width(cr, 0.8);
    const double mid = y + (h - 1) / 2;
    for (double d : {-6.0, -4.0, 4.0, 6.0}) {
        if (std::fabs(d) + 1 > (h - 4) / 2)
            continue;
        cairo_move_to(cr, x + 3, mid + d);
        cairo_line_to(cr, x + w - 4, mid + d);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
        cairo_stroke(cr);
        cairo_move_to(cr, x + 3, mid + d + 0.8);
        cairo_line_to(cr, x + w - 4, mid + d + 0.8);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, x + 2.0, mid - 0.9, w - 4.5, 1.8);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.95);
    cairo_fill(cr);
}

// A small black lamp holder with a column of three LEDs (top red, middle amber,
// bottom green); `lit` is 0 for none, 1 bottom, 2 middle, 3 top.
void drawMeterColumn(cairo_t* cr, double w, double h, int lit) {
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 2.5);
    cairo_set_source_rgb(cr, 0.03, 0.03, 0.03);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const Rgb colours[3] = {kRed, kAmber, kGreen};
    for (int i = 0; i < 3; ++i) {
        const double cy = h / 6 + i * h / 3;
        const bool on = lit == 3 - i;
        const Rgb c = colours[i];
        cairo_pattern_t* p = cairo_pattern_create_radial(w / 2 - 1, cy - 1, 0, w / 2, cy, 4.2);
        if (on) {
            cairo_pattern_add_color_stop_rgb(p, 0, 0.7 + 0.3 * c.r, 0.7 + 0.3 * c.g,
                                             0.7 + 0.3 * c.b);
            cairo_pattern_add_color_stop_rgb(p, 0.5, c.r, c.g, c.b);
            cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.6, c.g * 0.6, c.b * 0.6);
        } else {
            cairo_pattern_add_color_stop_rgb(p, 0, c.r * 0.30, c.g * 0.30, c.b * 0.30);
            cairo_pattern_add_color_stop_rgb(p, 1, c.r * 0.12, c.g * 0.12, c.b * 0.12);
        }
        cairo_arc(cr, w / 2, cy, 3.9, 0, 2 * kPi);
        fillWith(cr, p);
        cairo_arc(cr, w / 2 - 1.2, cy - 1.3, 1.1, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 1, 1, 1, on ? 0.7 : 0.25);
        cairo_fill(cr);
    }
}

// ---------------------------------------------------------------------------
// Pictures.

struct Picture {
    int number;
    const char* name;
    int width, height, frames;
    cairo_surface_t* surface = nullptr;
    int frameHeight() const { return height / frames; }
};

// Draws each frame of a strip with the origin at the frame's top-left corner.
template <class F>
cairo_surface_t* strip(int w, int frameH, int frames, F drawFrame) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, frameH * frames);
    cairo_t* cr = cairo_create(s);
    for (int i = 0; i < frames; ++i) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, i * frameH, w, frameH);
        cairo_clip(cr);
        cairo_translate(cr, 0, i * frameH);
        drawFrame(cr, i);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    return s;
}

cairo_surface_t* knobStrip(int size, double radius) {
    return strip(size, size, 76, [&](cairo_t* cr, int i) {
        drawKnob(cr, size / 2.0, size / 2.0, radius, knobAngle(i, 76));
    });
}

constexpr double kSmallKnobR = 13.6, kBigKnobR = 18.0;

cairo_surface_t* toggleStrip() {
    return strip(20, 20, 2, [](cairo_t* cr, int i) { drawToggle(cr, 10, 10, i == 1); });
}

cairo_surface_t* lampStrip(Rgb colour) {
    return strip(20, 20, 2, [&](cairo_t* cr, int i) { drawLamp(cr, 10, 10, 6.4, colour, i == 1); });
}

cairo_surface_t* levelLampStrip() {
    return strip(20, 20, 4, [](cairo_t* cr, int i) {
        const Rgb colours[4] = {{0.55, 0.55, 0.55}, kGreen, kAmber, kRed};
        drawLamp(cr, 10, 10, 6.4, colours[i], i != 0);
    });
}

cairo_surface_t* meterStrip() {
    return strip(12, 36, 4, [](cairo_t* cr, int i) { drawMeterColumn(cr, 12, 36, i); });
}

// Tuner LED: a triangle pointing right (towards the note, for flat) or left.
cairo_surface_t* tunerLedStrip(bool pointsRight) {
    return strip(6, 9, 2, [&](cairo_t* cr, int i) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        const double tip = pointsRight ? 5.6 : 0.4, back = pointsRight ? 0.4 : 5.6;
        cairo_move_to(cr, back, 0.5);
        cairo_line_to(cr, tip, 4.5);
        cairo_line_to(cr, back, 8.5);
        cairo_close_path(cr);
        if (i == 1) {
            cairo_set_source_rgb(cr, 1.0, 0.12, 0.08);
        } else {
            cairo_set_source_rgb(cr, 0.13, 0.02, 0.02);
        }
        cairo_fill(cr);
    });
}

// Channel selector: lever between lamp A (top) and lamp B (bottom).
// 0 lever down, B lit; 1 centred, both lit; 2 up, A lit.
cairo_surface_t* channelSelectorStrip() {
    return strip(35, 79, 3, [](cairo_t* cr, int i) {
        roundedRect(cr, 3.5, 0.5, 28, 78, 5);
        cairo_pattern_t* plate = cairo_pattern_create_linear(0, 0, 35, 79);
        cairo_pattern_add_color_stop_rgb(plate, 0, 0.16, 0.16, 0.17);
        cairo_pattern_add_color_stop_rgb(plate, 1, 0.05, 0.05, 0.06);
        cairo_set_source(cr, plate);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(plate);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        drawLamp(cr, 17.5, 10.5, 6.0, kRed, i >= 1);
        drawLamp(cr, 17.5, 68.5, 6.0, kRed, i <= 1);
        const double cy = 39.5;
        hexNut(cr, 17.5, cy, 7.5);
        cairo_arc(cr, 17.5, cy, 4.0, 0, 2 * kPi);
        fillWith(cr, chromeGradient(21, cy + 4, 14, cy - 4));
        if (i == 1) {
            // Lever pointing straight out: only its ball shows.
            softShadow(cr, 18.8, cy + 1.6, 5.2, 0.6);
            chromeBall(cr, 17.5, cy, 3.6);
        } else {
            drawLever(cr, 17.5, cy, cy + (i == 2 ? -15 : 15), 2.0, 2.7, 3.4);
        }
    });
}

// Centre of the cabinet selector's cap in position k (0 = OFF, bottom), relative
// to the selector's top; each position owns an equal band of the height.
double cabinetCapCentre(int k) {
    const double band = kCabinet.h() / 5;
    return kCabinet.h() - band * (k + 0.5);
}

cairo_surface_t* cabinetStrip() {
    return strip(22, 83, 5,
                 [](cairo_t* cr, int k) { drawFaderCap(cr, 11, cabinetCapCentre(k), 20, 14); });
}

cairo_surface_t* faderCap() {
    return strip(20, 21, 1, [](cairo_t* cr, int) { drawFaderCap(cr, 10, 10.5, 20, 21); });
}

// ---------------------------------------------------------------------------
// The panel background.

// A slider's printed slot from the handle's top to its bottom centre.
void slot(cairo_t* cr, double x, double top, double bottom) {
    roundedRect(cr, x - 2.5, top - 4, 5, bottom - top + 8, 2.5);
    cairo_set_source_rgb(cr, 0.01, 0.01, 0.01);
    cairo_fill(cr);
    cairo_move_to(cr, x + 2.2, top - 2);
    cairo_line_to(cr, x + 2.2, bottom + 2);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
}

// Scale marks printed around a knob, from 7 o'clock to 5 o'clock.
void knobScale(cairo_t* cr, const Rect& r, double radius) {
    const double cx = r.cx(), cy = r.cy();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i <= 10; ++i) {
        const double a = knobAngle(i, 11);
        const double sx = std::sin(a), sy = -std::cos(a);
        const bool major = i == 0 || i == 5 || i == 10;
        const double outer = radius + (major ? 4.6 : 3.6);
        cairo_move_to(cr, cx + sx * (radius + 1.6), cy + sy * (radius + 1.6));
        cairo_line_to(cr, cx + sx * outer, cy + sy * outer);
        setRgb(cr, kSilk, major ? 0.95 : 0.7);
        cairo_set_line_width(cr, major ? 1.2 : 0.9);
        cairo_stroke(cr);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void panelFrame(cairo_t* cr, double l, double t, double r, double b, double alpha = 0.6) {
    roundedRect(cr, l, t, r - l, b - t, 4);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.16);
    cairo_fill_preserve(cr);
    setRgb(cr, kSilk, alpha);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void divider(cairo_t* cr, double x, double t, double b, double alpha = 0.35) {
    cairo_move_to(cr, x, t);
    cairo_line_to(cr, x, b);
    setRgb(cr, kSilk, alpha);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void screw(cairo_t* cr, double cx, double cy) {
    softShadow(cr, cx + 0.6, cy + 1.0, 6.0, 0.6);
    cairo_arc(cr, cx, cy, 4.6, 0, 2 * kPi);
    fillWith(cr, chromeGradient(cx - 4, cy - 4, cx + 4, cy + 4));
    cairo_set_line_width(cr, 1.3);
    cairo_move_to(cr, cx - 2.8, cy - 1.2);
    cairo_line_to(cr, cx + 2.8, cy + 1.2);
    cairo_move_to(cr, cx - 1.2, cy + 2.8);
    cairo_line_to(cr, cx + 1.2, cy - 2.8);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.65);
    cairo_stroke(cr);
}

void drawChannelRow(cairo_t* cr, double dy, const char* letter) {
    const double top = 17.5 + dy, bottom = (dy == 0 ? 82.5 : 145.5);
    divider(cr, 259.5, top + 4, bottom - 4);
    divider(cr, 529.5, top + 4, bottom - 4);
    label(cr, letter, 124.5, (top + bottom) / 2 + 4.5, Font{13, true, false, 0.95, 0},
          Align::Centre);

    label(cr, "ON", kCompLamp.cx(), kCompLamp.t - 2.5 + dy, kCaption, Align::Centre);
    label(cr, "BOOST", kBoostLamp.cx(), kBoostLamp.t - 2.5 + dy, kCaption, Align::Centre);
    for (const ChannelKnob& k : kChannelKnobs) {
        const Rect r = k.rect.down(dy);
        knobScale(cr, r, k.big ? kBigKnobR : kSmallKnobR);
        label(cr, k.caption, r.cx(), (dy == 0 ? 79.5 : 141.0), kCaption, Align::Centre);
    }
}

void drawTopSection(cairo_t* cr) {
    // Headings over the channel rows.
    label(cr, "COMPRESSOR", (118.5 + 259.5) / 2, 13, kHeading, Align::Centre);
    label(cr, "PREAMP", (259.5 + 529.5) / 2, 13, kHeading, Align::Centre);
    label(cr, "POWER AMP", (529.5 + 641.5) / 2, 13, kHeading, Align::Centre);
    // Both channel rows share one frame, split by a rule between them.
    panelFrame(cr, 118.5, 17.5, 641.5, 145.5);
    cairo_move_to(cr, 119, 82.5);
    cairo_line_to(cr, 641, 82.5);
    setRgb(cr, kSilk, 0.45);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    drawChannelRow(cr, 0, "A");
    drawChannelRow(cr, kRowB, "B");

    // Left: crossover, mode, invert, channel selector.
    panelFrame(cr, 4.5, 17.5, 116.5, 145.5);
    label(cr, "BIAMP", kCrossover.cx(), 27.5, kCaption, Align::Centre);
    label(cr, "CROSS OVER", kCrossover.cx(), 36.5, kCaption, Align::Centre);
    knobScale(cr, kCrossover, kSmallKnobR);
    const Font side{7.6, true, false, 0.86, 0.3};
    verticalLabel(cr, "MODE", 11.5, kModeSwitch.cy(), side);
    label(cr, "BIAMP", kModeSwitch.r + 2, kModeSwitch.t + 8, side, Align::Left);
    label(cr, "NORM", kModeSwitch.r + 2, kModeSwitch.b - 1, side, Align::Left);
    verticalLabel(cr, "CH  B", 11.5, kInvertSwitch.cy(), side);
    label(cr, "INV", kInvertSwitch.r + 2, kInvertSwitch.t + 8, side, Align::Left);
    label(cr, "NORM", kInvertSwitch.r + 2, kInvertSwitch.b - 1, side, Align::Left);

    // Right: the A/B mix.
    panelFrame(cr, 643.5, 17.5, 696.5, 145.5);
    label(cr, "MIX", (643.5 + 696.5) / 2, 13, kHeading, Align::Centre);
    const double x = kMixSlider.cx();
    const double top = handleCentre(kMixSlider, kMixTravel, 1);
    const double bottom = handleCentre(kMixSlider, kMixTravel, 0);
    for (int i = 0; i <= 8; ++i) {
        const double y = top + (bottom - top) * i / 8;
        const double len = (i % 4 == 0) ? 5 : 3;
        cairo_move_to(cr, x - 5, y);
        cairo_line_to(cr, x - 5 - len, y);
        cairo_move_to(cr, x + 5, y);
        cairo_line_to(cr, x + 5 + len, y);
    }
    setRgb(cr, kSilk, 0.7);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    slot(cr, x, top, bottom);
    label(cr, "A", 649.5, top - 7, kCaption, Align::Centre);
    label(cr, "LO", 686, top - 7, kCaption, Align::Centre);
    label(cr, "B", 649.5, bottom + 14, kCaption, Align::Centre);
    label(cr, "HI", 686, bottom + 14, kCaption, Align::Centre);
}

void drawNameBand(cairo_t* cr, int w) {
    cairo_surface_t* metal = brushedTexture(w, int(kBandBottom - kBandTop), 4711, 0.70);
    cairo_set_source_surface(cr, metal, 0, kBandTop);
    cairo_rectangle(cr, 0, kBandTop, w, kBandBottom - kBandTop);
    cairo_fill(cr);
    cairo_surface_destroy(metal);
    // Bevel: light top edge, dark bottom edge, shadow on the face below.
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, kBandTop + 0.5);
    cairo_line_to(cr, w, kBandTop + 0.5);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, kBandBottom - 0.5);
    cairo_line_to(cr, w, kBandBottom - 0.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_stroke(cr);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, kBandBottom, 0, kBandBottom + 3);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.5);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, 0, kBandBottom, w, 3);
    fillWith(cr, shade);

    // Maker's name, engraved.
    const double base = kBandTop + 18.5;
    const Font maker{17, true, true, 0.92, 0.6};
    const Font model{17, true, true, 0.92, 0.6};
    const double gap = 7;
    const double x0 =
        w / 2.0 - (textWidth(cr, "Korvane", maker) + gap + textWidth(cr, "FLM Pro", model)) / 2;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    text(cr, "Korvane", x0 + 0.7, base + 0.8, maker, Align::Left);
    setRgb(cr, kInk);
    text(cr, "Korvane", x0, base, maker, Align::Left);
    const double x1 = x0 + textWidth(cr, "Korvane", maker) + gap;
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    text(cr, "FLM Pro", x1 + 0.7, base + 0.8, model, Align::Left);
    cairo_set_source_rgb(cr, 0.62, 0.04, 0.03);
    text(cr, "FLM Pro", x1, base, model, Align::Left);

    const Font tag{7.5, true, false, 0.9, 2.2};
    cairo_set_source_rgb(cr, 0.16, 0.16, 0.17);
    text(cr, "BASS AMPLIFIER", 14, kBandTop + 15.5, tag, Align::Left);

    // IN and OUT sit on the band's lower edge, right over their lamps.
    const Font lamp{7.2, true, false, 0.86, 0.4};
    text(cr, "IN", kInLamp.cx(), kBandBottom - 2.5, lamp, Align::Centre);
    text(cr, "OUT", kOutLamp.cx(), kBandBottom - 2.5, lamp, Align::Centre);

    // MORE, engraved in a push-plate under the invisible button.
    const Rect& m = kMoreButton;
    roundedRect(cr, m.l + 1.5, m.t + 2.5, m.w() - 3, m.h() - 4, 3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_stroke(cr);
    roundedRect(cr, m.l + 2.5, m.t + 3.5, m.w() - 3, m.h() - 4, 3);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_stroke(cr);
    const Font more{10, true, false, 0.9, 1.2};
    setRgb(cr, kInk);
    const double ty = m.t + 14.5;
    text(cr, "MORE", m.l + 8, ty, more, Align::Left);
    const double ax = m.r - 14;
    cairo_move_to(cr, ax, ty - 8);
    cairo_line_to(cr, ax + 6.5, ty - 4);
    cairo_line_to(cr, ax, ty);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.62, 0.04, 0.03);
    cairo_fill(cr);
}

void drawEffects(cairo_t* cr) {
    const double chorusBase = kChorusKnobs[0].rect.t - 4;
    const double reverbBase = kReverbKnobs[0].rect.t - 4;
    label(cr, "CHORUS", 10, chorusBase, kHeading, Align::Left);
    label(cr, "REVERB", 10, reverbBase, kHeading, Align::Left);
    const double onX = (kChorusToggle.l + kChorusLamp.r) / 2;
    label(cr, "ON", onX, kChorusToggle.t - 3, kCaption, Align::Centre);
    label(cr, "ON", onX, kReverbToggle.t - 3, kCaption, Align::Centre);
    for (const Caption& c : kChorusKnobs) {
        knobScale(cr, c.rect, kSmallKnobR);
        label(cr, c.text, c.rect.cx(), chorusBase, kCaption, Align::Centre);
    }
    for (const Caption& c : kReverbKnobs) {
        knobScale(cr, c.rect, kSmallKnobR);
        label(cr, c.text, c.rect.cx(), reverbBase, kCaption, Align::Centre);
    }
}

void drawEqualizer(cairo_t* cr) {
    const Rect first = eqSlider(0);
    const double top = handleCentre(first, kEqTravel, 1);
    const double bottom = handleCentre(first, kEqTravel, 0);
    const double heading = kEqToggle.t + 14;
    label(cr, "GRAPHIC EQUALIZER", first.l + 4, heading, kHeading, Align::Left);
    label(cr, "ON", kEqToggle.l - 3, heading, kCaption, Align::Right);

    // dB scale: +12 at the top of the travel to -12 at the bottom, every 3 dB.
    const Font scale{6.8, true, false, 0.84, 0.1};
    for (int i = 0; i <= 8; ++i) {
        const double y = top + (bottom - top) * i / 8;
        const int db = 12 - 3 * i;
        char buf[8];
        std::snprintf(buf, sizeof buf, db > 0 ? "+%d" : "%d", db);
        label(cr, buf, first.l - 0.5, y + 2.4, scale, Align::Right, i == 4 ? kSilk : kSilkDim);
        const double alpha = i == 4 ? 0.9 : 0.55;
        for (int band = 0; band <= 12; ++band) {
            const Rect s = band < 12 ? eqSlider(band) : kEqLevelSlider;
            const double x = s.cx();
            const double len = i % 4 == 0 ? 5.5 : 4;
            cairo_move_to(cr, x - 3.5, y);
            cairo_line_to(cr, x - 3.5 - len, y);
            cairo_move_to(cr, x + 3.5, y);
            cairo_line_to(cr, x + 3.5 + len, y);
        }
        setRgb(cr, kSilk, alpha);
        cairo_set_line_width(cr, i == 4 ? 1.0 : 0.8);
        cairo_stroke(cr);
    }
    const double labelBase = first.b + 10;
    for (int band = 0; band < 12; ++band) {
        const Rect s = eqSlider(band);
        slot(cr, s.cx(), top, bottom);
        label(cr, kEqBands[band], s.cx(), labelBase, kSmall, Align::Centre);
    }
    slot(cr, kEqLevelSlider.cx(), top, bottom);
    label(cr, "LEVEL", kEqLevelSlider.cx(), labelBase, kSmall, Align::Centre);
    divider(cr, 504.5, top - 6, bottom + 6, 0.3);
}

void drawMasterSection(cairo_t* cr) {
    label(cr, "BRIGHT", kBright.cx(), kBright.t - 4, kCaption, Align::Centre);
    label(cr, "DEEP", kDeep.cx(), kDeep.t - 4, kCaption, Align::Centre);
    knobScale(cr, kBright, kSmallKnobR);
    knobScale(cr, kDeep, kSmallKnobR);

    // Cabinet selector: printed slot and the five positions beside it.
    label(cr, "CABINET", kCabinet.l - 1, kCabinet.t - 5, kCaption, Align::Left);
    const double x = kCabinet.cx();
    slot(cr, x, kCabinet.t + cabinetCapCentre(4), kCabinet.t + cabinetCapCentre(0));
    for (int j = 0; j < 5; ++j) {
        const double y = kCabinet.t + cabinetCapCentre(4 - j);
        cairo_move_to(cr, kCabinet.r + 0.5, y);
        cairo_line_to(cr, kCabinet.r + 3.5, y);
        setRgb(cr, kSilk, 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        label(cr, kCabinetPositions[j], kCabinet.r + 5, y + 2.8, kSmall, Align::Left);
    }

    // Master volume: +6 dB at the top of the travel, -12 dB at the bottom.
    label(cr, "VOL", kVolumeSlider.cx(), kCabinet.t - 5, kCaption, Align::Centre);
    const double vx = kVolumeSlider.cx();
    const double top = handleCentre(kVolumeSlider, kVolumeTravel, 1);
    const double bottom = handleCentre(kVolumeSlider, kVolumeTravel, 0);
    for (int i = 0; i <= 6; ++i) {
        const double y = top + (bottom - top) * i / 6;
        cairo_move_to(cr, vx + 5, y);
        cairo_line_to(cr, vx + (i % 2 == 0 ? 9.5 : 7.5), y);
        cairo_move_to(cr, vx - 5, y);
        cairo_line_to(cr, vx - (i % 2 == 0 ? 9.5 : 7.5), y);
    }
    setRgb(cr, kSilk, 0.7);
    cairo_set_line_width(cr, 0.9);
    cairo_stroke(cr);
    slot(cr, vx, top, bottom);
    const double zero = top + (bottom - top) * 6.0 / 18.0;  // 0 dB of the -12..+6 range
    label(cr, "+6", 699, top + 2.6, kSmall, Align::Right);
    label(cr, "0", 699, zero + 2.6, kSmall, Align::Right);
    label(cr, "-12", 699, bottom + 2.6, kSmall, Align::Right);

    // Tuner display.
    const Rect& box = kTunerBox;
    // Right-aligned so that it clears the cabinet's OFF just above.
    label(cr, "TUNER", box.r - 1, box.t - 3.5, kCaption, Align::Right);
    roundedRect(cr, box.l - 1.5, box.t - 1.5, box.w() + 3, box.h() + 3, 3.5);
    fillWith(cr, chromeGradient(box.l, box.t, box.r, box.b));
    roundedRect(cr, box.l, box.t, box.w(), box.h(), 2.5);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_move_to(cr, box.l + 2, box.t + 1);
    cairo_line_to(cr, box.r - 2, box.t + 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

cairo_surface_t* background(int w, int h) {
    cairo_surface_t* s = faceTexture(w, h, 20270101, 0.125);
    cairo_t* cr = cairo_create(s);

    // Light falls from above: a soft vignette darkens the edges.
    cairo_pattern_t* vignette =
        cairo_pattern_create_radial(w / 2.0, h * 0.35, h * 0.2, w / 2.0, h * 0.35, w * 0.62);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 1, 1, 1, 0.035);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);
    // Chamfered edge of the panel.
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    drawTopSection(cr);
    drawNameBand(cr, w);
    drawEffects(cr);
    drawEqualizer(cr);
    drawMasterSection(cr);
    divider(cr, 240.5, 180, 318, 0.3);
    divider(cr, 538.5, 200, 318, 0.3);
    divider(cr, 590.5, 200, 318, 0.3);
    screw(cr, 8, 8);
    screw(cr, w - 8, 8);
    screw(cr, 8, h - 8);
    screw(cr, w - 8, h - 8);

    cairo_destroy(cr);
    return s;
}

// ---------------------------------------------------------------------------
// The MORE panel.

void panelButton(cairo_t* cr, const Rect& r, const char* caption) {
    roundedRect(cr, r.l + 1, r.t + 2, r.w() - 1, r.h() - 1, 5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_fill(cr);
    roundedRect(cr, r.l + 0.5, r.t + 0.5, r.w() - 1.5, r.h() - 2, 5);
    cairo_path_t* path = cairo_copy_path(cr);
    fillWith(cr, chromeGradient(r.l, r.t, r.l + r.w() * 0.3, r.b));
    cairo_append_path(cr, path);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_path_destroy(path);
    roundedRect(cr, r.l + 3.5, r.t + 3.5, r.w() - 7.5, r.h() - 8, 3.5);
    cairo_set_source_rgba(cr, 0.12, 0.12, 0.13, 0.92);
    cairo_fill(cr);
    const Font f{11, true, false, 0.9, 1.2};
    setRgb(cr, kSilk);
    text(cr, caption, r.cx() - 0.5, r.cy() + 3.4, f, Align::Centre);
}

cairo_surface_t* morePanel() {
    cairo_surface_t* s = faceTexture(kPanelW, kPanelH, 153, 0.075);
    cairo_t* cr = cairo_create(s);
    // Raised plate: light top-left edge, dark bottom-right edge, cream border.
    cairo_rectangle(cr, 0.5, 0.5, kPanelW - 1, kPanelH - 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_move_to(cr, kPanelW - 0.5, 0);
    cairo_line_to(cr, kPanelW - 0.5, kPanelH - 0.5);
    cairo_line_to(cr, 0, kPanelH - 0.5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
    cairo_stroke(cr);
    // A darker plate with a bright double border, so it stands clear of the panel under it.
    cairo_rectangle(cr, 1.5, 1.5, kPanelW - 3, kPanelH - 3);
    cairo_set_source_rgba(cr, 0.6, 0.6, 0.62, 0.5);
    cairo_stroke(cr);
    roundedRect(cr, 4.5, 4.5, kPanelW - 9, kPanelH - 9, 5);
    setRgb(cr, kSilk, 0.85);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);

    label(cr, "PRESETS", 16, 24, Font{12, true, false, 0.9, 2.0}, Align::Left);

    // CLOSE box under the Close button.
    const Rect& c = kCloseButton;
    roundedRect(cr, c.l + 0.5, c.t + 0.5, c.w() - 1, c.h() - 1, 3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_fill_preserve(cr);
    setRgb(cr, kSilk, 0.9);
    cairo_stroke(cr);
    label(cr, "CLOSE", c.cx() - 6, c.cy() + 4, Font{11, true, false, 0.9, 1.4}, Align::Centre);
    const double xx = c.r - 15, xy = c.cy();
    cairo_move_to(cr, xx - 3.5, xy - 3.5);
    cairo_line_to(cr, xx + 3.5, xy + 3.5);
    cairo_move_to(cr, xx + 3.5, xy - 3.5);
    cairo_line_to(cr, xx - 3.5, xy + 3.5);
    setRgb(cr, kSilk);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);

    // Name band that ends in "v", the version label following it.
    const double bandTop = 64, bandBottom = 97;
    cairo_surface_t* metal = brushedTexture(kPanelW - 20, int(bandBottom - bandTop), 99, 0.72);
    cairo_set_source_surface(cr, metal, 10, bandTop);
    cairo_rectangle(cr, 10, bandTop, kPanelW - 20, bandBottom - bandTop);
    cairo_fill(cr);
    cairo_surface_destroy(metal);
    cairo_rectangle(cr, 10.5, bandTop + 0.5, kPanelW - 21, bandBottom - bandTop - 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double base = kVersionLabel.cy() + 6;
    const Font maker{19, true, true, 0.92, 0.6};
    setRgb(cr, kInk);
    text(cr, "Korvane", 22, base, maker, Align::Left);
    const double x1 = 22 + textWidth(cr, "Korvane", maker) + 8;
    cairo_set_source_rgb(cr, 0.62, 0.04, 0.03);
    text(cr, "FLM Pro", x1, base, maker, Align::Left);
    const Font tag{8, true, false, 0.9, 2.2};
    cairo_set_source_rgb(cr, 0.18, 0.18, 0.19);
    text(cr, "BASS AMPLIFIER", 290, base - 3, tag, Align::Left);
    cairo_set_source_rgb(cr, 143 / 255.0, 0, 0);
    text(cr, "v", kVersionLabel.l + 2, base, Font{18, false, false, 1.0, 0}, Align::Right);

    panelButton(cr, kImportButton, "IMPORT PRESET");
    panelButton(cr, kExportButton, "EXPORT PRESET");

    // What the panel offers.
    const Font body{9.5, false, false, 0.95, 0.1};
    const char* const lines[] = {
        "Save the sound you have dialled in", "as a preset file, or load one back:",
        "IMPORT PRESET sets every control",   "from a file, EXPORT PRESET writes",
        "the current settings to a file.",
    };
    double y = 113;
    for (const char* line : lines) {
        label(cr, line, 18, y, body, Align::Left, kSilkDim);
        y += 12.5;
    }
    label(cr, "Preset files are XML documents (.xml).", kImportButton.l + 2, 152, body, Align::Left,
          kSilkDim);
    label(cr, "CLOSE returns to the amplifier.", kImportButton.l + 2, 166, body, Align::Left,
          kSilkDim);
    label(cr, "Store and recall complete amplifier settings.", 18, 45, body, Align::Left, kSilkDim);

    cairo_destroy(cr);
    return s;
}

// ---------------------------------------------------------------------------
// Output.

struct Art {
    std::vector<Picture> pictures;
    ~Art() {
        for (Picture& p : pictures) cairo_surface_destroy(p.surface);
    }
    const Picture& get(int number) const {
        for (const Picture& p : pictures)
            if (p.number == number)
                return p;
        std::fprintf(stderr, "draw_window_art: no picture %d\n", number);
        std::abort();
    }
};

void drawAll(Art& art) {
    auto add = [&](int number, const char* name, int w, int h, int frames, cairo_surface_t* s) {
        art.pictures.push_back({number, name, w, h, frames, s});
    };
    add(128, "background", 701, 336, 1, background(701, 336));
    add(129, "toggle", 20, 40, 2, toggleStrip());
    add(130, "knob_small", 40, 3040, 76, knobStrip(40, kSmallKnobR));
    add(131, "knob_big", 50, 3800, 76, knobStrip(50, kBigKnobR));
    add(132, "tuner_flat", 6, 18, 2, tunerLedStrip(true));
    add(133, "tuner_sharp", 6, 18, 2, tunerLedStrip(false));
    add(134, "channel_selector", 35, 237, 3, channelSelectorStrip());
    add(135, "fader_cap", 20, 21, 1, faderCap());
    add(136, "lamp_red", 20, 40, 2, lampStrip(kRed));
    add(137, "lamp_blue", 20, 40, 2, lampStrip(kBlue));
    add(138, "cabinet_selector", 22, 415, 5, cabinetStrip());
    add(139, "channel_meter", 12, 144, 4, meterStrip());
    add(140, "level_lamp", 20, 80, 4, levelLampStrip());
    add(153, "more_panel", kPanelW, kPanelH, 1, morePanel());
    for (const Picture& p : art.pictures) {
        if (cairo_image_surface_get_width(p.surface) != p.width ||
            cairo_image_surface_get_height(p.surface) != p.height) {
            std::fprintf(stderr, "draw_window_art: picture %d has the wrong size\n", p.number);
            std::exit(1);
        }
    }
}

bool writePng(cairo_surface_t* s, const std::string& path) {
    const cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "draw_window_art: cannot write %s: %s\n", path.c_str(),
                     cairo_status_to_string(st));
        return false;
    }
    return true;
}

// Copies sub-image `frame` of a strip to (x, y).
void blit(cairo_t* cr, const Picture& p, int frame, double x, double y) {
    const int fh = p.frameHeight();
    cairo_save(cr);
    cairo_rectangle(cr, x, y, p.width, fh);
    cairo_clip(cr);
    cairo_set_source_surface(cr, p.surface, x, y - double(frame) * fh);
    cairo_paint(cr);
    cairo_restore(cr);
}

int frameFor(const Picture& p, double v) {
    return int(std::lround(v * (p.frames - 1)));
}

void blitValue(cairo_t* cr, const Picture& p, const Rect& r, double v) {
    blit(cr, p, frameFor(p, v), r.l, r.t);
}

void blitSlider(cairo_t* cr, const Picture& cap, const Rect& r, double travel, double v) {
    blit(cr, cap, 0, r.l, r.t + (1 - v) * travel);
}

// The window as the editor builds it, with every control at some value.
cairo_surface_t* preview(const Art& art, bool withMore, double everyValue) {
    // A value of 0 to 1 sets every control alike (to check the travel's ends);
    // otherwise each control shows a value of its own.
    auto at = [&](double own) { return everyValue >= 0 ? everyValue : own; };
    const Picture& bg = art.get(128);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bg.width, bg.height);
    cairo_t* cr = cairo_create(out);
    blit(cr, bg, 0, 0, 0);
    const Picture &toggle = art.get(129), &small = art.get(130), &big = art.get(131);
    const Picture &red = art.get(136), &blue = art.get(137), &meter = art.get(139);
    const Picture& cap = art.get(135);

    blitValue(cr, small, kCrossover, at(0.5));
    blitValue(cr, toggle, kModeSwitch, at(1));
    blitValue(cr, toggle, kInvertSwitch, at(0));
    blitValue(cr, art.get(134), kChannelSelector, at(0.5));
    int n = 0;
    for (double dy : {0.0, kRowB}) {
        const bool on = dy == 0;
        blitValue(cr, toggle, kCompToggle.down(dy), at(on));
        blitValue(cr, red, kCompLamp.down(dy), at(on));
        blitValue(cr, toggle, kBoostToggle.down(dy), at(!on));
        blitValue(cr, red, kBoostLamp.down(dy), at(!on));
        for (const ChannelKnob& k : kChannelKnobs) {
            blitValue(cr, k.big ? big : small, k.rect.down(dy), at(std::fmod(0.13 * ++n, 1.0)));
        }
        blitValue(cr, meter, kCompMeter.down(dy), at(on ? 1.0 / 3 : 2.0 / 3));
        blitValue(cr, meter, kOutMeter.down(dy), at(on ? 1.0 : 0.0));
    }
    blitSlider(cr, cap, kMixSlider, kMixTravel, at(0.5));
    blitValue(cr, toggle, kChorusToggle, at(1));
    blitValue(cr, blue, kChorusLamp, at(1));
    blitValue(cr, toggle, kReverbToggle, at(0));
    blitValue(cr, blue, kReverbLamp, at(0));
    for (int i = 0; i < 3; ++i) {
        blitValue(cr, small, kChorusKnobs[i].rect, at(i / 2.0));
        blitValue(cr, small, kReverbKnobs[i].rect, at(0.25 + i * 0.3));
    }
    for (int band = 0; band < 12; ++band) {
        blitSlider(cr, cap, eqSlider(band), kEqTravel, at(0.5 + 0.4 * std::sin(band * 0.7)));
    }
    blitSlider(cr, cap, kEqLevelSlider, kEqTravel, at(0.5));
    blitValue(cr, toggle, kEqToggle, at(1));
    blitValue(cr, blue, kEqLamp, at(1));
    blitValue(cr, art.get(140), kInLamp, at(1.0 / 3));
    blitValue(cr, art.get(140), kOutLamp, at(1.0));
    blitValue(cr, small, kBright, at(0.3));
    blitValue(cr, small, kDeep, at(0.7));
    blitValue(cr, art.get(138), kCabinet, at(0.75));
    blitSlider(cr, cap, kVolumeSlider, kVolumeTravel, at(0.661017));
    blitValue(cr, art.get(132), kFlatLed, at(1));
    blitValue(cr, art.get(133), kSharpLed, at(0));

    // The tuner note label as the toolkit draws it: red, 12 px, centred.
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "A#", &e);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_move_to(cr, kTunerLabel.cx() - e.x_advance / 2, kTunerLabel.cy() + 4.3);
    cairo_show_text(cr, "A#");

    if (withMore) {
        blit(cr, art.get(153), 0, kPanelOrigin.l, kPanelOrigin.t);
        cairo_set_font_size(cr, 18);
        cairo_text_extents(cr, "1.2", &e);
        cairo_set_source_rgb(cr, 143 / 255.0, 0, 0);
        cairo_move_to(cr, kPanelOrigin.l + kVersionLabel.cx() - e.x_advance / 2,
                      kPanelOrigin.t + kVersionLabel.cy() + 6.5);
        cairo_show_text(cr, "1.2");
    }
    cairo_destroy(cr);
    return out;
}

int usage() {
    std::fprintf(stderr,
                 "usage: draw_window_art OUTDIR\n"
                 "       draw_window_art --preview OUT.png [--more] [--value V]\n");
    return 2;
}

int run(int argc, char** argv) {
    if (argc < 2)
        return usage();
    Art art;
    if (std::strcmp(argv[1], "--preview") == 0) {
        if (argc < 3 || argv[2][0] == '-')
            return usage();
        bool more = false;
        double everyValue = -1;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--more") == 0) {
                more = true;
            } else if (std::strcmp(argv[i], "--value") == 0 && i + 1 < argc) {
                char* end = nullptr;
                everyValue = std::strtod(argv[++i], &end);
                if (end == argv[i] || *end != '\0' || !(everyValue >= 0 && everyValue <= 1)) {
                    std::fprintf(stderr, "draw_window_art: --value takes a number from 0 to 1\n");
                    return 2;
                }
            } else {
                return usage();
            }
        }
        drawAll(art);
        cairo_surface_t* out = preview(art, more, everyValue);
        const bool ok = writePng(out, argv[2]);
        cairo_surface_destroy(out);
        return ok ? 0 : 1;
    }
    if (argc != 2 || argv[1][0] == '-')
        return usage();
    const std::string dir = argv[1];
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "draw_window_art: %s is not a folder\n", dir.c_str());
        return 1;
    }
    drawAll(art);
    for (const Picture& p : art.pictures) {
        char name[96];
        std::snprintf(name, sizeof name, "/%03d_%s.png", p.number, p.name);
        if (!writePng(p.surface, dir + name))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int rc = run(argc, argv);
    // Drop cairo's and fontconfig's caches so leak checkers see a clean exit.
    cairo_debug_reset_static_data();
    FcFini();
    return rc;
}
