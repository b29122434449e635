// Writes a synthetic bass riff: plucked-string tones from decaying harmonics,
// two bars of eighth notes at 120 bpm, repeated to the requested length. The
// same arguments always give the same file, so the demo needs no recording.
//
//   make_bass_riff OUT [--seconds S] [--rate HZ] [--channels 1|2]
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEighth = 0.25;  // seconds at 120 bpm
constexpr double kGate = 0.9;     // part of the eighth a note sounds
constexpr int kHarmonics = 12;

// MIDI note numbers; 0 is a rest.
const int kRiff[] = {28, 28, 40, 28, 31, 33, 28, 35, 28, 28, 40, 38, 33, 31, 28, 0};

double noteFrequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// One plucked note of length samples at time t since its start.
double pluck(double f, double t, double length) {
    double v = 0.0;
    for (int h = 1; h <= kHarmonics; ++h) {
        if (h * f > 8000.0) {
            break;
        }
        const double decay = std::exp(-t * (1.2 + 0.7 * h));
        v += decay * std::sin(2.0 * kPi * h * f * t + 0.3 * h) / h;
    }
    // Short linear attack and release keep the note edges click-free.
    const double attack = std::min(1.0, t / 0.003);
    const double release = std::min(1.0, (length - t) / 0.01);
    return v * attack * std::max(0.0, release);
}

bool parseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= low && v <= high)) {
        return false;
    }
    out = v;
    return true;
}

int usage() {
    std::fputs("usage: make_bass_riff OUT [--seconds S] [--rate HZ] [--channels 1|2]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // An option where the output file belongs (--help among them) is a
    // mistake, not a file name to write.
    if (argc < 2 || argv[1][0] == '-') {
        return usage();
    }
    const char* out = argv[1];
    double seconds = 8.0;
    double rate = 44100.0;
    double channels = 1.0;
    for (int k = 2; k < argc; k += 2) {
        if (k + 1 >= argc) {
            return usage();
        }
        const bool ok = (std::strcmp(argv[k], "--seconds") == 0 &&
                         parseNumber(argv[k + 1], 0.01, 3600.0, seconds)) ||
                        (std::strcmp(argv[k], "--rate") == 0 &&
                         parseNumber(argv[k + 1], 8000.0, 384000.0, rate)) ||
                        (std::strcmp(argv[k], "--channels") == 0 &&
                         parseNumber(argv[k + 1], 1.0, 2.0, channels));
        if (!ok) {
            return usage();
        }
    }

    const int fs = static_cast<int>(rate);
    const int nch = static_cast<int>(channels);
    const auto frames = static_cast<std::size_t>(seconds * fs);
    std::vector<double> mono(frames, 0.0);
    const auto noteLength = static_cast<std::size_t>(kEighth * fs);
    const auto sounding = static_cast<std::size_t>(kGate * kEighth * fs);
    const std::size_t riffLength = sizeof kRiff / sizeof kRiff[0];
    for (std::size_t start = 0, note = 0; start < frames; start += noteLength, ++note) {
        const int midi = kRiff[note % riffLength];
        if (midi == 0) {
            continue;
        }
        const double f = noteFrequency(midi);
        const double length = static_cast<double>(sounding) / fs;
        for (std::size_t i = 0; i < sounding && start + i < frames; ++i) {
            mono[start + i] = pluck(f, static_cast<double>(i) / fs, length);
        }
    }
    double peak = 0.0;
    for (double v : mono) {
        peak = std::max(peak, std::fabs(v));
    }
    const double scale = peak > 0.0 ? 0.5 / peak : 0.0;  // -6 dBFS peak

    std::vector<float> interleaved(frames * static_cast<std::size_t>(nch));
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < nch; ++c) {
            interleaved[i * static_cast<std::size_t>(nch) + static_cast<std::size_t>(c)] =
                static_cast<float>(scale * mono[i]);
        }
    }

    SF_INFO info{};
    info.samplerate = fs;
    info.channels = nch;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(out, SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "make_bass_riff: cannot write '%s': %s\n", out, sf_strerror(nullptr));
        return 1;
    }
    const auto written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    const int closed = sf_close(file);
    if (written != static_cast<sf_count_t>(frames) || closed != 0) {
        std::fprintf(stderr, "make_bass_riff: write to '%s' failed\n", out);
        std::remove(out);
        return 1;
    }
    return 0;
}
