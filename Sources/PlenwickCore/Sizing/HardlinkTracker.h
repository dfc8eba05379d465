#pragma once
// Makes "hard links counted once" hold across many walks. One tracker per measuring operation (a
// scan shares one); safe from any thread.
//
// Plain claims: the first walk to claim a file's device and inode counts it, every later meeting
// only adds to de-duplicated bytes. Ranked claims (a scan's): which walk meets a file first
// depends on timing, so figures would move between scans of the same home. Each measurement is
// instead a claimant with a rank and a path; it counts every multiply-linked file it meets once,
// and when the scan is over `settle` credits each file met by several claimants to one of them by
// a fixed rule (the lowest rank, then the smaller path) and says what the others must give back.

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plenwick {

class HardlinkTracker {
public:
    struct Key {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Key&) const = default;
    };

    // One measurement taking part in ranked claims.
    using Claimant = quint32;
    static constexpr Claimant unranked = 0;

    // What a claimant gives back for the files credited to others.
    struct Correction {
        qint64 files = 0;
        quint64 allocatedBytes = 0;
        quint64 logicalBytes = 0;
        bool operator==(const Correction&) const = default;
    };

    // True when this device and inode were not claimed before (the caller counts the file).
    bool claim(quint64 device, quint64 inode);
    // Number of keys claimed so far.
    qint64 count() const;

    // A new claimant: a measurement of `path` by the module at `rank` (lower ranks are credited
    // first).
    Claimant claimant(int rank, const QString& path);
    // A ranked claim: true when `claimant` meets the file for the first time (it counts it now),
    // false when it met it before (a second link inside its own tree). `allocatedBytes` and
    // `logicalBytes` are the file's, for the settlement.
    bool claim(quint64 device, quint64 inode, Claimant claimant, quint64 allocatedBytes, quint64 logicalBytes);
    // For every claimant in `live` that counted a file the rule credits to another claimant in
    // `live`, what it must give back. Claimants outside `live` (measurements whose finding was
    // dropped) are passed over, so each shared file stays counted by one finding of the report.
    QHash<Claimant, Correction> settle(const QSet<Claimant>& live) const;

private:
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept
        {
            return std::hash<quint64>()(k.device) * 0x9E3779B97F4A7C15ULL ^ std::hash<quint64>()(k.inode);
        }
    };
    struct Shared {
        quint64 allocatedBytes = 0;
        quint64 logicalBytes = 0;
        Claimant first = unranked;
        std::vector<Claimant> others; // further claimants, each once
    };
    struct Rank {
        int rank;
        QString path;
    };

    bool precedes(Claimant a, Claimant b) const;

    mutable std::mutex m_lock;
    std::unordered_set<Key, KeyHash> m_seen;
    std::unordered_map<Key, Shared, KeyHash> m_ranked;
    std::vector<Rank> m_claimants{Rank{0, QString()}}; // index 0: unranked
};

} // namespace plenwick
