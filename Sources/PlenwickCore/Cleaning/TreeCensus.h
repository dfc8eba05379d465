#pragma once
// What the guard's walk of a tree saw of every entry (its inode, the space it held, whether it
// was a folder and whether it had several links), folder by folder in the order the listing gave
// it, so that the removal right after can count what goes without reading every file's status a
// second time. The removal trusts a folder's record only while the folder is unchanged since the
// walk listed it (same inode and change time: no entry was added, removed or renamed in it), and
// an entry's only where its name and inode stand at the same place of the listing; anything else
// it reads afresh. A file written in place meanwhile counts what it held when the guard looked.
//
// Filled by one walk and then read by one removal, one thread at a time; not shared. Holds at
// most `maxEntries` entries; a larger tree is recorded in part, and the rest read as unseen.

#include <QHash>
#include <QtGlobal>

#include <optional>
#include <span>
#include <vector>

#include <sys/stat.h>

namespace plenwick {

class TreeCensus {
public:
    // One entry of a listed folder.
    class Entry {
    public:
        quint64 inode() const { return m_inode; }
        bool isFolder() const { return m_tag & kFolder; }
        bool hasSeveralLinks() const { return m_tag & kSeveralLinks; }
        // The space it held (allocated bytes), when the record could keep it.
        std::optional<quint64> bytes() const
        {
            return m_tag & kSizeUnknown ? std::nullopt : std::optional<quint64>(quint64(m_blocks) * 512);
        }

    private:
        friend class TreeCensus;
        static constexpr quint32 kFolder = 1;
        static constexpr quint32 kSeveralLinks = 2;
        static constexpr quint32 kSizeUnknown = 4;
        static constexpr quint32 kFlagBits = 3;

        quint64 m_inode = 0;
        quint32 m_blocks = 0; // 512-byte units, as the status gives them
        quint32 m_tag = 0;    // the flags below kFlagBits, a hash of the name above
    };

    // Walks one recorded listing alongside a new listing of the same folder.
    class Cursor {
    public:
        Cursor() = default;
        explicit Cursor(std::span<const Entry> entries) : m_entries(entries) {}
        // The record of the next listed entry, when it is the same entry at the same place (name
        // and inode); none otherwise. Moves on either way.
        const Entry* next(const char* name, quint64 inode);

    private:
        std::span<const Entry> m_entries;
        size_t m_at = 0;
    };

    static constexpr size_t maxEntries = size_t(1) << 21;

    // Starts the record of the folder with this status (of the open folder, read before it is
    // listed); the entries added next are its listing.
    void beginFolder(const struct stat& folder);
    // Starts a folder that is not recorded (its status could not be read); its entries are not kept.
    void skipFolder() { m_current = kNoFolder; }
    // The next entry of the folder's listing, with its status (not following a link).
    void add(const char* name, const struct stat& status);

    // What was seen in the folder whose status is now `folder`: empty when it changed since it
    // was listed, or was not recorded.
    Cursor folder(const struct stat& folder) const;

    size_t entryCount() const { return m_entries.size(); }

private:
    struct Folder {
        quint64 device = 0;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
        size_t first = 0;
        size_t count = 0;
    };

    static quint32 nameTag(const char* name);

    static constexpr size_t kNoFolder = size_t(-1);

    std::vector<Entry> m_entries;
    std::vector<Folder> m_folders;
    QHash<quint64, size_t> m_folderAt; // by inode, kNoFolder for one listed twice
    size_t m_current = kNoFolder;
};

} // namespace plenwick
