#include "Discovery/DuplicateScanner.h"

#include "Cleaning/Cleaner.h"
#include "Discovery/CandidateReader.h"
#include "Discovery/EarlyDigests.h"
#include "Discovery/FolderWalk.h"
#include "Discovery/FolderMarkers.h"
#include "Support/DescriptorIO.h"
#include "Platform/HomeLocations.h"
#include "Platform/Trash.h"
#include "Projects/ProjectDetector.h"
#include "Platform/DirectoryListing.h"
#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/PathBelow.h"
#include "Support/PathCodec.h"
#include "Support/ResolvedPath.h"
#include "Support/TaskGroup.h"
#include "Support/TextMarker.h"

#include <QDir>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace plenwick {

namespace {

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool lstatPath(const QString& path, struct stat* info)
{
    return !path.isEmpty() && !path.contains(QChar(0)) && ::lstat(PathCodec::encode(path).constData(), info) == 0;
}

// The home folder as it really is, all links resolved, and its device. A home reached through a
// link (a home that is a link, or "/home" leading to "/var/home") is the user's home all the
// same: the volume and link tests judge paths from here.
struct RealHome {
    QString path;
    quint64 device = 0;
};

std::optional<RealHome> realHomeOf(const QString& home)
{
    const std::optional<QString> real = resolvedPath(home);
    struct stat info {};
    if (!real || !lstatPath(*real, &info))
        return std::nullopt;
    return RealHome{*real, quint64(info.st_dev)};
}

// Whether `path` (below `home`) is reached from the home folder without a link: every folder on
// its way is a folder, and neither they nor the entry itself is a link, and the path names each
// step as it is (no "." or "..", no empty step), so that it leads where it reads. `reached`,
// where given, keeps each folder's answer for the next path asked about (a report's copies share
// their folders); without it every folder is looked at again.
bool reachedWithoutLinks(const QString& path, const QString& home, QHash<QString, bool>* reached = nullptr)
{
    const QString folder = parentOf(path);
    if (path.size() <= folder.size() + 1 || (folder != home && !folder.startsWith(home + u'/')))
        return false;
    const QStringList steps = path.mid(home.size() + 1).split(u'/');
    if (std::any_of(steps.cbegin(), steps.cend(), [](const QString& step) {
            return step.isEmpty() || step == QLatin1String(".") || step == QLatin1String("..");
        }))
        return false;
    QStringList asked;
    bool answer = true;
    for (QString at = folder; at != home; at = parentOf(at)) {
        if (reached) {
            if (const auto known = reached->constFind(at); known != reached->cend()) {
                answer = *known;
                break;
            }
        }
        asked.prepend(at);
    }
    // From the highest folder not yet answered down: each folder's answer is its parent's, and
    // its own status.
    for (const QString& at : asked) {
        struct stat status {};
        answer = answer && lstatPath(at, &status) && S_ISDIR(status.st_mode);
        if (reached)
            reached->insert(at, answer);
    }
    struct stat status {};
    return answer && lstatPath(path, &status) && !S_ISLNK(status.st_mode);
}

// Whether a folder from `path`'s parent up to `home` (both included, as far as they lie inside or
// are the home folder) is excluded by name or is a project, as `isProject` tells of a folder.
// `answers`, where given, keeps each folder's answer for the next path asked about: a folder's
// answer holds for every folder below it that is not excluded itself, so a folder is read once
// for all the paths below it; without it every folder is asked again.
template <typename IsProject>
bool excludedAbove(const QString& path, const QString& home, IsProject&& isProject,
                   QHash<QString, bool>* answers = nullptr)
{
    // The folders asked about on the way up, each answered as the first one answered above it.
    QStringList asked;
    const auto answer = [&](bool value) {
        if (answers) {
            for (const QString& folder : asked)
                answers->insert(folder, value);
        }
        return value;
    };
    for (QString folder = parentOf(path); !folder.isEmpty(); folder = parentOf(folder)) {
        if (folder != home && !folder.startsWith(home + u'/'))
            return answer(false);
        if (answers) {
            if (const auto known = answers->constFind(folder); known != answers->cend())
                return answer(*known);
        }
        asked.append(folder);
        if (DuplicateScanner::excluded().contains(lastComponent(folder)) || isProject(folder))
            return answer(true);
        if (folder == home || folder == QLatin1String("/"))
            return answer(false);
    }
    return answer(false);
}

// Ascending by Unicode scalar values (UTF-16 order differs for characters past U+FFFF).
bool scalarLess(const QString& a, const QString& b)
{
    const auto scalarAt = [](const QString& s, qsizetype& i) -> char32_t {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            i += 2;
            return QChar::surrogateToUcs4(u, s[i - 1].unicode());
        }
        ++i;
        return u;
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = scalarAt(a, i);
        const char32_t y = scalarAt(b, j);
        if (x != y)
            return x < y;
    }
    return i == a.size() && j < b.size();
}

DuplicateReport refusedReport(const QString& root)
{
    return DuplicateReport{root, {}, {root}, false};
}

