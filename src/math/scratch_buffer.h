// Working memory of the curve math, taken from the allocator of the curve
// being worked on, so that a refused block is an ordinary outcome (the curve
// then stays as it was) and tests can make it happen.
#pragma once

#include <cstddef>
#include <type_traits>

#include "curves/allocator.h"
#include "curves/curve_store.h"

namespace quorbit::math_detail {

inline Allocator& AllocatorOf(const Curve& curve) {
    return curve.allocator != nullptr ? *curve.allocator : DefaultAllocator();
}

// n uninitialised elements of a trivial type.
template <class T> class ScratchBuffer {
    static_assert(std::is_trivial_v<T>);

public:
    ScratchBuffer(Allocator& allocator, std::size_t n) : allocator_(allocator) {
        if (n > 0)
            data_ = static_cast<T*>(allocator.Allocate(n * sizeof(T)));
        ok_ = n == 0 || data_ != nullptr;
    }
    ~ScratchBuffer() { allocator_.Free(data_); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    bool Ok() const { return ok_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* Data() { return data_; }

private:
    Allocator& allocator_;
    T* data_ = nullptr;
    bool ok_ = false;
};

} // namespace quorbit::math_detail
