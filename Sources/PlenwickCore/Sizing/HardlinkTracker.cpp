#include "Sizing/HardlinkTracker.h"

namespace plenwick {

bool HardlinkTracker::claim(quint64 device, quint64 inode)
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_seen.insert(Key{device, inode}).second;
}

qint64 HardlinkTracker::count() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return qint64(m_seen.size());
}

} // namespace plenwick