// Keeps every answer of the open-file test recent: a file the test cleared is read only while
// that answer is at most a second old; older answers are renewed, all those still needed in one
// look. Shared by the comparison's tasks.
class OpenFileGate {
public:
    enum class Answer { closed, open, cancelled };
    static constexpr auto freshness = std::chrono::seconds(1);

    // Asks about the files of `buckets` (indices into `files`) in one look.
    OpenFileGate(const OpenFileProbe& probe, const QList<DuplicateFile>& files, const QList<QList<qsizetype>>& buckets,
                 const CancellationTest& isCancelled)
        : m_probe(probe), m_files(files), m_isCancelled(isCancelled), m_state(size_t(files.size()))
    {
        std::vector<qsizetype> all;
        for (const QList<qsizetype>& bucket : buckets)
            all.insert(all.end(), bucket.begin(), bucket.end());
        std::lock_guard<std::mutex> locker(m_lock);
        ask(all);
    }

    // Whether file `i` may be read now.
    Answer beforeRead(qsizetype i)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (cancelled())
            return Answer::cancelled;
        State& state = m_state[size_t(i)];
        if (state.answered && !state.closed)
            return Answer::open;
        const auto now = Clock::now();
        if (!state.answered || now - state.at > freshness) {
            // Renew every answer that will be needed and would soon expire, in one look.
            std::vector<qsizetype> stale{i};
            for (size_t j = 0; j < m_state.size(); ++j) {
                const State& other = m_state[j];
                if (qsizetype(j) != i && other.answered && other.closed && !other.finished && !other.reading
                    && now - other.at > freshness / 2)
                    stale.push_back(qsizetype(j));
            }
            ask(stale);
            if (cancelled())
                return Answer::cancelled;
        }
        state.reading = state.closed;
        return state.closed ? Answer::closed : Answer::open;
    }

    // File `i` is not being read now. (lsof would name this very process for a file it reads:
    // such a file is not asked about until then.)
    void paused(qsizetype i)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_state[size_t(i)].reading = false;
    }

    // File `i` will not be read again.
    void finished(qsizetype i)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_state[size_t(i)].finished = true;
        m_state[size_t(i)].reading = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct State {
        bool answered = false;
        bool closed = false;
        bool finished = false;
        bool reading = false;
        Clock::time_point at;
    };

    bool cancelled() const { return m_isCancelled && m_isCancelled(); }

    // A cancelled look answers nothing: its "open" may only mean it was cut short.
    void ask(const std::vector<qsizetype>& which)
    {
        if (which.empty() || cancelled())
            return;
        QList<OpenFileProbe::KnownFile> files;
        for (qsizetype i : which)
            files.append(OpenFileProbe::KnownFile{m_files.at(i).path, m_files.at(i).identity});
        const auto started = Clock::now();
        const QList<bool> answers = m_probe.closedFiles(files, m_isCancelled);
        if (cancelled())
            return;
        for (size_t k = 0; k < which.size(); ++k) {
            State& state = m_state[size_t(which[k])];
            state.answered = true;
            state.closed = answers.value(qsizetype(k), false);
            state.at = started;
        }
    }

    const OpenFileProbe& m_probe;
    const QList<DuplicateFile>& m_files;
    const CancellationTest& m_isCancelled;
    std::mutex m_lock;
    std::vector<State> m_state;
};

// What became of one file that shares its size with another.
struct Outcome {
    enum class Kind { notReached, skipped, dropped, hashed } kind = Kind::notReached;
    QString digest;
};

// Tests and hashes the files of the size buckets: every bucket in order, largest size first, its
// files in walk order. The result is what testing and hashing them one after another would give:
// a file is hashed only after the open-file test cleared it; a file whose first and last bytes
// no other file of its bucket shares cannot be in a group and is not read further; files up to
// twice a sample's size are hashed from that first read; a large file read while the walk went
// on keeps that digest when it is still unchanged; the rest are hashed whole, several at once.
class BucketComparison {
public:
    // More files of alike ends than this are hashed one by one (each read together holds a
    // descriptor open).
    static constexpr qsizetype readTogetherAtMost = 32;
    // Files this large are read on one thread while another hashes what was read.
    static constexpr qsizetype pipelinedFrom = 8 * CandidateReader::blockSize;

    BucketComparison(const QList<DuplicateFile>& files, const QList<QList<qsizetype>>& buckets,
                     const OpenFileProbe& probe, EarlyDigests* early, const CancellationTest& isCancelled)
        : m_files(files), m_buckets(buckets), m_early(early), m_isCancelled(isCancelled),
          m_outcomes(size_t(files.size())), m_gate(probe, files, buckets, isCancelled)
    {
    }

    std::vector<Outcome> run()
    {
        TaskGroup group;
        for (const QList<qsizetype>& bucket : m_buckets)
            group.run([this, &group, &bucket] { sample(bucket, group); });
        group.wait();
        return std::move(m_outcomes);
    }

private:
    bool cancelled() const { return m_isCancelled && m_isCancelled(); }

    // True when file `i` may be read; otherwise its outcome is set.
    bool mayRead(qsizetype i)
    {
        switch (m_gate.beforeRead(i)) {
        case OpenFileGate::Answer::closed:
            return true;
        case OpenFileGate::Answer::open:
            settle(i, Outcome::Kind::skipped);
            break;
        case OpenFileGate::Answer::cancelled:
            settle(i, Outcome::Kind::notReached);
            break;
        }
        return false;
    }

