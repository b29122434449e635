// Two coefficient sets with a click-free change from one to the other.
//
// A module keeps its sets in a CoefficientCrossfade, supplies the set type,
// a design function and its timing, and runs its per-sample work through it.
// A setter only calls markDirty(); at the start of the next block (and only
// once a running fade has ended) begin() swaps the roles of the sets, designs
// the idle one and starts the fade. The fade position starts above 1, so the
// old set stays heard alone for a moment while the freshly designed one warms
// up unheard, then the weight moves linearly to the new set.
#pragma once

namespace flm {

template <typename Set>
class CoefficientCrossfade {
  public:
    // startPosition: fade position at the start of a change (above 1 holds
    // the old set alone); fadeSeconds: time for the weight to fall by 1.
    CoefficientCrossfade(double startPosition, double fadeSeconds)
        : startPosition_(startPosition), fadeSeconds_(fadeSeconds) {}

    // Sets the per-sample step to 1/(fadeSeconds fs); the caller checks fs.
    void setSampleRate(double fs) { step_ = 1.0 / (fadeSeconds_ * fs); }

    // Records that the design values changed; designed at the next begin().
    void markDirty() { dirty_ = 1; }

    // Construction: designs set 0, then makes set 1 current and designs it.
    // Leaves the dirty flag as it is.
    template <typename Design>
    void designBoth(Design&& design) {
        current_ = 0;
        previous_ = 1;
        design(sets_[0]);
        swapRoles();
        design(sets_[1]);
    }

    // Block start: when dirty and no fade runs, swaps the roles, designs the
    // new current set and starts the fade. Returns whether a fade started.
    template <typename Design>
    bool begin(Design&& design) {
        if (crossfading_ || !dirty_) {
            return false;
        }
        swapRoles();
        design(sets_[current_]);
        position_ = startPosition_;
        crossfading_ = 1;
        dirty_ = 0;
        return true;
    }

    // Weight of the previous set for this sample; advances the fade and ends
    // it on the sample at which the position falls below 0. Call only while
    // crossfading() or for the rest of the block in which it ended.
    double nextWeight() {
        const double m = position_ < 1.0 ? position_ : 1.0;
        position_ -= step_;
        if (position_ < 0.0) {
            position_ = 0.0;
            crossfading_ = 0;
        }
        return m;
    }

    // In-place block processing. steady(Set& current, double* block, int n)
    // runs the current set alone over the block; tick(Set& s, double x)
    // returns one output sample of set s. During a fade both sets run on
    // every remaining sample of the block, the current one first.
    template <typename Steady, typename Tick>
    void process(double* block, int n, Steady&& steady, Tick&& tick) {
        if (!crossfading_) {
            steady(sets_[current_], block, n);
            return;
        }
        Set& fresh = sets_[current_];
        Set& old = sets_[previous_];
        for (int i = 0; i < n; ++i) {
            const double x = block[i];
            const double yNew = tick(fresh, x);
            const double yOld = tick(old, x);
            const double m = nextWeight();
            block[i] = yNew * (1.0 - m) + yOld * m;
        }
    }

    void swapRoles() {
        const int c = current_;
        current_ = previous_;
        previous_ = c;
    }

    Set& set(int index) { return sets_[index]; }
    const Set& set(int index) const { return sets_[index]; }
    Set& current() { return sets_[current_]; }
    const Set& current() const { return sets_[current_]; }
    Set& previous() { return sets_[previous_]; }
    const Set& previous() const { return sets_[previous_]; }
    int currentIndex() const { return current_; }
    int previousIndex() const { return previous_; }
    bool crossfading() const { return crossfading_ != 0; }
    bool dirty() const { return dirty_ != 0; }
    double position() const { return position_; }
    double step() const { return step_; }
    double startPosition() const { return startPosition_; }

  private:
    Set sets_[2]{};
    double startPosition_;
    double fadeSeconds_;
    double step_ = 0.0;
    double position_ = 0.0;
    int current_ = 1;
    int previous_ = 0;
    unsigned char crossfading_ = 0;
    unsigned char dirty_ = 1;
};

// Two modules' current sets, which the caller found steady, over two blocks
// in one loop: y = step(set, x) for each sample of each block, so that two
// independent recursions overlap. Local copies of the sets are run and
// written back.
template <typename Set, typename Step>
void runSteadyPair(CoefficientCrossfade<Set>& a, double* blockA, CoefficientCrossfade<Set>& b,
                   double* blockB, int count, Step&& step) {
    Set sa = a.current();
    Set sb = b.current();
    for (int i = 0; i < count; ++i) {
        blockA[i] = step(sa, blockA[i]);
        blockB[i] = step(sb, blockB[i]);
    }
    a.current() = sa;
    b.current() = sb;
}

}  // namespace flm
