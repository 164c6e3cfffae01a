// A refusable allocator for the curve-store tests: heap blocks with
// bookkeeping, so a test can make the store run out of memory at a chosen
// request and can check that nothing leaked.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "curves/allocator.h"

namespace quorbit::test {

// Heap blocks with bookkeeping: counts the live blocks, and refuses on
// demand — every request after `grants` more have been served, or any
// request above `maxBytes`.
class TestAllocator final : public Allocator {
public:
    static constexpr long Unlimited = -1;

    void* Allocate(std::size_t bytes) override {
        if (Refuse(bytes))
            return nullptr;
        void* p = std::malloc(bytes);
        live_[p] = bytes;
        return p;
    }
    void* Reallocate(void* block, std::size_t bytes) override {
        EXPECT_TRUE(block == nullptr || live_.count(block)) << "block not from this allocator";
        if (Refuse(bytes))
            return nullptr;
        void* p = std::realloc(block, bytes);
        live_.erase(block);
        live_[p] = bytes;
        return p;
    }
    void Free(void* block) override {
        if (block == nullptr)
            return;
        EXPECT_EQ(live_.erase(block), 1u) << "freed a block not from this allocator";
        std::free(block);
    }

    void RefuseAll() { grants = 0; }
    void AllowAll() {
        grants = Unlimited;
        maxBytes = SIZE_MAX;
    }
    std::size_t LiveBlocks() const { return live_.size(); }
    std::size_t BytesOf(const void* block) const {
        auto it = live_.find(const_cast<void*>(block));
        return it == live_.end() ? 0 : it->second;
    }

    long grants = Unlimited;
    std::size_t maxBytes = SIZE_MAX;
    int refusals = 0;

private:
    bool Refuse(std::size_t bytes) {
        EXPECT_GT(bytes, 0u) << "zero-byte request";
        if (bytes > maxBytes || grants == 0) {
            ++refusals;
            return true;
        }
        if (grants > 0)
            --grants;
        return false;
    }
    std::unordered_map<void*, std::size_t> live_;
};

} // namespace quorbit::test
