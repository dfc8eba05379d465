#include "Discovery/FolderWalk.h"

#include "Discovery/DuplicateScanner.h"
#include "Support/UniqueFd.h"
#include "Projects/Project.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathCodec.h"
#include "Support/TaskGroup.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <memory>
#include <vector>

#include <fcntl.h>

namespace plenwick {

namespace {

struct WalkFolder;

// One entry of a listed folder, with its status once somebody read it.
struct WalkEntry {
    QString name;
    bool examined = false; // its status was read (found or not)
    bool found = false;
    struct stat status {};
    std::unique_ptr<WalkFolder> folder; // set for a folder the walk will enter
};

struct WalkFolder {
    bool read = false;   // somebody tried to list it
    bool listed = false; // and could
    bool project = false;
    std::vector<WalkEntry> entries; // in listing order
};

bool isEnteredName(const QString& name)
{
    return !name.startsWith(u'.') && !DuplicateScanner::excluded().contains(name);
}

// Whether a regular file the walk reaches, named `name`, with status `status`, is a candidate:
// one link, not empty, not hidden, not source and settled for long enough.
bool isCandidateFile(const QString& name, const struct stat& status, qint64 nowMs)
{
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_size <= 0 || name.startsWith(u'.')
        || DuplicateScanner::sourceExtensions().contains(DuplicateFile::pathExtension(name).toLower()))
        return false;
    return nowMs - qint64(status.st_mtim.tv_sec) * 1000 > DuplicateScanner::settleSeconds * 1000;
}

// Lists the folder open on `fd` into `folder`.
void list(int fd, WalkFolder& folder)
{
    folder.read = true;
    if (fd < 0)
        return;
    const ListingBuffer buffer;
    QStringList names;
    bool project = false;
    const bool listed = listDirectory(fd, buffer, [&](const char* name) {
        project = project || isProjectMarker(QByteArrayView(name, qsizetype(std::strlen(name))));
        names.append(PathCodec::decode(name));
        return true;
    });
    if (!listed)
        return;
    folder.listed = true;
    folder.project = project;
    folder.entries.resize(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        folder.entries[size_t(i)].name = names.at(i);
}

// Reads listings and statuses ahead of the ordered walk, on the task group's threads: every
// folder the walk will enter, until about `budget` statuses were read or the walk is cancelled.
class ReadAhead {
public:
    ReadAhead(quint64 device, qint64 budget, qint64 nowMs, const CancellationTest& isCancelled,
              const FoundAhead& foundAhead, TaskGroup& group)
        : m_device(device), m_budget(budget), m_nowMs(nowMs), m_isCancelled(isCancelled), m_foundAhead(foundAhead),
          m_group(group)
    {
    }

    // `path` is `folderPath` as the file system takes it.
    void read(const QByteArray& path, const QString& folderPath, WalkFolder* folder)
    {
        if (m_budget.load() <= 0 || (m_isCancelled && m_isCancelled()))
            return;
        const UniqueFd fd(::open(path.constData(), kOpenDirectoryFlags));
        list(fd.get(), *folder);
        if (!folder->listed || folder->project)
            return;
        for (WalkEntry& entry : folder->entries) {
            if (m_budget.fetch_sub(1) <= 0)
                return;
            const QByteArray name = PathCodec::encode(entry.name);
            entry.found = ::fstatat(fd.get(), name.constData(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
            entry.examined = true;
            if (!entry.found || quint64(entry.status.st_dev) != m_device)
                continue;
            if (S_ISDIR(entry.status.st_mode) && isEnteredName(entry.name)) {
                entry.folder = std::make_unique<WalkFolder>();
                WalkFolder* child = entry.folder.get();
                m_group.run([this, childPath = path + '/' + name, childFolderPath = folderPath + u'/' + entry.name,
                             child] { read(childPath, childFolderPath, child); });
            } else if (m_foundAhead.found && entry.status.st_size >= 0
                       && quint64(entry.status.st_size) >= m_foundAhead.from
                       && isCandidateFile(entry.name, entry.status, m_nowMs)) {
                m_foundAhead.found(folderPath + u'/' + entry.name, entry.status);
            }
        }
    }

private:
    quint64 m_device;
    std::atomic<qint64> m_budget;
    qint64 m_nowMs;
    const CancellationTest& m_isCancelled;
    const FoundAhead& m_foundAhead;
    TaskGroup& m_group;
};

bool lstatPath(const QString& path, struct stat* status)
{
    return !path.contains(QChar(0)) && ::lstat(PathCodec::encode(path).constData(), status) == 0;
}

} // namespace

FolderWalkResult walkFolder(const QString& root, const struct stat& rootStatus, qint64 pathLimit, qint64 nowMs,
                            const CancellationTest& isCancelled, std::optional<qint64> readAhead,
                            const FoundAhead& foundAhead)
{
    const quint64 device = quint64(rootStatus.st_dev);
    WalkEntry rootEntry;
    rootEntry.name = root.mid(root.lastIndexOf(u'/') + 1);
    rootEntry.examined = rootEntry.found = true;
    rootEntry.status = rootStatus;
    const qint64 budget = readAhead.value_or(2 * pathLimit + 1);
    if (budget > 0 && isEnteredName(rootEntry.name)) {
        rootEntry.folder = std::make_unique<WalkFolder>();
        TaskGroup group;
        ReadAhead ahead(device, budget, nowMs, isCancelled, foundAhead, group);
        group.run([&] { ahead.read(PathCodec::encode(root), root, rootEntry.folder.get()); });
        group.wait();
    }

    FolderWalkResult result;
    std::vector<std::unique_ptr<WalkFolder>> readHere; // folders the read-ahead did not reach
    struct Waiting {
        QString path;
        WalkEntry* entry;
    };
    std::vector<Waiting> stack{{root, &rootEntry}};
    qint64 visited = 0;
    while (!stack.empty()) {
        const Waiting item = std::move(stack.back());
        stack.pop_back();
        if (isCancelled && isCancelled())
            break;
        if (++visited > pathLimit) {
            result.skipped.append(item.path);
            for (const Waiting& left : stack)
                result.skipped.append(left.path);
            break;
        }
        WalkEntry& entry = *item.entry;
        if (!entry.examined) {
            entry.found = lstatPath(item.path, &entry.status);
            entry.examined = true;
        }
        const struct stat& status = entry.status;
        if (!entry.found || quint64(status.st_dev) != device) {
            result.skipped.append(item.path);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (!isEnteredName(entry.name)) {
                result.skipped.append(item.path);
                continue;
            }
            WalkFolder* folder = entry.folder.get();
            if (!folder || !folder->read) {
                readHere.push_back(std::make_unique<WalkFolder>());
                folder = readHere.back().get();
                const UniqueFd fd(::open(PathCodec::encode(item.path).constData(), kOpenDirectoryFlags));
                list(fd.get(), *folder);
            }
            // A folder that cannot be listed counts as a project; either way it is passed over.
            if (!folder->listed || folder->project) {
                result.skipped.append(item.path);
                continue;
            }
            for (WalkEntry& child : folder->entries)
                stack.push_back(Waiting{item.path + u'/' + child.name, &child});
            continue;
        }
        // Links, sockets, pipes and devices are never followed, never compared.
        if (!isCandidateFile(entry.name, status, nowMs))
            continue;
        const qint64 modified = qint64(status.st_mtim.tv_sec);
        result.candidates.append(
            DuplicateFile{item.path,
                          PathIdentity{quint64(status.st_dev), quint64(status.st_ino), quint16(status.st_mode)},
                          quint64(status.st_size), quint64(std::max<blkcnt_t>(status.st_blocks, 0)) * 512,
                          QDateTime::fromSecsSinceEpoch(modified, Qt::UTC)});
    }
    return result;
}

} // namespace plenwick
