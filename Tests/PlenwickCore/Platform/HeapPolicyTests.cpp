#include "Platform/HeapPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace plenwick {
namespace {

// Keeps the compiler from leaving out an allocation whose block is never read.
void* used(void* block)
{
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

// Runs on the main thread, whose blocks come from the heap that brk grows and shrinks.
TEST(HeapPolicy, TheHeapGrowsAheadHoldsLargeBlocksAndKeepsItsReserve)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the policy sets the GNU C library's allocator only";
#else
    ASSERT_TRUE(HeapPolicy::apply());
    const auto breakNow = [] { return static_cast<char*>(::sbrk(0)); };
    const auto onHeap = [&](const void* block) { return static_cast<const char*>(block) < breakNow(); };

    // A block of several megabytes, which the allocator would have mapped on its own, comes from
    // the heap, and the heap grows past it by the whole reserve.
    const size_t large = 8u * 1024 * 1024;
    void* first = used(std::malloc(large));
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, large);
    EXPECT_TRUE(onHeap(first));
    char* const grown = breakNow();

    // What follows fits in the reserve: the heap is not asked to grow again.
    void* second = used(std::malloc(2 * large));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(onHeap(second));
    EXPECT_EQ(breakNow(), grown);

    // Given back, they leave the reserve in place: taking them again moves nothing either.
    std::free(second);
    std::free(first);
    char* const kept = breakNow();
    void* again = used(std::malloc(3 * large));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(breakNow(), kept);
    std::free(again);
#endif
}

} // namespace
} // namespace plenwick
