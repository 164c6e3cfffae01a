#include "curves/allocator.h"

#include <cstdlib>

namespace quorbit {

namespace {

class HeapAllocator final : public Allocator {
public:
    constexpr HeapAllocator() = default;
    void* Allocate(std::size_t bytes) override { return std::malloc(bytes); }
    void* Reallocate(void* block, std::size_t bytes) override { return std::realloc(block, bytes); }
    void Free(void* block) override { std::free(block); }
};

// Constant-initialised and trivially destroyed: no code runs at start-up or
// exit for it.
constinit HeapAllocator heapAllocator;

} // namespace

Allocator& DefaultAllocator() {
    return heapAllocator;
}

} // namespace quorbit
