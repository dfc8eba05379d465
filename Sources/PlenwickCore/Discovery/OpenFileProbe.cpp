/*
 * Answers whether other processes hold files open, using one of two probes that is chosen once per
 * process. The process-table probe turns each asked file into a device and inode. It lists the
 * numbered entries under the proc root and, for every process but this one, collects the
 * executable, the descriptor targets and the mapped files whose inode was asked about; a file is
 * closed when none of them matches. The lsof probe runs the tool over batches of paths and falls
 * back to one run per path. Every failure along either route leaves a file reported as open.
 */
#include "Discovery/OpenFileProbe.h"

#include "Support/DescriptorIO.h"
#include "Support/UniqueFd.h"
#include "Platform/DirectoryListing.h"
#include "Support/PathCodec.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>

#include <charconv>
#include <exception>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plenwick {

namespace {

// A file's identity as the process table matches it; two paths naming one file (hard links) give
// equal keys.
struct FileKey {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileKey&) const = default;
};

inline size_t qHash(const FileKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.device, key.inode);
}

// lstat does not follow a final symlink, so a link is keyed by its own inode, not by its target's.
// An empty path or one with an embedded NUL cannot be passed as a C string and gets no key, which
// the caller treats as open.
std::optional<FileKey> keyOf(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    struct stat st {};
    if (::lstat(PathCodec::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return FileKey{quint64(st.st_dev), quint64(st.st_ino)};
}

// What the readable processes held at one moment, of the files asked about (by inode): a look
// records nothing else, so reading every process's maps stays cheap.
struct ProcessTableLook {
    QSet<quint64> asked; // inodes
    QSet<FileKey> held;
    // Mapped files by inode, with the path the map names: some file systems report another
    // device in the maps than stat does, and a doubtful match must count as open.
    QMultiHash<quint64, QByteArray> mappedPaths;

    // Keeps `held` limited to files that were asked about: a status whose inode was never asked is
    // dropped, even though its device is not checked yet.
    void add(const struct stat& st)
    {
        if (asked.contains(quint64(st.st_ino)))
            held.insert(FileKey{quint64(st.st_dev), quint64(st.st_ino)});
    }

    // An exact device and inode match decides it first. Otherwise a maps entry with the same inode
    // counts only when its path bytes equal the asked path exactly, which covers maps that name a
    // different device for the same file.
    bool holds(const FileKey& key, const QByteArray& path) const
    {
        if (held.contains(key))
            return true;
        for (auto it = mappedPaths.constFind(key.inode); it != mappedPaths.cend() && it.key() == key.inode; ++it) {
            if (it.value() == path)
                return true;
        }
        return false;
    }
};

// Succeeds only when the whole text is consumed: "12x" and "" both fail, so a malformed maps field
// is ignored rather than half read.
bool parseNumber(QByteArrayView text, quint64* value, int base)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *value, base);
    return result.ec == std::errc() && result.ptr == end && !text.isEmpty();
}

// One line of /proc/PID/maps: "start-end perms offset major:minor inode   path".
void readMapLine(QByteArrayView line, ProcessTableLook& look)
{
    // The first five space-separated fields are range, permissions, offset, device and inode. A
    // short line leaves the missing fields empty, and parsing them then fails.
    QByteArrayView fields[5];
    qsizetype at = 0;
    for (auto& field : fields) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const qsizetype start = at;
        while (at < line.size() && line[at] != ' ')
            ++at;
        field = line.sliced(start, at - start);
    }
    quint64 inode = 0;
    // Filtering by inode before any further parsing keeps a full scan of every process's maps
    // cheap.
    if (!parseNumber(fields[4], &inode, 10) || !look.asked.contains(inode))
        return;
    // The device is hex "major:minor": "08:02" gives major 8 and minor 2, combined by makedev to
    // compare with st_dev.
    const qsizetype colon = fields[3].indexOf(':');
    quint64 major = 0;
    quint64 minor = 0;
    if (colon < 0 || !parseNumber(fields[3].first(colon), &major, 16)
        || !parseNumber(fields[3].sliced(colon + 1), &minor, 16))
        return;
    look.held.insert(FileKey{quint64(makedev(major, minor)), inode});
    // Whatever follows the inode after its padding is the mapped path, kept with inner spaces
    // intact for `holds` to compare.
    while (at < line.size() && line[at] == ' ')
        ++at;
    look.mappedPaths.insert(inode, line.sliced(at).toByteArray());
}