    // What became of file `i`; a reading of it begun while the walk went on is not needed now.
    void settle(qsizetype i, Outcome::Kind kind, const QString& digest = QString())
    {
        m_outcomes[size_t(i)] = Outcome{kind, digest};
        m_gate.finished(i);
        if (m_early)
            m_early->drop(m_files.at(i));
    }

    void sample(const QList<qsizetype>& bucket, TaskGroup& group)
    {
        constexpr qsizetype wholeBelow = 2 * CandidateReader::sampleSize;
        std::map<QByteArray, QList<qsizetype>> byEnds;
        for (qsizetype i : bucket) {
            // The rest of a cancelled bucket stays untested.
            if (cancelled())
                break;
            if (!mayRead(i))
                continue;
            const DuplicateFile& file = m_files.at(i);
            std::optional<CandidateReader> reader = CandidateReader::open(file);
            if (!reader) {
                settle(i, Outcome::Kind::skipped);
            } else if (qsizetype(file.logicalBytes) <= wholeBelow) {
                const std::optional<QString> digest = reader->digest(wholeBelow, m_isCancelled);
                settle(i, digest ? Outcome::Kind::hashed : Outcome::Kind::skipped, digest.value_or(QString()));
            } else if (const std::optional<QByteArray> ends = reader->ends()) {
                reader.reset();
                m_gate.paused(i);
                byEnds[*ends].append(i);
            } else {
                settle(i, Outcome::Kind::skipped);
            }
        }
        for (const auto& [ends, same] : byEnds) {
            if (same.size() < 2) {
                settle(same.first(), Outcome::Kind::dropped);
            } else {
                group.run([this, &group, same = same] { compareAlike(same, group); });
            }
        }
    }

    enum class Early { none, taken, settled };
    // The digest of file `i` read while the walk went on, when the open-file test clears the file
    // now and it still is the file read then, unchanged since (taken); `settled` when the test
    // did not clear it or the comparison was cancelled; `none` when it must be read now.
    //
    // Waits for a reading under way: a task blocking on something other than a group, allowed
    // here because that reading runs on a thread of its own that needs no task to finish.
    Early takeEarly(qsizetype i)
    {
        const DuplicateFile& file = m_files.at(i);
        if (!m_early || !m_early->holds(file))
            return Early::none;
        // The test then speaks of the file as it is now.
        const std::optional<EarlyDigests::Early> early = m_early->take(file);
        if (!mayRead(i))
            return Early::settled;
        if (!early)
            return Early::none;
        const std::optional<CandidateReader> reader = CandidateReader::open(file);
        if (!reader || !reader->openedAsBefore(early->status))
            return Early::none;
        settle(i, Outcome::Kind::hashed, early->digest);
        return Early::taken;
    }

    // Files of one bucket whose ends are alike.
    void compareAlike(const QList<qsizetype>& same, TaskGroup& group)
    {
        QList<qsizetype> rest;
        bool anyEarly = false;
        for (qsizetype i : same) {
            switch (takeEarly(i)) {
            case Early::taken:
                anyEarly = true;
                break;
            case Early::settled:
                break;
            case Early::none:
                rest.append(i);
                break;
            }
        }
        if (rest.isEmpty())
            return;
        if (anyEarly || rest.size() > readTogetherAtMost) {
            // Beside a file hashed early, each is hashed whatever the others hold.
            for (qsizetype i : rest)
                group.run([this, i] { hashWhole(i); });
        } else {
            hashTogether(rest);
        }
    }

    // Files whose ends are alike, read side by side: identical ones cost one digest, and a file
    // that parts from the others is not read to its end.
    void hashTogether(const QList<qsizetype>& same)
    {
        std::vector<CandidateReader> readers;
        std::vector<qsizetype> files;
        for (qsizetype i : same) {
            if (cancelled()) {
                settle(i, Outcome::Kind::notReached);
                continue;
            }
            if (!mayRead(i))
                continue;
            std::optional<CandidateReader> reader = CandidateReader::open(m_files.at(i));
            if (!reader) {
                settle(i, Outcome::Kind::skipped);
                continue;
            }
            readers.push_back(std::move(*reader));
            files.push_back(i);
        }
        const std::vector<CandidateReader::JointDigest> digests = files.size() < 2
            ? std::vector<CandidateReader::JointDigest>(files.size(),
                                                        {CandidateReader::JointDigest::Kind::distinct, {}})
            : CandidateReader::digestTogether(readers, m_isCancelled);
        readers.clear();
        for (size_t k = 0; k < files.size(); ++k) {
            switch (digests[k].kind) {
            case CandidateReader::JointDigest::Kind::hashed:
                settle(files[k], Outcome::Kind::hashed, digests[k].digest);
                break;
            case CandidateReader::JointDigest::Kind::failed:
                settle(files[k], Outcome::Kind::skipped);
                break;
            case CandidateReader::JointDigest::Kind::distinct:
                settle(files[k], Outcome::Kind::dropped);
                break;
            }
        }
    }

