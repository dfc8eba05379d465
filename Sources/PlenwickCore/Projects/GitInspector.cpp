#include "Projects/GitInspector.h"

#include "Support/PathCodec.h"

#include "Support/ResolvedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <charconv>
#include <cstdlib>
#include <sys/stat.h>

#include "Support/CoreStrings.h"
#include "Support/TextTrim.h"

namespace plenwick {

namespace {

// Options in front of every git command. core.fsmonitor names a program that "git status" would
// start: a repository's own configuration must not get to run anything during a scan.
QStringList safetyOptions()
{
    return {QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false")};
}

// git looks for a repository upwards from the folder it runs in. A project whose own ".git" git
// cannot use (an empty or damaged folder) would otherwise be read as whatever repository encloses
// it, such as a home folder kept under version control, and borrow that repository's evidence.
// Stopping the search at the folder's parent makes such a reading fail instead.
QStringList ceilingVariables(const QString& directory)
{
    const QString clean = QDir::cleanPath(directory);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QStringLiteral("/") : clean.left(slash);
    return {QStringLiteral("GIT_CEILING_DIRECTORIES=") + parent};
}

QStringList nonEmptyLines(const QString& text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

QStringList whiteSpacePieces(const QString& line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return line.split(blanks, Qt::SkipEmptyParts);
}

// First occurrences kept, in order.
QStringList withoutRepeats(QStringList items)
{
    items.removeDuplicates();
    return items;
}

// Strict decimal reading: optional sign, digits, nothing else; none when out of range.
std::optional<qint64> strictNumber(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin < '0' || *begin > '9')
        return std::nullopt;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<QDateTime> modificationDate(const QString& path)
{
    struct stat info {};
    if (::lstat(PathCodec::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

// The path with symbolic links resolved; unchanged when it cannot be resolved.
QString resolved(const QString& path)
{
    return resolvedPath(path).value_or(QDir::cleanPath(path));
}

// True when the candidate folder, or a folder between the project and it, holds a ".git" of its
// own: what lies there belongs to another repository, whose ignore rules, tracked files and
// unpushed work the project's git knows nothing about.
bool belongsToNestedRepository(const QString& projectPath, const QString& relativeForm, const QString& candidate)
{
    auto holdsGit = [](const QString& folder) {
        struct stat info {};
        return ::lstat(PathCodec::encode(folder + QStringLiteral("/.git")).constData(), &info) == 0;
    };
    if (relativeForm == candidate)
        return holdsGit(candidate);
    QString folder = projectPath;
    for (const QString& component : relativeForm.split(u'/', Qt::SkipEmptyParts)) {
        folder += u'/' + component;
        if (holdsGit(folder))
            return true;
    }
    return false;
}

} // namespace

qint64 GitInspector::parseCount(const QString& text)
{
    return strictNumber(QStringView(text).trimmed()).value_or(0);
}

QStringList GitInspector::remoteNames(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines) {
        const QStringList pieces = whiteSpacePieces(line);
        if (!pieces.isEmpty())
            names.append(pieces.first());
    }
    return withoutRepeats(names);
}

QStringList GitInspector::remoteURLs(const QStringList& lines)
{
    QStringList urls;
    for (const QString& line : lines) {
        const QStringList pieces = whiteSpacePieces(line);
        if (pieces.size() >= 2)
            urls.append(pieces.at(1));
    }
    return withoutRepeats(urls);
}

QHash<QString, QString> GitInspector::remotePushURLs(const QStringList& lines)
{
    // "name<TAB>url (push)": the address is everything between the name and the marker, so a
    // local path holding spaces stays whole.
    static const QString marker = QStringLiteral("(push)");
    QHash<QString, QString> urls;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.endsWith(marker))
            continue;
        const QStringList pieces = whiteSpacePieces(trimmed);
        if (pieces.size() < 3)
            continue;
        const QString& name = pieces.first();
        const QString url = trimmed.mid(name.size(), trimmed.size() - name.size() - marker.size()).trimmed();
        if (!url.isEmpty() && !urls.contains(name))
            urls.insert(name, url);
    }
    return urls;
}

GitState GitInspector::parse(const QString& status, const QStringList& remotes, bool hasStashes)
{
    static const QString head = QStringLiteral("# branch.head ");
    static const QString upstreamPrefix = QStringLiteral("# branch.upstream ");
    static const QString aheadBehind = QStringLiteral("# branch.ab ");

    std::optional<QString> branch;
    std::optional<QString> upstream;
    qint64 unpushed = 0;
    qint64 modified = 0;
    qint64 untracked = 0;
    for (const QString& line : nonEmptyLines(status)) {
        if (line.startsWith(head)) {
            const QString rest = line.mid(head.size());
            branch = rest == QStringLiteral("(detached)") ? std::nullopt : std::optional<QString>(rest);
        } else if (line.startsWith(upstreamPrefix)) {
            upstream = line.mid(upstreamPrefix.size());
        } else if (line.startsWith(aheadBehind)) {
            const QStringList pieces = line.mid(aheadBehind.size()).split(u' ', Qt::SkipEmptyParts);
            if (!pieces.isEmpty() && pieces.first().startsWith(u'+'))
                unpushed = strictNumber(QStringView(pieces.first()).mid(1)).value_or(0);
        } else if (line.startsWith(QStringLiteral("1 ")) || line.startsWith(QStringLiteral("2 "))
                   || line.startsWith(QStringLiteral("u "))) {
            ++modified;
        } else if (line.startsWith(QStringLiteral("? "))) {
            ++untracked;
        }
    }
    return GitState(true, remotes, branch, upstream, unpushed, modified, untracked, hasStashes);
}

GitInspector::Run GitInspector::runFunction(const CancellationTest& isCancelled) const
{
    const ProcessRunner processes = runner;
    const CancellationTest cancelled = isCancelled ? isCancelled : neverCancelled();
    return [processes, cancelled](const QString& directory, const QStringList& arguments) -> std::optional<QString> {
        QStringList all = safetyOptions();
        all << QStringLiteral("--no-optional-locks") << QStringLiteral("-C") << directory;
        all += arguments;
        try {
            const ProcessResult result = processes.run(QStringLiteral("git"), all, timeLimit, cancelled, {}, ProcessRunner::gitVariables(),
                                                        ceilingVariables(directory));
            if (result.status != 0)
                return std::nullopt;
            return result.stdout_;
        } catch (...) {
            return std::nullopt;
        }
    };
}

GitState GitInspector::inspect(const QString& path, const CancellationTest& isCancelled) const
{
    struct stat info {};
    if (::lstat(PathCodec::encode(path + QStringLiteral("/.git")).constData(), &info) != 0)
        return GitState::notARepository();

    const Run run = runFunction(isCancelled);
    bool complete = true;
    auto reading = [&](const QStringList& arguments) {
        const std::optional<QString> out = run(path, arguments);
        if (!out)
            complete = false;
        return out.value_or(QString());
    };

    const QString remoteText = reading({QStringLiteral("remote"), QStringLiteral("-v")});
    const QString stashText = reading({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"), QStringLiteral("refs/stash")});
    const QString branchText = reading({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:short)"), QStringLiteral("refs/heads")});
    const QString countText = reading({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("--branches"),
                                       QStringLiteral("--not"), QStringLiteral("--remotes")});
    const QString statusText = reading({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                                        QStringLiteral("--untracked-files=normal")});

    const QStringList remoteLines = nonEmptyLines(remoteText);
    const bool hasStashes = !stashText.trimmed().isEmpty();
    GitState state = parse(statusText, remoteNames(remoteLines), hasStashes);
    state.localBranches = nonEmptyLines(branchText);
    state.localOnlyCommits = parseCount(countText);
    state.remoteURLs = remoteURLs(remoteLines);
    state.remotePushURLs = remotePushURLs(remoteLines);

    const WorktreeListing listing = worktrees(path, run);
    state.worktrees = listing.linked;
    state.mainWorktreePath = listing.mainPath;
    state.worktreesListed = listing.listed;
    state.inspectionComplete = complete;
    return state;
}

QSet<QString> GitInspector::ignoredPaths(const QStringList& candidates, const QString& projectPath,
                                         const CancellationTest& isCancelled) const
{
    if (candidates.isEmpty())
        return {};
    const QString prefix = projectPath + u'/';
    QStringList relative;
    relative.reserve(candidates.size());
    for (const QString& candidate : candidates)
        relative.append(candidate.startsWith(prefix) ? candidate.mid(prefix.size()) : candidate);

    const CancellationTest cancelled = isCancelled ? isCancelled : neverCancelled();
    auto git = [&](const QStringList& arguments) -> std::optional<ProcessResult> {
        try {
            return runner.run(QStringLiteral("git"), safetyOptions() + arguments, timeLimit, cancelled, {}, ProcessRunner::gitVariables(),
                              ceilingVariables(projectPath));
        } catch (...) {
            return std::nullopt;
        }
    };

    // "--": a folder whose name starts with "-" stays a path and never becomes an option.
    const std::optional<ProcessResult> checked =
        git(QStringList{QStringLiteral("-C"), projectPath, QStringLiteral("check-ignore"), QStringLiteral("--")} + relative);
    if (!checked || (checked->status != 0 && checked->status != 1))
        return {};
    const QStringList ignoredLines = nonEmptyLines(checked->stdout_);
    const QSet<QString> ignored(ignoredLines.begin(), ignoredLines.end());

    const std::optional<ProcessResult> listed = git(QStringList{QStringLiteral("--literal-pathspecs"), QStringLiteral("-C"), projectPath,
                                                                QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--")} + relative);
    if (!listed || listed->status != 0)
        return {};
    const QStringList tracked = listed->stdout_.split(QChar(u'\0'), Qt::SkipEmptyParts);

    QSet<QString> result;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString& form = relative.at(i);
        if (!ignored.contains(form))
            continue;
        const QString below = form + u'/';
        const bool holdsTracked = std::any_of(tracked.begin(), tracked.end(), [&](const QString& entry) {
            return entry == form || entry.startsWith(below);
        });
        if (!holdsTracked && !belongsToNestedRepository(projectPath, form, candidates.at(i)))
            result.insert(candidates.at(i));
    }
    return result;
}

QList<Worktree> GitInspector::parseWorktrees(const QString& text)
{
    static const QString worktreePrefix = QStringLiteral("worktree ");
    static const QString branchPrefix = QStringLiteral("branch ");
    static const QString headsPrefix = QStringLiteral("refs/heads/");

    QList<Worktree> entries;
    std::optional<QString> path;
    std::optional<QString> branch;
    bool locked = false;
    std::optional<QString> prunable;

    auto flush = [&] {
        if (path)
            entries.append(Worktree{*path, branch, locked, prunable, std::nullopt, 0, 0, 0, true});
    };
    auto reset = [&] {
        path.reset();
        branch.reset();
        locked = false;
        prunable.reset();
    };

    for (const QString& line : text.split(u'\n')) {
        if (line.isEmpty()) {
            flush();
            reset();
        } else if (line.startsWith(worktreePrefix)) {
            flush();
            reset();
            path = line.mid(worktreePrefix.size());
        } else if (line.startsWith(branchPrefix)) {
            QString ref = line.mid(branchPrefix.size());
            if (ref.startsWith(headsPrefix))
                ref = ref.mid(headsPrefix.size());
            branch = ref;
        } else if (line == QStringLiteral("locked") || line.startsWith(QStringLiteral("locked "))) {
            locked = true;
        } else if (line == QStringLiteral("prunable") || line.startsWith(QStringLiteral("prunable "))) {
            const QString reason = trimmedSpacesAndTabs(line.mid(8)); // after "prunable"
            prunable = reason.isEmpty() ? CoreStrings::localized(QStringLiteral("git reports this entry as prunable")) : reason;
        }
    }
    flush();
    return entries;
}

Worktree GitInspector::inspectWorktree(const Worktree& worktree, const Run& run)
{
    if (worktree.isPrunable())
        return worktree;
    const std::optional<QString> status = run(worktree.path, {QStringLiteral("status"), QStringLiteral("--porcelain=v2"),
                                                              QStringLiteral("--untracked-files=normal")});
    const std::optional<QString> commits = run(worktree.path, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD"),
                                                               QStringLiteral("--not"), QStringLiteral("--remotes")});
    qint64 modified = 0;
    qint64 untracked = 0;
    for (const QString& line : nonEmptyLines(status.value_or(QString()))) {
        if (line.startsWith(QStringLiteral("1 ")) || line.startsWith(QStringLiteral("2 ")) || line.startsWith(QStringLiteral("u ")))
            ++modified;
        else if (line.startsWith(QStringLiteral("? ")))
            ++untracked;
    }
    return Worktree{worktree.path, worktree.branch, worktree.isLocked, std::nullopt, modificationDate(worktree.path), modified,
                    untracked, parseCount(commits.value_or(QString())), status.has_value() && commits.has_value()};
}

GitInspector::WorktreeListing GitInspector::worktrees(const QString& path, const Run& run)
{
    const std::optional<QString> listingText = run(path, {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain")});
    if (!listingText)
        return {{}, std::nullopt, false};
    const QList<Worktree> entries = parseWorktrees(*listingText);
    if (entries.isEmpty())
        return {};
    if (resolved(entries.first().path) != resolved(path))
        return {{}, entries.first().path};
    WorktreeListing listing;
    for (qsizetype i = 1; i < entries.size(); ++i)
        listing.linked.append(inspectWorktree(entries.at(i), run));
    return listing;
}

} // namespace plenwick