// Leaves out this process's own entry, so files it reads itself do not count as open.
class ProcessTableProbe final : public OpenFileProbe {
public:
    explicit ProcessTableProbe(QString procRoot) : m_procRoot(PathCodec::encode(procRoot)) {}

    bool countsOwnReads() const override { return false; }

    // Keys come from an lstat of each path now; a path without a key stays open.
    QList<bool> closed(const QStringList& paths, const CancellationTest& isCancelled) const override
    {
        QList<std::optional<FileKey>> keys;
        keys.reserve(paths.size());
        for (const QString& path : paths)
            keys.append(keyOf(path));
        return answer(paths, keys, isCancelled);
    }

    // Uses the identities recorded when the files were found, so no path is read again.
    QList<bool> closedFiles(const QList<KnownFile>& files, const CancellationTest& isCancelled) const override
    {
        QStringList paths;
        QList<std::optional<FileKey>> keys;
        for (const KnownFile& file : files) {
            paths.append(file.path);
            keys.append(FileKey{file.identity.device, file.identity.inode});
        }
        return answer(paths, keys, isCancelled);
    }

private:
    QList<bool> answer(const QStringList& paths, const QList<std::optional<FileKey>>& keys,
                       const CancellationTest& isCancelled) const
    {
        // Every answer starts as open. When no path has a key, or the look fails or is cancelled,
        // they are all returned that way.
        QList<bool> answers(paths.size(), false);
        ProcessTableLook look;
        for (const std::optional<FileKey>& key : keys) {
            if (key)
                look.asked.insert(key->inode);
        }
        if (look.asked.isEmpty() || !take(look, isCancelled))
            return answers;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (keys.at(i))
                answers[i] = !look.holds(*keys.at(i), PathCodec::encode(paths.at(i)));
        }
        return answers;
    }

    bool take(ProcessTableLook& look, const CancellationTest& isCancelled) const
    {
        // Every process is read relative to this one directory descriptor, so only the proc root
        // is named by path.
        UniqueFd table(::open(m_procRoot.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (table.get() < 0)
            return false;
        const QByteArray self = QByteArray::number(qint64(::getpid()));
        QList<QByteArray> processes;
        const ListingBuffer buffer;
        const bool listed = listDirectory(table.get(), buffer, [&](const char* name) {
            // Only numeric entries are processes, and the entry equal to this process's pid is
            // skipped. All pids are gathered before any is read, so the listing is finished first.
            if (name[0] >= '0' && name[0] <= '9' && self != name)
                processes.append(QByteArray(name));
            return true;
        });
        if (!listed)
            return false;
        for (const QByteArray& pid : processes) {
            // Cancellation is checked between processes; a cancelled look returns false and all
            // answers remain open.
            if (isCancelled && isCancelled())
                return false;
            readProcess(table.get(), pid, buffer, look);
        }
        return true;
    }

    // What one process holds. A process that ended meanwhile, or that this user may not look
    // into, adds what could be read of it (usually nothing).
    static void readProcess(int table, const QByteArray& pid, const ListingBuffer& buffer, ProcessTableLook& look)
    {
        struct stat st {};
        // Flag 0 makes fstatat follow the exe and fd symlinks, giving the status of the file they
        // point to rather than of the link. Failures are ignored because a process may exit or be
        // unreadable.
        if (::fstatat(table, (pid + "/exe").constData(), &st, 0) == 0)
            look.add(st);

        UniqueFd fds(::openat(table, (pid + "/fd").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fds.get() >= 0) {
            listDirectory(fds.get(), buffer, [&](const char* name) {
                struct stat target {};
                if (::fstatat(fds.get(), name, &target, 0) == 0)
                    look.add(target);
                return true;
            });
        }

        UniqueFd maps(::openat(table, (pid + "/maps").constData(), O_RDONLY | O_CLOEXEC));
        QByteArray text;
        if (maps.get() >= 0 && readAll(maps.get(), text)) {
            // Splits the maps text on newlines; a last line without a trailing newline is still
            // read.
            for (QByteArrayView rest(text); !rest.isEmpty();) {
                const qsizetype end = rest.indexOf('\n');
                readMapLine(end < 0 ? rest : rest.first(end), look);
                rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
            }
        }
    }

    QByteArray m_procRoot;
};

// Can ask only path by path once a batch reports something open, hence looksAtOnce is false.
class LsofProbe final : public OpenFileProbe {
public:
    LsofProbe(ProcessRunner runner, double timeLimit) : m_runner(std::move(runner)), m_timeLimit(timeLimit) {}

    bool looksAtOnce() const override { return false; }

    QList<bool> closed(const QStringList& paths, const CancellationTest& isCancelled) const override
    {
        QList<bool> answers(paths.size(), false);
        // One run over many paths costs about what one run costs (lsof reads every process
        // either way). It can only say "all closed"; anything else is asked path by path.
        constexpr qsizetype batch = 128;
        // Worked example: 300 paths give batches starting at 0, 128 and 256, the last holding 44
        // paths. A one-path batch skips the batch run so that the same run does not happen twice.
        for (qsizetype start = 0; start < paths.size(); start += batch) {
            const QStringList some = paths.mid(start, batch);
            if (some.size() > 1 && runSaysClosed(some, isCancelled)) {
                for (qsizetype i = 0; i < some.size(); ++i)
                    answers[start + i] = true;
                continue;
            }
            // A failed batch run says nothing about which path is open, so each path in it is
            // asked on its own.
            for (qsizetype i = 0; i < some.size(); ++i)
                answers[start + i] = runSaysClosed({some.at(i)}, isCancelled);
        }
        return answers;
    }

private:
    bool runSaysClosed(const QStringList& paths, const CancellationTest& isCancelled) const
    {
        // "-w": warnings about mounts lsof cannot examine (a FUSE or container mount) say
        // nothing about these files, and would otherwise make every file read as open.
        // "--" keeps a path beginning with "-" a path.
        try {
            // A missing cancellation test is replaced by neverCancelled(). "-t" makes lsof print
            // only process ids, so any output at all means some process holds a path.
            const ProcessResult result =
                m_runner.run(QStringLiteral("lsof"),
                             QStringList{QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("--")} + paths,
                             m_timeLimit, isCancelled ? isCancelled : neverCancelled());
            // Closed only for exit status 1 with both streams empty; every other status or output,
            // and any exception from the runner, counts as open.
            return result.status == 1 && result.stdout_.isEmpty() && result.stderr_.isEmpty();
        } catch (const std::exception&) {
            return false;
        }
    }

    ProcessRunner m_runner;
    double m_timeLimit;
};

} // namespace

// The default ignores the identities and asks about the paths, as lsof does.
QList<bool> OpenFileProbe::closedFiles(const QList<KnownFile>& files, const CancellationTest& isCancelled) const
{
    QStringList paths;
    for (const KnownFile& file : files)
        paths.append(file.path);
    return closed(paths, isCancelled);
}

std::shared_ptr<const OpenFileProbe> OpenFileProbe::lsof(ProcessRunner runner, double timeLimit)
{
    return std::make_shared<LsofProbe>(std::move(runner), timeLimit);
}

std::shared_ptr<const OpenFileProbe> OpenFileProbe::processTable(const QString& procRoot)
{
    return std::make_shared<ProcessTableProbe>(procRoot);
}

std::shared_ptr<const OpenFileProbe> OpenFileProbe::standard()
{
    // Chosen on the first call and then shared by all later calls; the probe is picked by whether
    // /proc/self/fd exists.
    static const std::shared_ptr<const OpenFileProbe> probe =
        ::access("/proc/self/fd", F_OK) == 0 ? processTable() : lsof();
    return probe;
}

} // namespace plenwick