    void hashWhole(qsizetype i)
    {
        if (cancelled()) {
            settle(i, Outcome::Kind::notReached);
            return;
        }
        if (!mayRead(i))
            return;
        const DuplicateFile& file = m_files.at(i);
        std::optional<QString> digest;
        if (file.logicalBytes < quint64(pipelinedFrom)) {
            digest = DuplicateScanner::hash(file, m_isCancelled);
        } else if (std::optional<CandidateReader> reader = CandidateReader::open(file)) {
            digest = reader->digestWhileReading(m_isCancelled);
        }
        settle(i, digest ? Outcome::Kind::hashed : Outcome::Kind::skipped, digest.value_or(QString()));
    }

    const QList<DuplicateFile>& m_files;
    const QList<QList<qsizetype>>& m_buckets;
    EarlyDigests* m_early;
    const CancellationTest& m_isCancelled;
    std::vector<Outcome> m_outcomes;
    OpenFileGate m_gate;
};

QSet<QString> namesRefusedInTrash(const QString& configHome, const QString& home)
{
    QSet<QString> names(SafetyGuard::forbiddenComponents().cbegin(), SafetyGuard::forbiddenComponents().cend());
    names.unite(DuplicateScanner::excluded());
    // Linux's own names for the user's folders, and the folders this user's desktop names itself.
    for (const QString& name : HomeLocations::linuxUserFolders())
        names.insert(name);
    for (const QString& name : DuplicateScanner::userFolderNames(configHome, home))
        names.insert(name);
    return names;
}

QString standardConfigHome(const QString& home)
{
    const QString config = PathCodec::decode(qgetenv("XDG_CONFIG_HOME"));
    if (config.startsWith(u'/'))
        return QDir::cleanPath(config);
    return home + QStringLiteral("/.config");
}

} // namespace

DuplicateScanner::DuplicateScanner()
    : moveToTrash(
        [](const QString& home, const QString& path, const PathIdentity& identity, const std::function<bool()>& keep) {
            return Trash::standard()->moveToTrashIf(home, path, identity, keep);
        }),
      openFiles(OpenFileProbe::standard())
{
}

const QSet<QString>& DuplicateScanner::sourceExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("swift"),  QStringLiteral("js"),     QStringLiteral("ts"),   QStringLiteral("tsx"),
        QStringLiteral("jsx"),    QStringLiteral("py"),     QStringLiteral("rs"),   QStringLiteral("go"),
        QStringLiteral("c"),      QStringLiteral("h"),      QStringLiteral("cpp"),  QStringLiteral("java"),
        QStringLiteral("kt"),     QStringLiteral("rb"),     QStringLiteral("php"),  QStringLiteral("sh"),
        QStringLiteral("json"),   QStringLiteral("yaml"),   QStringLiteral("yml"),  QStringLiteral("toml"),
        QStringLiteral("lock"),   QStringLiteral("env"),    QStringLiteral("sql"),  QStringLiteral("ipynb"),
        QStringLiteral("dart"),   QStringLiteral("m"),      QStringLiteral("mm"),   QStringLiteral("cs"),
        QStringLiteral("vue"),    QStringLiteral("svelte"), QStringLiteral("tf"),   QStringLiteral("hcl"),
        QStringLiteral("gradle"), QStringLiteral("xml"),    QStringLiteral("html"), QStringLiteral("css"),
        QStringLiteral("scss"),   QStringLiteral("hpp"),    QStringLiteral("cc"),   QStringLiteral("kts"),
        QStringLiteral("ex"),     QStringLiteral("exs"),    QStringLiteral("erl"),  QStringLiteral("hs"),
        QStringLiteral("r"),      QStringLiteral("lua"),    QStringLiteral("pl"),
    };
    return extensions;
}

const QSet<QString>& DuplicateScanner::excluded()
{
    static const QSet<QString> names = [] {
        QSet<QString> set{
            QStringLiteral(".git"),        QStringLiteral(".cache"), QStringLiteral(".npm"),
            QStringLiteral(".pnpm-store"), QStringLiteral(".cargo"), QStringLiteral(".pub-cache"),
            QStringLiteral(".gradle"),     QStringLiteral(".venv"),  QStringLiteral(".terraform"),
            QStringLiteral("Library"),     QStringLiteral("Caches"), QStringLiteral("vendor"),
            QStringLiteral(".aws"),        QStringLiteral(".ssh"),   QStringLiteral(".ollama"),
        };
        const QList<QString> generated = ProjectDetector::artifactNames().keys();
        for (const QString& name : generated)
            set.insert(name);
        return set;
    }();
    return names;
}

bool DuplicateScanner::isProject(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return true;
    const UniqueFd folder(::open(PathCodec::encode(path).constData(), kOpenDirectoryFlags & ~O_NOFOLLOW));
    bool marker = false;
    const ListingBuffer buffer;
    const bool listed = folder.get() >= 0 && listDirectory(folder.get(), buffer, [&](const char* name) {
                            marker = isProjectMarker(QByteArrayView(name, qsizetype(std::strlen(name))));
                            return !marker;
                        });
    return !listed || marker;
}

