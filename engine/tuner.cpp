#include "engine/tuner.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/denormal.h"
#include "engine/value_maps.h"

namespace flm {

namespace {

const char* const kNoteNames[12] = {"B", "C",       "C# / Db", "D",       "D# / Eb", "E",
                                    "F", "F# / Gb", "G",       "G# / Ab", "A",       "A# / Bb"};

}  // namespace

Tuner::Tuner()
    : sampleRate(0.0),
      samplePeriod(0.0),
      envelopeDecay(0.0),
      positivePeak(0.0),
      negativePeak(0.0),
      windowTotal(0.0),
      positiveReady(true),
      positiveArmed(false),
      negativeReady(false),
      negativeArmed(true),
      positiveCount(0),
      negativeCount(0),
      queueHead(0),
      queueCount(0),
      votes{},
      periodSums{},
      noteFrequency{} {
    setSampleRate(44100.0);
    buildNoteTable(440.0);
}

void Tuner::setSampleRate(double rate) {
    if (!(rate > 0.0) || rate == sampleRate) {
        return;
    }
    sampleRate = rate;
    samplePeriod = 1.0 / rate;
    // Both envelopes halve in 30 ms.
    envelopeDecay = std::pow(0.5, samplePeriod / 0.03);
}

void Tuner::buildNoteTable(double referenceFrequency) {
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    noteFrequency[kReferenceNote] = referenceFrequency;
    for (int k = kReferenceNote - 1; k >= 0; --k) {
        noteFrequency[k] = noteFrequency[k + 1] / semitone;
    }
    for (int k = kReferenceNote + 1; k < kNoteCount; ++k) {
        noteFrequency[k] = noteFrequency[k - 1] * semitone;
    }
}

const char* Tuner::noteName(int k) {
    return kNoteNames[((k % 12) + 12) % 12];
}

void Tuner::process(const double* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const double s = samples[i];
        ++positiveCount;
        ++negativeCount;

        positivePeak = denormalGuard(envelopeDecay * positivePeak);
        if (s >= positivePeak) {
            positivePeak = s;
            if (positiveReady) {
                positiveReady = false;
                positiveArmed = true;
            }
        }
        negativePeak = denormalGuard(envelopeDecay * negativePeak);
        if (s <= negativePeak) {
            negativePeak = s;
            if (negativeReady) {
                negativeReady = false;
                negativeArmed = true;
            }
        }

        // A period ends at the first sample reaching zero after a peak; the
        // count includes that sample.
        if (positiveArmed && s <= 0.0) {
            positiveArmed = false;
            addPeriod(positiveCount);
            positiveCount = 0;
            positiveReady = true;
        }
        if (negativeArmed && s >= 0.0) {
            negativeArmed = false;
            addPeriod(negativeCount);
            negativeCount = 0;
            negativeReady = true;
        }
    }
}

void Tuner::addPeriod(int32_t sampleCount) {
    const double period = sampleCount * samplePeriod;

    // Nearest in hertz; a tie keeps the lower note.
    int best = 0;
    double bestError = std::fabs(1.0 - period * noteFrequency[0]);
    for (int k = 1; k < kNoteCount; ++k) {
        const double error = std::fabs(1.0 - period * noteFrequency[k]);
        if (error < bestError) {
            bestError = error;
            best = k;
        }
    }

    pushPeriod({best, period});
    windowTotal += period;
    votes[best] += 1;
    periodSums[best] += period;

    while (windowTotal > kWindowSeconds && queueCount > 0) {
        const PeriodEntry old = popPeriod();
        windowTotal -= old.period;
        votes[old.noteIndex] -= 1;
        periodSums[old.noteIndex] -= old.period;
        if (votes[old.noteIndex] <= 0) {
            // Drops the rounding residue of the sums with the last vote.
            votes[old.noteIndex] = 0;
            periodSums[old.noteIndex] = 0.0;
        }
    }
}

void Tuner::getDisplay(int32_t* noteIndex, double* deviation, char* name) const {
    // Each count is read once: the audio thread may be updating them.
    int winner = 0;
    int32_t winnerVotes = votes[0];
    int32_t total = 0;
    for (int k = 0; k < kNoteCount; ++k) {
        const int32_t v = votes[k];
        if (v >= winnerVotes) {
            winner = k;
            winnerVotes = v;
        }
        total += v;
    }
    // The winner needs at least 12/73 of the votes; no votes leave note 72.
    if (total > 0 &&
        static_cast<double>(winnerVotes) / (static_cast<double>(total) / kNoteCount) < 12.0) {
        winner = 0;
    }

    double needle = 0.0;
    const bool shown = winner != 0 && winner != kNoteCount - 1;
    if (shown) {
        const double centsPerDecade = -1200.0 / std::log10(2.0);
        const double cents =
            centsPerDecade * std::log10(noteFrequency[winner] * periodSums[winner] / winnerVotes);
        needle = unmapLinear(cents, -25.0, 25.0);
        if (needle > 0.99) {
            needle = 0.99;
        } else if (needle < 0.08) {
            needle = 0.08;
        }
    }

    *noteIndex = winner;
    *deviation = needle;
    std::snprintf(name, 8, "%s", shown ? noteName(winner) : "--");
}

void Tuner::pushPeriod(const PeriodEntry& entry) {
    if (queueCount == queueStorage.size()) {
        // Grow, laying the ring out from index 0 again. This runs on the audio
        // thread: without storage the oldest period makes room instead.
        try {
            std::vector<PeriodEntry> grown(queueStorage.empty() ? 64 : 2 * queueStorage.size());
            for (std::size_t i = 0; i < queueCount; ++i) {
                grown[i] = queueStorage[(queueHead + i) % queueStorage.size()];
            }
            queueStorage.swap(grown);
            queueHead = 0;
        } catch (const std::bad_alloc&) {
            if (queueStorage.empty()) {
                return;
            }
            popPeriod();
        }
    }
    queueStorage[(queueHead + queueCount) % queueStorage.size()] = entry;
    ++queueCount;
}

Tuner::PeriodEntry Tuner::popPeriod() {
    const PeriodEntry entry = queueStorage[queueHead];
    queueHead = (queueHead + 1) % queueStorage.size();
    --queueCount;
    return entry;
}

}  // namespace flm
