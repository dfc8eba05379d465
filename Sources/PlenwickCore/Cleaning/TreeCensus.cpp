/*
 * Keeps every recorded folder's entries as one contiguous run in a shared vector, found through an
 * inode index, so beginFolder() must come before the add() calls of its listing. folder() hands
 * out a cursor over that run only while the folder's device and change time still match. The
 * cursor then pairs entries by position, inode and name hash.
 */
#include "Cleaning/TreeCensus.h"

#include <limits>

namespace plenwick {

quint32 TreeCensus::nameTag(const char* name)
{
    // FNV-1a: a few cycles a byte, and only there to tell two names at one place apart.
    quint32 hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        hash = (hash ^ *c) * 16777619u;
    // Shifting drops the hash's top three bits and frees the low bits for the flags; next()
    // compares only the bits above kFlagBits.
    return hash << Entry::kFlagBits;
}

void TreeCensus::beginFolder(const struct stat& folder)
{
    m_current = kNoFolder;
    const quint64 inode = quint64(folder.st_ino);
    if (const auto known = m_folderAt.find(inode); known != m_folderAt.end()) {
        // Listed twice in one walk: neither record can be told to be the folder's present one.
        known.value() = kNoFolder;
        return;
    }
    // The index is the folder's slot before the push, and `first` is where its run of entries will
    // begin.
    m_folderAt.insert(inode, m_folders.size());
    m_folders.push_back(Folder{quint64(folder.st_dev), qint64(folder.st_ctim.tv_sec), qint64(folder.st_ctim.tv_nsec),
                               m_entries.size(), 0});
    m_current = m_folders.size() - 1;
}

void TreeCensus::add(const char* name, const struct stat& status)
{
    // Past maxEntries the folder's count stops growing, so its record covers only a prefix, and
    // the cursor's bounds check reports the rest as unseen.
    if (m_current == kNoFolder || m_entries.size() >= maxEntries)
        return;
    Entry entry;
    entry.m_inode = quint64(status.st_ino);
    entry.m_tag = nameTag(name);
    if (S_ISDIR(status.st_mode))
        entry.m_tag |= Entry::kFolder;
    if (status.st_nlink > 1)
        entry.m_tag |= Entry::kSeveralLinks;
    // A negative block count reads as 0. Anything above 2^32-1 blocks (over 2 TiB) is flagged
    // unknown rather than truncated.
    const quint64 blocks = status.st_blocks > 0 ? quint64(status.st_blocks) : 0;
    if (blocks > std::numeric_limits<quint32>::max())
        entry.m_tag |= Entry::kSizeUnknown;
    else
        entry.m_blocks = quint32(blocks);
    m_entries.push_back(entry);
    ++m_folders[m_current].count;
}

TreeCensus::Cursor TreeCensus::folder(const struct stat& folder) const
{
    const auto found = m_folderAt.constFind(quint64(folder.st_ino));
    if (found == m_folderAt.cend() || *found == kNoFolder)
        return Cursor();
    const Folder& record = m_folders[*found];
    if (record.device != quint64(folder.st_dev) || record.changedSeconds != qint64(folder.st_ctim.tv_sec)
        || record.changedNanoseconds != qint64(folder.st_ctim.tv_nsec))
        return Cursor();
    return Cursor(std::span<const Entry>(m_entries.data() + record.first, record.count));
}

const TreeCensus::Entry* TreeCensus::Cursor::next(const char* name, quint64 inode)
{
    if (m_at >= m_entries.size())
        return nullptr;
    const Entry& entry = m_entries[m_at++];
    // `m_at` has already moved on, so a mismatch costs only this entry and the next call compares
    // the following position.
    if (entry.m_inode != inode || (entry.m_tag >> Entry::kFlagBits) != (nameTag(name) >> Entry::kFlagBits))
        return nullptr;
    return &entry;
}

} // namespace plenwick