bool DuplicateScanner::hasExcludedAncestor(const QString& path, const QString& home)
{
    return excludedAbove(path, home, &DuplicateScanner::isProject);
}

bool DuplicateScanner::isClosed(const QString& path, const CancellationTest& isCancelled)
{
    return OpenFileProbe::standard()->isClosed(path, isCancelled);
}

std::optional<QString> DuplicateScanner::hash(const DuplicateFile& file, const CancellationTest& isCancelled)
{
    std::optional<CandidateReader> reader = CandidateReader::open(file);
    if (!reader)
        return std::nullopt;
    return reader->digest(CandidateReader::blockSize, isCancelled);
}

QStringList DuplicateScanner::userFolderNames(const QString& configHome, const QString& home)
{
    static const QSet<QByteArray> keys{"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR",
                                       "XDG_MUSIC_DIR",   "XDG_PICTURES_DIR",  "XDG_VIDEOS_DIR"};
    QStringList names;
    const QString file = configHome + QStringLiteral("/user-dirs.dirs");
    if (configHome.isEmpty() || file.contains(QChar(0)))
        return names;
    // Never waits on something that only looks like a file.
    UniqueFd fd(::open(PathCodec::encode(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    QByteArray text;
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || !readAll(fd.get(), text))
        return names;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith('#') || equals < 0 || !keys.contains(line.left(equals).trimmed()))
            continue;
        QByteArray value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            QByteArray unquoted;
            for (qsizetype i = 1; i + 1 < value.size(); ++i) {
                if (value.at(i) == '\\' && i + 2 < value.size())
                    ++i;
                unquoted.append(value.at(i));
            }
            value = unquoted;
        }
        QString folder = PathCodec::decode(value);
        if (folder == QLatin1String("$HOME") || folder.startsWith(QLatin1String("$HOME/")))
            folder = home + folder.mid(5);
        folder = QDir::cleanPath(folder);
        if (!folder.startsWith(home + u'/'))
            continue;
        const QString first = folder.mid(home.size() + 1).section(u'/', 0, 0);
        if (!first.isEmpty() && !names.contains(first))
            names.append(first);
    }
    return names;
}

DuplicateReport DuplicateScanner::scan(const QString& rootPath, const QString& home,
                                       const CancellationTest& isCancelled) const
{
    const QString root = HomePath::standardized(rootPath, home);
    if (!root.startsWith(home + u'/') || hasExcludedAncestor(root, home))
        return refusedReport(root);
    struct stat rootInfo {};
    if (!lstatPath(root, &rootInfo) || !S_ISDIR(rootInfo.st_mode))
        return refusedReport(root);
    const std::optional<RealHome> realHome = realHomeOf(home);
    if (!realHome || realHome->device != quint64(rootInfo.st_dev) || !reachedWithoutLinks(root, home))
        return refusedReport(root);

    DuplicateReport report;
    report.root = root;
    const QDateTime current = clock.now();
    const std::shared_ptr<const OpenFileProbe> probe = openFiles ? openFiles : OpenFileProbe::standard();
    // Goes before the comparison returns: no reading is left behind.
    std::optional<EarlyDigests> early;
    FoundAhead foundAhead;
    if (earlyDigestAtLeast > 0 && !probe->countsOwnReads()) {
        early.emplace(probe, isCancelled, earlyDigestAtLeast, std::max(1, TaskGroup::concurrency() / 2));
        foundAhead.from = earlyDigestAtLeast;
        foundAhead.found = [&early](const QString& path, const struct stat& status) { early->found(path, status); };
    }
    FolderWalkResult walked =
        walkFolder(root, rootInfo, pathLimit, current.toMSecsSinceEpoch(), isCancelled, std::nullopt, foundAhead);
    report.skipped = std::move(walked.skipped);
    const QList<DuplicateFile>& candidates = walked.candidates;

    // Size buckets of two or more, largest size first, each in walk order.
    QMap<quint64, QList<qsizetype>> bySize;
    for (qsizetype i = 0; i < candidates.size(); ++i)
        bySize[candidates.at(i).logicalBytes].append(i);
    QList<QList<qsizetype>> buckets;
    for (auto it = bySize.cbegin(); it != bySize.cend(); ++it) {
        if (it.value().size() > 1)
            buckets.prepend(it.value());
    }

    if (early) {
        // Files found ahead beyond the path limit, or whose partner lies beyond it, are not read.
        QSet<QString> compared;
        for (const QList<qsizetype>& bucket : buckets) {
            for (qsizetype i : bucket)
                compared.insert(candidates.at(i).path);
        }
        early->keepOnly(compared);
    }
    if (!buckets.isEmpty()) {
        const std::vector<Outcome> outcomes =
            BucketComparison(candidates, buckets, *probe, early ? &*early : nullptr, isCancelled).run();
        QHash<QString, QList<DuplicateFile>> byDigest;
        for (const QList<qsizetype>& bucket : buckets) {
            for (qsizetype i : bucket) {
                const Outcome& outcome = outcomes[size_t(i)];
                if (outcome.kind == Outcome::Kind::skipped)
                    report.skipped.append(candidates.at(i).path);
                else if (outcome.kind == Outcome::Kind::hashed)
                    byDigest[outcome.digest].append(candidates.at(i));
            }
        }
        for (auto it = byDigest.begin(); it != byDigest.end(); ++it) {
            if (it.value().size() < 2)
                continue;
            QList<DuplicateFile> files = it.value();
            std::sort(files.begin(), files.end(),
                      [](const DuplicateFile& a, const DuplicateFile& b) { return scalarLess(a.path, b.path); });
            report.groups.append(DuplicateGroup{it.key(), files});
        }
        std::sort(report.groups.begin(), report.groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
            const quint64 x = a.files.first().logicalBytes;
            const quint64 y = b.files.first().logicalBytes;
            return x != y ? x > y : a.hash < b.hash;
        });
    }
    report.cancelled = isCancelled && isCancelled();
    return report;
}

