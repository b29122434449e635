#include "platform/gui/reference_counter.h"

namespace VSTGUI {

std::atomic<int32> CReferenceCounter::liveObjects_{0};

CReferenceCounter::CReferenceCounter() {
    ++liveObjects_;
}

CReferenceCounter::~CReferenceCounter() {
    --liveObjects_;
}

void CReferenceCounter::forget() {
    if (--nbReference_ == 0) {
        delete this;
    }
}

int32 CReferenceCounter::getLiveObjectCount() {
    return liveObjects_.load();
}

}  // namespace VSTGUI
