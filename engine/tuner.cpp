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
    : sampleRate_(0.0),
      samplePeriod_(0.0),
      envelopeDecay_(0.0),
      positivePeak_(0.0),
      negativePeak_(0.0),
      windowTotal_(0.0),
      positiveReady_(true),
      positiveArmed_(false),
      negativeReady_(false),
      negativeArmed_(true),
      positiveCount_(0),
      negativeCount_(0),
      queueHead_(0),
      queueCount_(0),
      votes_{},
      periodSums_{},
      noteFrequency_{} {
    setSampleRate(44100.0);
    buildNoteTable(440.0);
}

void Tuner::setSampleRate(double rate) {
    if (!(rate > 0.0) || rate == sampleRate_) {
        return;
    }
    sampleRate_ = rate;
    samplePeriod_ = 1.0 / rate;
    // Both envelopes halve in 30 ms.
    envelopeDecay_ = std::pow(0.5, samplePeriod_ / 0.03);
}

void Tuner::buildNoteTable(double referenceFrequency) {
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    noteFrequency_[kReferenceNote] = referenceFrequency;
    for (int k = kReferenceNote - 1; k >= 0; --k) {
        noteFrequency_[k] = noteFrequency_[k + 1] / semitone;
    }
    for (int k = kReferenceNote + 1; k < kNoteCount; ++k) {
        noteFrequency_[k] = noteFrequency_[k - 1] * semitone;
    }
}

const char* Tuner::noteName(int k) {
    return kNoteNames[((k % 12) + 12) % 12];
}

void Tuner::process(const double* samples, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const double s = samples[i];
        ++positiveCount_;
        ++negativeCount_;

        positivePeak_ = denormalGuard(envelopeDecay_ * positivePeak_);
        if (s >= positivePeak_) {
            positivePeak_ = s;
            if (positiveReady_) {
                positiveReady_ = false;
                positiveArmed_ = true;
            }
        }
        negativePeak_ = denormalGuard(envelopeDecay_ * negativePeak_);
        if (s <= negativePeak_) {
            negativePeak_ = s;
            if (negativeReady_) {
                negativeReady_ = false;
                negativeArmed_ = true;
            }
        }

        // A period ends at the first sample reaching zero after a peak; the
        // count includes that sample.
        if (positiveArmed_ && s <= 0.0) {
            positiveArmed_ = false;
            addPeriod(positiveCount_);
            positiveCount_ = 0;
            positiveReady_ = true;
        }
        if (negativeArmed_ && s >= 0.0) {
            negativeArmed_ = false;
            addPeriod(negativeCount_);
            negativeCount_ = 0;
            negativeReady_ = true;
        }
    }
}

namespace {

// Only the audio thread writes the counts, so a plain read-modify-write of the
// atomic is enough; it keeps the arithmetic of a plain += to the bit.
template <typename T>
void addTo(std::atomic<T>& count, T delta) {
    count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

}  // namespace

void Tuner::addPeriod(int32_t sampleCount) {
    const double period = sampleCount * samplePeriod_;

    // Nearest in hertz; a tie keeps the lower note.
    int best = 0;
    double bestError = std::fabs(1.0 - period * noteFrequency_[0]);
    for (int k = 1; k < kNoteCount; ++k) {
        const double error = std::fabs(1.0 - period * noteFrequency_[k]);
        if (error < bestError) {
            bestError = error;
            best = k;
        }
    }

    pushPeriod({best, period});
    windowTotal_ += period;
    addTo(votes_[best], 1);
    addTo(periodSums_[best], period);

    while (windowTotal_ > kWindowSeconds && queueCount_ > 0) {
        const PeriodEntry old = popPeriod();
        windowTotal_ -= old.period;
        addTo(votes_[old.noteIndex], -1);
        addTo(periodSums_[old.noteIndex], -old.period);
        if (votes_[old.noteIndex].load(std::memory_order_relaxed) <= 0) {
            // Drops the rounding residue of the sums with the last vote.
            votes_[old.noteIndex].store(0, std::memory_order_relaxed);
            periodSums_[old.noteIndex].store(0.0, std::memory_order_relaxed);
        }
    }
}

void Tuner::getDisplay(int32_t* noteIndex, double* deviation, char* name) const {
    // Each count is read once: the audio thread may be updating them.
    int winner = 0;
    int32_t winnerVotes = votes_[0].load(std::memory_order_relaxed);
    int32_t total = 0;
    for (int k = 0; k < kNoteCount; ++k) {
        const int32_t v = votes_[k].load(std::memory_order_relaxed);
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
            centsPerDecade *
            std::log10(noteFrequency_[winner] *
                       periodSums_[winner].load(std::memory_order_relaxed) / winnerVotes);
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
    if (queueCount_ == queueStorage_.size()) {
        // Grow, laying the ring out from index 0 again. This runs on the audio
        // thread: without storage the oldest period makes room instead.
        try {
            std::vector<PeriodEntry> grown(queueStorage_.empty() ? 64 : 2 * queueStorage_.size());
            for (std::size_t i = 0; i < queueCount_; ++i) {
                grown[i] = queueStorage_[(queueHead_ + i) % queueStorage_.size()];
            }
            queueStorage_.swap(grown);
            queueHead_ = 0;
        } catch (const std::bad_alloc&) {
            if (queueStorage_.empty()) {
                return;
            }
            popPeriod();
        }
    }
    queueStorage_[(queueHead_ + queueCount_) % queueStorage_.size()] = entry;
    ++queueCount_;
}

Tuner::PeriodEntry Tuner::popPeriod() {
    const PeriodEntry entry = queueStorage_[queueHead_];
    queueHead_ = (queueHead_ + 1) % queueStorage_.size();
    --queueCount_;
    return entry;
}

}  // namespace flm
