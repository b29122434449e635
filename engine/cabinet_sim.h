// The cabinet stage: no cabinet, a direct-injection low-pass voicing, or one of
// three speaker cabinets convolved at the rate set nearest the sample rate.
#pragma once

#include "engine/biquad.h"
#include "engine/partitioned_convolver.h"
#include "engine/pending_request.h"

namespace flm {

class CabinetSim {
  public:
    // Starts at 44100 Hz with the direct-injection voicing selected.
    CabinetSim();
    ~CabinetSim();

    // 0 off, 1 direct injection, 2 to 4 the 1x15, 4x10 and 8x10 cabinets; false
    // (and nothing changes) for anything else. May be called from another
    // thread than process: the change takes effect at the start of the next block.
    bool selectCabinet(int selection);
    // Picks the rate set and reloads the cabinet at the next block start;
    // ignores rates that are not positive and the rate already asked for.
    void setSampleRate(double rate);
    // One block: filters in in place for selections above 0, then writes the
    // cabinet (or the filtered or plain input) to both outputs.
    void process(double* in, double* outLeft, double* outRight, int count);
    // process() after the filters of ahead (lanes on in, in chain order),
    // which share one pass with the cabinet's own low-passes.
    void process(double* in, double* outLeft, double* outRight, int count, const BiquadLane* ahead,
                 int aheadCount);
    // Makes room for blocks of n samples, so that processing them allocates
    // nothing; false (storage kept) when it cannot.
    bool reserve(int n);
    // Clears the filter and convolution history, keeping the selection.
    void clearState();

    // What the last block ran with, and what the next one will take over.
    int selection() const { return selection_; }
    int requestedSelection() const { return requestedSelection_.value(); }
    double sampleRate() const { return sampleRate_; }
    double requestedSampleRate() const { return requestedRate_.value(); }

  private:
    // Takes over what the setters asked for; runs only at a block start.
    void applyRequests();
    void loadSelection();

    double sampleRate_ = 0.0;
    int selection_ = 1;
    int rateSetOffset_ = 0;
    Biquad lowPass1_;
    Biquad lowPass2_;
    PartitionedConvolver convolver_;

    // Taken up at block starts; a request that returns to the current value
    // still reloads.
    PendingValue<int> requestedSelection_{1};
    PendingValue<double> requestedRate_{0.0};
};

}  // namespace flm
