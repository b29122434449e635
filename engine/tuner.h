// Chromatic tuner: measures cycle lengths from zero crossings that follow the
// signal's peaks, votes each period to the nearest of 73 notes (A = 440 Hz at
// index 46) and reports the note that holds the last 1.35 s of periods.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace flm {

class Tuner {
  public:
    static constexpr int kNoteCount = 73;
    static constexpr int kReferenceNote = 46;
    // Longest stretch of periods, in seconds, that takes part in the vote.
    static constexpr double kWindowSeconds = 1.35;

    struct PeriodEntry {
        int32_t noteIndex;
        double period;  // seconds
    };

    // Set up for 44100 Hz with an empty window.
    Tuner();
    ~Tuner() = default;

    // Ignores rates that are not positive (NaN included) or already set; the
    // queued periods stay in seconds.
    void setSampleRate(double rate);
    // Feeds one block of the mono input.
    void process(const double* samples, int32_t count);
    // Winning note, needle (0.5 in tune, 0 without a note) and its name, "--"
    // without a note; name needs room for 8 characters.
    void getDisplay(int32_t* noteIndex, double* deviation, char* name) const;
    // Classifies one period of sampleCount samples and slides the window.
    void addPeriod(int32_t sampleCount);
    // Fills the note table outward from the reference note in semitone steps.
    void buildNoteTable(double referenceFrequency);

    // Name text of note k (k mod 12); the display shows "--" for 0 and 72.
    static const char* noteName(int k);

    double getSampleRate() const { return sampleRate_; }
    double getNoteFrequency(int k) const { return noteFrequency_[k]; }
    int32_t getVotes(int k) const { return votes_[k].load(std::memory_order_relaxed); }
    double getPeriodSum(int k) const { return periodSums_[k].load(std::memory_order_relaxed); }
    double getWindowTotal() const { return windowTotal_; }
    std::size_t queuedPeriods() const { return queueCount_; }
    // Entries the queue can hold without allocating.
    std::size_t queueCapacity() const { return queueStorage_.size(); }

  private:
    void pushPeriod(const PeriodEntry& entry);
    PeriodEntry popPeriod();

    double sampleRate_;
    double samplePeriod_;
    double envelopeDecay_;
    double positivePeak_;
    double negativePeak_;
    double windowTotal_;
    bool positiveReady_;
    bool positiveArmed_;
    bool negativeReady_;
    bool negativeArmed_;
    int32_t positiveCount_;
    int32_t negativeCount_;
    // First-in first-out ring over storage that only ever grows.
    std::vector<PeriodEntry> queueStorage_;
    std::size_t queueHead_;
    std::size_t queueCount_;
    // Written by the audio thread only, read by the window's display: relaxed
    // atomics, so a reading is always some recent count, never a torn one.
    std::atomic<int32_t> votes_[kNoteCount];
    std::atomic<double> periodSums_[kNoteCount];
    double noteFrequency_[kNoteCount];
};

}  // namespace flm
