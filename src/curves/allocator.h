// Raw memory for the curve store. Point arrays and curve records live in
// contiguous blocks that grow in place where they can, like the movable
// global blocks of the original; a store takes its blocks from the Allocator
// it was given, so a test can make allocations fail.
#pragma once

#include <cstddef>

namespace quorbit {

class Allocator {
public:
    // A block of at least `bytes` bytes (never 0), or null when refused.
    virtual void* Allocate(std::size_t bytes) = 0;
    // Resizes a block obtained from this allocator to `bytes` bytes (never
    // 0), keeping its first bytes; the new slots are not initialised. Null
    // when refused: the old block then stays valid and unchanged.
    virtual void* Reallocate(void* block, std::size_t bytes) = 0;
    // Releases a block; null is allowed and does nothing.
    virtual void Free(void* block) = 0;

protected:
    // Allocators are never deleted through this interface.
    ~Allocator() = default;
};

// The process heap (malloc, realloc, free). Stateless, so one instance
// serves every store.
Allocator& DefaultAllocator();

} // namespace quorbit