namespace {

ReceiptEntry trashEntry(const DuplicateFile& candidate, RemovalMethod method, quint64 bytes, const QString& note)
{
    ReceiptEntry entry;
    entry.itemID = candidate.path;
    entry.moduleID = ModuleID::tools;
    entry.title = lastComponent(candidate.path);
    entry.paths = QStringList{candidate.path};
    entry.bytes = bytes;
    entry.method = method;
    entry.regeneratedBy = Regeneration::action(PLENWICK_TEXT("Restore from Trash or copy the retained archive"));
    entry.note = note;
    entry.classification = Classification::review;
    entry.action = CoreStrings::localizedf(QStringLiteral("Move to Trash: %@"), candidate.path);
    return entry;
}

} // namespace

namespace {

// What the copies of one report find on their way up from their folders, each folder read once
// for the report: a report of thousands of copies in one folder lists that folder once, not once
// a copy.
class ReportFolders {
public:
    explicit ReportFolders(QString home) : m_home(std::move(home)) {}

    // hasExcludedAncestor(path, home), from what the report's earlier copies found on the way.
    bool excludedAbove(const QString& path)
    {
        return plenwick::excludedAbove(path, m_home, &DuplicateScanner::isProject, &m_excluded);
    }

    // reachedWithoutLinks(path, home), from what the report's earlier copies found on the way.
    bool reachedWithoutLinks(const QString& path) { return plenwick::reachedWithoutLinks(path, m_home, &m_reached); }

    // The home folder as it really is, read once for the report.
    const std::optional<RealHome>& realHome()
    {
        if (!m_realHome)
            m_realHome = realHomeOf(m_home);
        return *m_realHome;
    }

private:
    QString m_home;
    QHash<QString, bool> m_excluded;
    QHash<QString, bool> m_reached;
    std::optional<std::optional<RealHome>> m_realHome;
};

// The rules of a copy's path that no later check can change: where it lies, what it is. Made
// once for a report; `whyStays` reads the file system (the home folder, links, the folders
// above): once for the whole report where it says which copies stay, afresh for each copy where
// it stands right before that copy's move.
class PathRules {
public:
    enum class Reading { onceForTheReport, afreshEachTime };

    PathRules(const DuplicateReport& report, const SafetyGuard& safety, const QString& configHome, Reading reading,
              const std::shared_ptr<const FolderNotices>& notices = nullptr)
        : m_report(report), m_safety(safety), m_home(safety.home),
          m_refusedNames(namesRefusedInTrash(configHome.isEmpty() ? standardConfigHome(m_home) : configHome, m_home))
    {
        if (reading == Reading::onceForTheReport)
            m_folders.emplace(m_home);
        else
            m_markers.emplace(notices);
    }

    // Why `file` can never be moved to the Trash, or nothing when its path allows it.
    std::optional<QString> whyStays(const DuplicateFile& file) const
    {
        const QString& home = m_home;
        if (!file.path.startsWith(home + u'/'))
            return CoreStrings::localized(
                QStringLiteral("Only copies inside the home folder can be moved to the Trash."));
        if (!file.isDeveloperExport())
            return CoreStrings::localized(
                QStringLiteral("Only .ipa, .apk, .aab and .whl exports can be moved to the Trash."));
        const std::optional<RealHome> realHome = m_folders ? m_folders->realHome() : realHomeOf(home);
        if (!realHome || realHome->device != file.identity.device)
            return CoreStrings::localized(QStringLiteral("It is on another volume than the home folder."));
        const QStringList below = file.path.mid(home.size() + 1).split(u'/', Qt::SkipEmptyParts);
        for (const QString& component : below) {
            if (m_refusedNames.contains(component))
                return CoreStrings::localizedf(QStringLiteral("Copies inside %@ always stay where they are."),
                                               PathCodec::displayable(component));
        }
        // The guard's own test: "~", entries relative to the home folder and links all count.
        if (const std::optional<QString> entry = m_safety.protectedEntryHolding(file.path))
            return CoreStrings::localizedf(QStringLiteral("It is inside a protected path: %@"), *entry);
        if (!file.path.startsWith(m_report.root + u'/'))
            return CoreStrings::localized(QStringLiteral("It lies outside the compared folder."));
        if (m_folders ? !m_folders->reachedWithoutLinks(file.path) : !reachedWithoutLinks(file.path, home))
            return CoreStrings::localized(QStringLiteral("It is reached through a link."));
        // Right before a move, each folder above is asked again: a marker made since the
        // comparison keeps the copy where it is.
        if (m_folders ? m_folders->excludedAbove(file.path)
                      : excludedAbove(file.path, home,
                                      [this](const QString& folder) { return m_markers->isProject(folder); }))
            return CoreStrings::localized(QStringLiteral("It is inside a project or a folder Plenwick leaves alone."));
        return std::nullopt;
    }

