// Reference counting shared by every view and picture of the window.
#pragma once

#include <atomic>

#include "platform/gui/gui_types.h"

namespace VSTGUI {

// A new object holds one reference; forget drops one and deletes the object
// when none is left. Objects must be made with new.
class CReferenceCounter {
  public:
    CReferenceCounter();
    virtual ~CReferenceCounter();
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;

    virtual void remember() { ++nbReference_; }
    virtual void forget();
    int32 getNbReference() const { return nbReference_; }

    // Reference-counted toolkit objects alive in the process; lets tests
    // check that closing a window leaves nothing behind.
    static int32 getLiveObjectCount();

  private:
    int32 nbReference_ = 1;
    static std::atomic<int32> liveObjects_;
};

}  // namespace VSTGUI
