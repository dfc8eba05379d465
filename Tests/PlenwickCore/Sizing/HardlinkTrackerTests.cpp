#include "Sizing/HardlinkTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace plenwick {

TEST(HardlinkTracker, FirstClaimCountsLaterClaimsDoNot)
{
    HardlinkTracker tracker;
    EXPECT_EQ(tracker.count(), 0);
    EXPECT_TRUE(tracker.claim(1, 100));
    EXPECT_FALSE(tracker.claim(1, 100));
    EXPECT_FALSE(tracker.claim(1, 100));
    EXPECT_EQ(tracker.count(), 1);
}

TEST(HardlinkTracker, DeviceAndInodeTogetherMakeTheKey)
{
    HardlinkTracker tracker;
    EXPECT_TRUE(tracker.claim(1, 100));
    EXPECT_TRUE(tracker.claim(2, 100));
    EXPECT_TRUE(tracker.claim(1, 101));
    // Device numbers are 64-bit: two devices that differ only above bit 31 are different.
    EXPECT_TRUE(tracker.claim(quint64(1) << 32 | 1, 100));
    EXPECT_TRUE(tracker.claim(std::numeric_limits<quint64>::max(), std::numeric_limits<quint64>::max()));
    EXPECT_EQ(tracker.count(), 5);
}

TEST(HardlinkTracker, SeparateTrackersDoNotShareClaims)
{
    HardlinkTracker first;
    HardlinkTracker second;
    EXPECT_TRUE(first.claim(7, 7));
    EXPECT_TRUE(second.claim(7, 7));
}

TEST(HardlinkTracker, EachKeyIsWonExactlyOnceWhenManyThreadsClaimAtOnce)
{
    HardlinkTracker tracker;
    constexpr int kThreads = 8;
    constexpr int kDevices = 3;
    constexpr int kInodes = 4000;
    std::vector<std::atomic<int>> wins(kDevices * kInodes);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            // Each thread walks the keys from a different starting point so that claims collide.
            for (int n = 0; n < kDevices * kInodes; ++n) {
                const int k = (n + t * 997) % (kDevices * kInodes);
                const quint64 device = quint64(k / kInodes) << 40;
                if (tracker.claim(device, quint64(k % kInodes)))
                    wins[size_t(k)].fetch_add(1);
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    int keysNotWonOnce = 0;
    for (const std::atomic<int>& w : wins)
        keysNotWonOnce += w.load() == 1 ? 0 : 1;
    EXPECT_EQ(keysNotWonOnce, 0);
    EXPECT_EQ(tracker.count(), kDevices * kInodes);
}

// Ranked claims: every claimant counts a shared file once, whatever the order of the claims; the
// settlement credits it to the lowest rank, then the smaller path, among the claimants still in
// the report, and takes it off the others.
TEST(HardlinkTracker, RankedClaimsSettleByRankThenPathAmongLiveClaimants)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "claimed in reverse" : "claimed in order");
        HardlinkTracker tracker;
        const auto late = tracker.claimant(1, QStringLiteral("/h/a"));
        const auto smaller = tracker.claimant(0, QStringLiteral("/h/b"));
        const auto larger = tracker.claimant(0, QStringLiteral("/h/c"));
        const std::vector<HardlinkTracker::Claimant> order =
            reversed ? std::vector{larger, smaller, late} : std::vector{late, smaller, larger};
        for (const auto claimant : order) {
            EXPECT_TRUE(tracker.claim(7, 42, claimant, 4096, 1000));
            EXPECT_FALSE(tracker.claim(7, 42, claimant, 4096, 1000)); // its second link
        }
        const HardlinkTracker::Correction one{1, 4096, 1000};
        EXPECT_EQ(tracker.settle({late, smaller, larger}),
                  (QHash<HardlinkTracker::Claimant, HardlinkTracker::Correction>{{late, one}, {larger, one}}));
        // The winner's finding was dropped: the next in the rule takes the file.
        EXPECT_EQ(tracker.settle({late, larger}),
                  (QHash<HardlinkTracker::Claimant, HardlinkTracker::Correction>{{late, one}}));
        EXPECT_TRUE(tracker.settle({late}).isEmpty());
    }
}

} // namespace plenwick