    // Whether nothing but the file system may keep `file`: the rules of its path that read
    // nothing (the home folder, an export, the names on its way, the compared folder) let it go.
    bool mayGoByName(const DuplicateFile& file) const
    {
        if (!file.path.startsWith(m_home + u'/') || !file.isDeveloperExport()
            || !file.path.startsWith(m_report.root + u'/'))
            return false;
        const QStringList below = file.path.mid(m_home.size() + 1).split(u'/', Qt::SkipEmptyParts);
        return std::none_of(below.cbegin(), below.cend(),
                            [this](const QString& component) { return m_refusedNames.contains(component); });
    }

private:
    const DuplicateReport& m_report;
    const SafetyGuard& m_safety;
    QString m_home;
    QSet<QString> m_refusedNames;
    mutable std::optional<ReportFolders> m_folders;
    mutable std::optional<FolderMarkers> m_markers;
};

// The move's answers of the open-file test. One look at the processes answers for the copies
// about to be handled, and serves each whose turn comes while it is as recent as the look
// before a copy's hold was without batches: there, the kept copy was looked at, then the
// candidate (a look as long again), and only then held. So a look serves until twice its own
// length has passed since it began (at most a second, as the comparison's answers); a copy that
// comes later waits for the next look.
class MoveLook {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto servesAtMost = std::chrono::seconds(1);

    // Whether the last look answered about `path` and is still recent at `now`.
    bool serves(const QString& path, Clock::time_point now) const { return now <= m_until && m_closed.contains(path); }
    bool closed(const QString& path) const { return m_closed.value(path, false); }

    // A look at `paths`, timed on `now`. A look cut short by the cancellation answers "open".
    void take(const OpenFileProbe& probe, const QStringList& paths, const CancellationTest& isCancelled,
              const std::function<Clock::time_point()>& now)
    {
        const Clock::time_point started = now();
        const QList<bool> answers = probe.closed(paths, isCancelled);
        const Clock::time_point ended = now();
        m_closed.clear();
        for (qsizetype i = 0; i < paths.size(); ++i)
            m_closed.insert(paths.at(i), answers.value(i, false) && m_closed.value(paths.at(i), true));
        m_until = started + std::min<Clock::duration>(2 * (ended - started), servesAtMost);
    }

private:
    QHash<QString, bool> m_closed;
    Clock::time_point m_until;
};

} // namespace

QHash<QString, QString> DuplicateScanner::copiesThatStay(const DuplicateReport& report, const SafetyGuard& safety) const
{
    const PathRules rules(report, safety, configHome, PathRules::Reading::onceForTheReport);
    QHash<QString, QString> staying;
    for (const DuplicateGroup& group : report.groups) {
        for (const DuplicateFile& file : group.files) {
            if (std::optional<QString> reason = rules.whyStays(file))
                staying.insert(file.path, *reason);
        }
    }
    return staying;
}

