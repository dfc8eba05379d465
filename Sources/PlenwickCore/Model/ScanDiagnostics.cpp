#include "Model/ScanDiagnostics.h"

#include <algorithm>
#include <tuple>

namespace plenwick {

namespace {

// Paths sort by the code points of their canonical (NFC) forms, then, for distinct texts that are
// canonically equal, by their own code points. Code points rather than UTF-16 units, so that
// characters beyond the basic plane sort after U+E000…U+FFFF.
struct SortKey {
    QList<uint> canonical;
    QList<uint> own;
    QString path;

    explicit SortKey(const QString& text)
        : canonical(text.normalized(QString::NormalizationForm_C).toUcs4()), own(text.toUcs4()), path(text)
    {
    }
    bool operator<(const SortKey& other) const
    {
        return std::tie(canonical, own) < std::tie(other.canonical, other.own);
    }
};

} // namespace

void ScanDiagnostics::record(const QString& path, UnreachableLocation::Reason reason)
{
    std::lock_guard<std::mutex> locker(m_lock);
    const auto existing = m_locations.constFind(path);
    if (existing != m_locations.constEnd() && !isDeliberate(existing.value()))
        return;
    m_locations.insert(path, reason);
}

QStringList ScanDiagnostics::sortedPathsLocked() const
{
    std::vector<SortKey> keys;
    keys.reserve(size_t(m_locations.size()));
    for (auto it = m_locations.constBegin(); it != m_locations.constEnd(); ++it)
        keys.emplace_back(it.key());
    std::sort(keys.begin(), keys.end());
    QStringList paths;
    paths.reserve(qsizetype(keys.size()));
    for (const SortKey& key : keys)
        paths.append(key.path);
    return paths;
}

QList<ScanDiagnostics::Entry> ScanDiagnostics::entries() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    QList<Entry> result;
    for (const QString& path : sortedPathsLocked())
        result.append(Entry{path, m_locations.value(path)});
    return result;
}

QStringList ScanDiagnostics::paths() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return sortedPathsLocked();
}

} // namespace plenwick
