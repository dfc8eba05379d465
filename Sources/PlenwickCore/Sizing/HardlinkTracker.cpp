/*
 * Keeps two separate records of claimed files under one mutex: a set for plain claims, where the
 * first insertion wins, and a map for ranked claims that stores each file's sizes, its first
 * claimant and any further claimants. Claimants are indices into a list seeded with the unranked
 * entry at index 0, so an index must come from `claimant` before ranked claims use it. Once
 * claiming is over, `settle` picks one winner per shared file with `precedes` and totals what each
 * loser gives back.
 */
#include "Sizing/HardlinkTracker.h"

#include <algorithm>

namespace plenwick {

bool HardlinkTracker::claim(quint64 device, quint64 inode)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // `insert` reports true only for a new key, so any later claim of the same device and inode
    // returns false.
    return m_seen.insert(Key{device, inode}).second;
}

qint64 HardlinkTracker::count() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    // Plain and ranked keys are kept apart, so the figure adds the sizes of both records.
    return qint64(m_seen.size() + m_ranked.size());
}

HardlinkTracker::Claimant HardlinkTracker::claimant(int rank, const QString& path)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_claimants.push_back(Rank{rank, path});
    // The index of the new entry; the first call returns 1, since index 0 is the unranked entry.
    return Claimant(m_claimants.size() - 1);
}

bool HardlinkTracker::claim(quint64 device, quint64 inode, Claimant claimant, quint64 allocatedBytes,
                            quint64 logicalBytes)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // `try_emplace` leaves an existing entry untouched, so the stored sizes are those given by the
    // first claimant.
    const auto [entry, inserted] = m_ranked.try_emplace(Key{device, inode});
    Shared& shared = entry->second;
    if (inserted) {
        shared.allocatedBytes = allocatedBytes;
        shared.logicalBytes = logicalBytes;
        shared.first = claimant;
        return true;
    }
    // A claimant meeting the file again gets false, so a second link inside its own tree is not
    // counted twice.
    if (shared.first == claimant
        || std::find(shared.others.begin(), shared.others.end(), claimant) != shared.others.end())
        return false;
    shared.others.push_back(claimant);
    return true;
}

bool HardlinkTracker::precedes(Claimant a, Claimant b) const
{
    // Runs under the lock `settle` holds, and indexes without a bounds check, so both claimants
    // must have come from `claimant`.
    const Rank& left = m_claimants[a];
    const Rank& right = m_claimants[b];
    if (left.rank != right.rank)
        return left.rank < right.rank;
    if (left.path != right.path)
        return left.path < right.path;
    // Equal rank and path fall back to the lower index, so the order is always total and fixed.
    return a < b;
}

QHash<HardlinkTracker::Claimant, HardlinkTracker::Correction> HardlinkTracker::settle(const QSet<Claimant>& live) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    QHash<Claimant, Correction> corrections;
    std::vector<Claimant> present;
    for (const auto& [key, shared] : m_ranked) {
        // A file met by only one claimant cannot need a correction.
        if (shared.others.empty())
            continue;
        present.clear();
        if (live.contains(shared.first))
            present.push_back(shared.first);
        for (const Claimant other : shared.others) {
            if (live.contains(other))
                present.push_back(other);
        }
        if (present.size() < 2)
            continue;
        const Claimant winner = *std::min_element(present.begin(), present.end(),
                                                  [this](Claimant a, Claimant b) { return precedes(a, b); });
        for (const Claimant loser : present) {
            if (loser == winner)
                continue;
            // Example: a 4096-byte file met by live claimants of rank 1 and rank 2 adds one file
            // and 4096 allocated bytes to the rank-2 claimant's correction.
            Correction& correction = corrections[loser];
            correction.files += 1;
            correction.allocatedBytes += shared.allocatedBytes;
            correction.logicalBytes += shared.logicalBytes;
        }
    }
    return corrections;
}

} // namespace plenwick