Receipt DuplicateScanner::trash(const DuplicateReport& report, const QSet<QString>& selection,
                                const SafetyGuard& safety, const CancellationTest& isCancelled) const
{
    const QString& home = safety.home;
    const PathRules rules(report, safety, configHome, PathRules::Reading::afreshEachTime, folderNotices);
    const CancellationTest cancelTest = isCancelled ? isCancelled : neverCancelled();
    const OpenFileProbe& probe = openFiles ? *openFiles : *OpenFileProbe::standard();
    const std::function<MoveLook::Clock::time_point()> now =
        steadyClock ? steadyClock : [] { return MoveLook::Clock::now(); };
    // A copy read whole with `digest` as its content, and held so from before it was read until
    // the reader is let go: whoever opens it to write meanwhile waits, and is seen.
    const auto heldWith = [&](const DuplicateFile& file, const QString& digest) -> std::optional<CandidateReader> {
        std::optional<CandidateReader> reader = CandidateReader::open(file);
        if (!reader || !reader->holdStill()
            || reader->digest(CandidateReader::blockSize, cancelTest) != std::optional<QString>(digest))
            return std::nullopt;
        return reader;
    };
    struct Held {
        CandidateReader kept;
        CandidateReader candidate;
    };

    // Each candidate in report and path order, with the copy that stays beside it.
    struct Turn {
        const DuplicateGroup* group;
        const DuplicateFile* candidate;
        std::optional<DuplicateFile> kept;
    };
    std::vector<Turn> turns;
    for (const DuplicateGroup& group : report.groups) {
        std::optional<DuplicateFile> kept;
        for (const DuplicateFile& file : group.files) {
            if (!selection.contains(file.path) && !kept)
                kept = file;
        }
        for (const DuplicateFile& file : group.files) {
            if (selection.contains(file.path))
                turns.push_back(Turn{&group, &file, kept});
        }
    }

    // The cheap tests, first for every candidate: nothing is read for a candidate that a path
    // rule refuses, and no look at the processes is made for it (a look made for a candidate
    // before it may have asked about it too; that answer goes unused).
    const auto passesPathRules = [&](const Turn& turn) {
        return !report.cancelled && !rules.whyStays(*turn.candidate) && turn.kept;
    };
    // Those of them that read nothing, for a candidate asked about ahead of its turn.
    const auto passesNameRules = [&](const Turn& turn) {
        return !report.cancelled && turn.kept && rules.mayGoByName(*turn.candidate);
    };
    MoveLook look;
    // How many candidates the next look asks about: twice as many as the last one served.
    qsizetype lookAhead = 8;
    qsizetype served = 0;

    // Every test a candidate must pass right before it is moved, cheapest first. Both copies
    // stay held from their reading until the move is done, so the copy that stays is the content
    // verified, not what it was a moment before: a write into either since refuses the move, and
    // one asked for after these tests waits until the move is done.
    const auto mayMove = [&](size_t at) -> std::optional<Held> {
        const Turn& turn = turns[at];
        const DuplicateFile& candidate = *turn.candidate;
        if (!passesPathRules(turn))
            return std::nullopt;
        const DuplicateFile& kept = *turn.kept;
        if (!look.serves(kept.path, now()) || !look.serves(candidate.path, now())) {
            // One look for this candidate and those after it whose names let them go (their
            // turn tests the rest again); a system whose test costs a look per file asks about
            // this one alone.
            if (served > 0)
                lookAhead = std::clamp<qsizetype>(2 * served, 1, moveBatch);
            QStringList paths{kept.path, candidate.path};
            const qsizetype most = probe.looksAtOnce() ? std::max<qsizetype>(lookAhead, 1) : 1;
            for (size_t next = at + 1; next < turns.size() && paths.size() < 2 * most; ++next) {
                if (passesNameRules(turns[next]))
                    paths << turns[next].kept->path << turns[next].candidate->path;
            }
            look.take(probe, paths, cancelTest, now);
            served = 0;
        }
        ++served;
        if (!look.closed(kept.path) || !look.closed(candidate.path))
            return std::nullopt;
        std::optional<CandidateReader> keptCopy = heldWith(kept, turn.group->hash);
        if (!keptCopy)
            return std::nullopt;
        std::optional<CandidateReader> candidateCopy = heldWith(candidate, turn.group->hash);
        if (!candidateCopy || PathIdentity::read(candidate.path) != std::optional<PathIdentity>(candidate.identity))
            return std::nullopt;
        if (!keptCopy->stillHeld() || !candidateCopy->stillHeld()
            || PathIdentity::read(kept.path) != std::optional<PathIdentity>(kept.identity))
            return std::nullopt;
        return Held{std::move(*keptCopy), std::move(*candidateCopy)};
    };

    const auto refusal = [] {
        return CoreStrings::localized(QStringLiteral(
            "A verified unchanged copy must remain; only developer export archives can be moved to Trash."));
    };

    Receipt receipt;
    receipt.id = QUuid::createUuid();
    for (size_t at = 0; at < turns.size(); ++at) {
        const DuplicateFile& candidate = *turns[at].candidate;
        if (cancelTest()) {
            receipt.performedAt = clock.nowInWholeSeconds();
            return receipt;
        }
        const std::optional<Held> held = mayMove(at);
        if (!held) {
            receipt.entries.append(trashEntry(candidate, RemovalMethod::refused, 0, refusal()));
            continue;
        }
        const DuplicateFile& kept = *turns[at].kept;
        // The lease keeps the copy that stays from being written, not from being renamed over,
        // deleted or replaced by a link: once the candidate is in the Trash, the kept path must
        // still name the very copy verified, with a link left, or the candidate goes back.
        const auto keptStays = [&held, &kept] { return held->kept.stillHeld() && held->kept.namedBy(kept.path); };
        try {
            const Trash::Move move = moveToTrash(home, candidate.path, candidate.identity, keptStays);
            if (move.kept) {
                receipt.entries.append(
                    trashEntry(candidate, RemovalMethod::trashed, candidate.allocatedBytes,
                               CoreStrings::localizedf(QStringLiteral("Kept identical copy: %@"), kept.path)));
            } else if (!move.location) {
                receipt.entries.append(trashEntry(candidate, RemovalMethod::refused, 0, refusal()));
            } else {
                // In the Trash, and something took its name meanwhile: the Trash is its way back.
                ReceiptEntry entry = trashEntry(candidate, RemovalMethod::trashed, candidate.allocatedBytes,
                                                CoreStrings::localized(
                                                    QStringLiteral("The copy that was to stay changed while this one "
                                                                   "moved, and something else now has this one's name: "
                                                                   "restore it from the Trash under another name.")));
                entry.trashedPaths = QStringList{*move.location};
                receipt.entries.append(entry);
            }
        } catch (const std::exception& error) {
            receipt.entries.append(trashEntry(candidate, RemovalMethod::failed, 0, Cleaner::errorReason(error)));
        }
    }
    receipt.performedAt = clock.nowInWholeSeconds();
    return receipt;
}

} // namespace plenwick
