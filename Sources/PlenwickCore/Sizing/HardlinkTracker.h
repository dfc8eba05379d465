#pragma once
// Makes "hard links counted once" hold across many walks: the first walk to claim a file's
// device and inode counts it, every later meeting only adds to de-duplicated bytes.
// One tracker per measuring operation (a scan shares one); safe from any thread.

#include <QtGlobal>
#include <mutex>
#include <unordered_set>

namespace plenwick {

class HardlinkTracker {
public:
    struct Key {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Key&) const = default;
    };

    // True when this device and inode were not claimed before (the caller counts the file).
    bool claim(quint64 device, quint64 inode);
    // Number of keys claimed so far.
    qint64 count() const;

private:
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept
        {
            return std::hash<quint64>()(k.device) * 0x9E3779B97F4A7C15ULL ^ std::hash<quint64>()(k.inode);
        }
    };
    mutable std::mutex m_lock;
    std::unordered_set<Key, KeyHash> m_seen;
};

} // namespace plenwick
