// Replaces the global allocation functions of the one test program that
// includes this header (include it from exactly one source file): every
// allocation is counted, allocations can be made to fail, and the byte sizes
// of array allocations can be recorded. The audio path must not allocate at a
// steady block length, and a failed allocation must be survivable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace allocation_hook {

inline std::atomic<long> count{0};
// While set, the nothrow forms return null / the throwing forms throw.
inline bool failNothrow = false;
inline bool failThrowing = false;
// While non-null, receives the byte size of every array allocation.
inline std::vector<std::size_t>* arraySizes = nullptr;

inline void* take(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

inline void* takeAligned(std::size_t size, std::align_val_t align) {
    const std::size_t a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace allocation_hook

// The replacements pair malloc with free on purpose; GCC cannot see that
// through inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    ++allocation_hook::count;
    if (allocation_hook::failThrowing) {
        throw std::bad_alloc();
    }
    if (void* p = allocation_hook::take(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (std::vector<std::size_t>* sizes = allocation_hook::arraySizes) {
        // Recording allocates itself; keep that out of the record.
        allocation_hook::arraySizes = nullptr;
        sizes->push_back(size);
        allocation_hook::arraySizes = sizes;
    }
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocation_hook::failNothrow) {
        return nullptr;
    }
    ++allocation_hook::count;
    return allocation_hook::take(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    if (allocation_hook::failNothrow) {
        return nullptr;
    }
    ++allocation_hook::count;
    return allocation_hook::takeAligned(size, align);
}
void* operator new(std::size_t size, std::align_val_t align) {
    ++allocation_hook::count;
    if (allocation_hook::failThrowing) {
        throw std::bad_alloc();
    }
    if (void* p = allocation_hook::takeAligned(size, align)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
// After the allocation functions they pair with.
#include "host/free_deletes.h"
