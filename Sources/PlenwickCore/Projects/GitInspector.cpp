#include "Projects/GitInspector.h"

#include "Support/CoreStrings.h"
#include "Support/PathCodec.h"
#include "Support/ResolvedPath.h"
#include "Support/TextTrim.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <memory>
#include <sys/stat.h>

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
QString ceilingVariable(const QString& directory)
{
    const QString clean = QDir::cleanPath(directory);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QStringLiteral("/") : clean.left(slash);
    return QStringLiteral("GIT_CEILING_DIRECTORIES=") + parent;
}

// The longest line kept whole; the rest of a longer one is dropped (no reading needs it).
constexpr qsizetype kLongestLine = 64 * 1024;

// Cuts git's output into lines as it streams in, holding at most one line.
class LineSplitter {
public:
    LineSplitter(char separator, const GitInspector::LineSink& sink) : m_separator(separator), m_sink(sink) {}

    void feed(QByteArrayView piece)
    {
        while (!piece.isEmpty()) {
            const qsizetype end = piece.indexOf(m_separator);
            const QByteArrayView part = end < 0 ? piece : piece.first(end);
            if (m_line.size() < kLongestLine)
                m_line.append(part.first(std::min(part.size(), kLongestLine - m_line.size())));
            if (end < 0)
                return;
            m_sink(m_line);
            m_line.clear();
            piece = piece.sliced(end + 1);
        }
    }

    void finish()
    {
        if (!m_line.isEmpty())
            m_sink(m_line);
        m_line.clear();
    }

private:
    char m_separator;
    const GitInspector::LineSink& m_sink;
    QByteArray m_line;
};

char separatorFor(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("-z")) ? '\0' : '\n';
}

// Runs one git command, streaming its output into lines. The exit status, or none when git could
// not run to its end; `stalled` is set when it ran into the time limit.
std::optional<qint32> runGit(const ProcessRunner& runner, double timeLimit, const QStringList& arguments,
                             const QStringList& variables, const CancellationTest& isCancelled,
                             const GitInspector::LineSink& onLine, bool* stalled)
{
    LineSplitter splitter(separatorFor(arguments), onLine);
    try {
        const qint32 status = runner.stream(
            QStringLiteral("git"), arguments, timeLimit, [&](QByteArrayView piece) { splitter.feed(piece); },
            isCancelled, ProcessRunner::gitVariables(), variables);
        splitter.finish();
        return status;
    } catch (const ProcessError& error) {
        if (stalled && error.kind() == ProcessError::Kind::timedOut)
            *stalled = true;
    } catch (...) {
    }
    return std::nullopt;
}

// The content filters the configuration seen from a folder defines (every scope: the user's and
// the system's, the repository's own, its worktree's, and what those include).
struct FilterDrivers {
    QSet<QByteArray> names;
    bool repositoryDefinesSome = false; // in the repository's own configuration, not the user's
};

std::optional<FilterDrivers> readFilterDrivers(const ProcessRunner& runner, double timeLimit, const QString& directory,
                                               const CancellationTest& isCancelled, bool* stalled)
{
    // Reading the configuration runs nothing. With --show-scope and -z the records come as
    // "scope", NUL, "key", line feed, "value", NUL.
    FilterDrivers drivers;
    QByteArray scope;
    bool expectScope = true;
    bool tooMany = false;
    const auto onRecord = [&](QByteArrayView record) {
        if (expectScope) {
            scope = record.toByteArray();
            expectScope = false;
            return;
        }
        expectScope = true;
        const qsizetype newline = record.indexOf('\n');
        const QByteArrayView key = newline < 0 ? record : record.first(newline);
        if (!key.startsWith("filter."))
            return;
        const qsizetype lastDot = key.lastIndexOf('.');
        if (lastDot <= 6) // "filter.<variable>" alone names no driver
            return;
        drivers.names.insert(key.sliced(7, lastDot - 7).toByteArray());
        if (drivers.names.size() > GitInspector::filterDriversLimit)
            tooMany = true;
        if (scope == "local" || scope == "worktree")
            drivers.repositoryDefinesSome = true;
    };
    const std::optional<qint32> status =
        runGit(runner, timeLimit,
               QStringList{QStringLiteral("-C"), directory, QStringLiteral("config"), QStringLiteral("--show-scope"),
                           QStringLiteral("--includes"), QStringLiteral("-z"), QStringLiteral("--list")},
               {ceilingVariable(directory)}, isCancelled, onRecord, stalled);
    // A configuration git cannot read (or one defining filters past counting) cannot be made safe
    // to read the repository with.
    if (!status || *status != 0 || tooMany)
        return std::nullopt;
    return drivers;
}

// Settings, passed in git's environment (a name may hold any character, "=" included, which
// "-c" could not carry), that make every named filter no filter at all: git treats an empty
// command as none, and a filter that is not required cannot fail a reading.
QStringList neutralisingVariables(const QSet<QByteArray>& names)
{
    QStringList variables;
    int index = 0;
    for (const QByteArray& name : names) {
        const QString prefix = QStringLiteral("filter.") + PathCodec::decode(name);
        for (const auto& [key, value] :
             {std::pair{".clean", ""}, {".smudge", ""}, {".process", ""}, {".required", "false"}}) {
            variables.append(QStringLiteral("GIT_CONFIG_KEY_%1=%2%3").arg(index).arg(prefix, QLatin1String(key)));
            variables.append(QStringLiteral("GIT_CONFIG_VALUE_%1=%2").arg(index).arg(QLatin1String(value)));
            ++index;
        }
    }
    if (index > 0)
        variables.append(QStringLiteral("GIT_CONFIG_COUNT=%1").arg(index));
    return variables;
}

// What one inspection's readings share.
struct ReadingState {
    ProcessRunner runner;
    double timeLimit;
    CancellationTest isCancelled;
    // Per folder git runs in: its filters, or none when they cannot be read.
    QHash<QString, std::optional<FilterDrivers>> drivers;
    bool skippedFilters = false;
};

// Readings that give up together. Once one of them ran into the time limit git is not answering
// there, and the others would only wait as long for an answer that changes nothing: the main
// checkout's readings (an inspection that is incomplete either way), the linked worktrees' (a
// worktree not read makes no claim), and the ignore check, which has its own.
struct StallGroup {
    bool stalled = false;
};

// One reading of an inspection: git in `directory` with that folder's filters switched off. The
// exit status, or none when git could not run to its end or its group already gave up.
std::optional<qint32> readGit(ReadingState& state, StallGroup& group, const QString& directory,
                              const QStringList& arguments, const GitInspector::LineSink& onLine)
{
    if (group.stalled)
        return std::nullopt;
    auto known = state.drivers.find(directory);
    if (known == state.drivers.end())
        known = state.drivers.insert(directory,
                                     readFilterDrivers(state.runner, state.timeLimit, directory, state.isCancelled,
                                                       &group.stalled));
    if (!known->has_value())
        return std::nullopt;
    if ((*known)->repositoryDefinesSome)
        state.skippedFilters = true;
    QStringList all = safetyOptions();
    all << QStringLiteral("--no-optional-locks") << QStringLiteral("-C") << directory;
    all += arguments;
    QStringList variables = neutralisingVariables((*known)->names);
    variables.append(ceilingVariable(directory));
    return runGit(state.runner, state.timeLimit, all, variables, state.isCancelled, onLine, &group.stalled);
}

// Strict decimal reading: optional sign, digits, nothing else; none when out of range.
std::optional<qint64> strictNumber(QByteArrayView bytes)
{
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    if (begin == end)
        return std::nullopt;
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

std::optional<qint64> strictNumber(QStringView text)
{
    return strictNumber(QByteArrayView(text.toLatin1()));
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

std::optional<QDateTime> modificationDate(const QString& path)
{
    struct stat info {};
    if (::lstat(PathCodec::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

bool holdsGit(const QString& folder)
{
    struct stat info {};
    return ::lstat(PathCodec::encode(folder + QStringLiteral("/.git")).constData(), &info) == 0;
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

// Keeps the lines of a listing, up to the limit of names kept.
GitInspector::LineSink collectLines(QStringList& lines)
{
    return [&lines](QByteArrayView line) {
        if (!line.isEmpty() && lines.size() < GitInspector::listedNamesLimit)
            lines.append(PathCodec::decode(line));
    };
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

void GitInspector::StatusTally::add(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("# branch.head ")) {
        const QByteArrayView rest = line.sliced(14);
        branch = rest == "(detached)" ? std::nullopt : std::optional<QString>(PathCodec::decode(rest));
    } else if (line.startsWith("# branch.upstream ")) {
        upstream = PathCodec::decode(line.sliced(18));
    } else if (line.startsWith("# branch.ab ")) {
        QByteArrayView rest = line.sliced(12);
        while (rest.startsWith(' '))
            rest = rest.sliced(1);
        const qsizetype space = rest.indexOf(' ');
        const QByteArrayView first = space < 0 ? rest : rest.first(space);
        if (first.startsWith('+'))
            unpushedCommits = strictNumber(first.sliced(1)).value_or(0);
    } else if (line.startsWith("1 ") || line.startsWith("2 ") || line.startsWith("u ")) {
        ++modifiedFiles;
    } else if (line.startsWith("? ")) {
        ++untrackedFiles;
    }
}

GitState GitInspector::parse(const QString& status, const QStringList& remotes, bool hasStashes)
{
    StatusTally tally;
    for (const QString& line : nonEmptyLines(status))
        tally.add(PathCodec::encode(line));
    return GitState(true, remotes, tally.branch, tally.upstream, tally.unpushedCommits, tally.modifiedFiles,
                    tally.untrackedFiles, hasStashes);
}

std::optional<GitInspector::StatusTally> GitInspector::status(const QString& directory, const QStringList& arguments,
                                                              const Run& run, int depth, const LineSink& indexEntry)
{
    if (depth > submoduleDepthLimit)
        return std::nullopt;
    // git is kept out of submodules ("dirty": it only compares their commits, in-process), so no
    // submodule's own configuration gets to run anything; each is read below like the project.
    StatusTally tally;
    QStringList statusArguments{QStringLiteral("status"), QStringLiteral("--porcelain=v2")};
    statusArguments += arguments;
    statusArguments << QStringLiteral("--untracked-files=normal") << QStringLiteral("--ignore-submodules=dirty");
    if (!run(directory, statusArguments, [&](QByteArrayView line) { tally.add(line); }))
        return std::nullopt;

    QStringList submodules;
    bool tooMany = false;
    const bool listed = run(directory, {QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")},
                            [&](QByteArrayView line) {
                                if (indexEntry)
                                    indexEntry(line);
                                // "<mode> <object> <stage>\t<path>"; submodules have mode 160000.
                                const qsizetype tab = line.indexOf('\t');
                                if (!line.startsWith("160000 ") || tab < 0)
                                    return;
                                if (submodules.size() >= listedNamesLimit)
                                    tooMany = true;
                                else
                                    submodules.append(PathCodec::decode(line.sliced(tab + 1)));
                            });
    if (!listed || tooMany)
        return std::nullopt;
    submodules.removeDuplicates(); // one entry per stage of a conflicted submodule
    for (const QString& submodule : submodules) {
        const QString folder = directory + u'/' + submodule;
        if (!holdsGit(folder))
            continue; // not checked out: nothing of its own to lose
        const std::optional<StatusTally> inside = status(folder, {}, run, depth + 1);
        if (!inside)
            return std::nullopt;
        if (inside->modifiedFiles > 0 || inside->untrackedFiles > 0)
            ++tally.modifiedFiles;
    }
    return tally;
}

namespace {
ReadingState makeReadingState(const ProcessRunner& runner, double timeLimit, const CancellationTest& isCancelled)
{
    return ReadingState{runner, timeLimit, isCancelled ? isCancelled : neverCancelled(), {}, false};
}

// The run function of the readings of one group.
GitInspector::Run runIn(ReadingState& state, StallGroup& group)
{
    return
        [&state, &group](const QString& directory, const QStringList& arguments, const GitInspector::LineSink& onLine) {
            const std::optional<qint32> status = readGit(state, group, directory, arguments, onLine);
            return status.has_value() && *status == 0;
        };
}
} // namespace

GitInspector::Run GitInspector::runFunction(const CancellationTest& isCancelled) const
{
    struct Shared {
        ReadingState state;
        StallGroup group;
    };
    const auto shared = std::make_shared<Shared>(Shared{makeReadingState(runner, timeLimitSeconds, isCancelled), {}});
    return [shared](const QString& directory, const QStringList& arguments, const LineSink& onLine) {
        return runIn(shared->state, shared->group)(directory, arguments, onLine);
    };
}

namespace {

// What a line of the one reference listing is: a local branch (its short name as git prints it,
// which a stash reference can never be: no reference name holds a ":"), or the stash.
const QString& referenceFormat()
{
    static const QString format = QStringLiteral(
        "--format=%(if:equals=refs/stash)%(refname:rstrip=-2)%(then):stash%(else)%(refname:short)%(end)");
    return format;
}

// The candidates' forms relative to the project (as git is given them), as text and as bytes.
struct RelativeCandidates {
    QStringList text;
    QList<QByteArray> bytes;

    RelativeCandidates(const QStringList& candidates, const QString& projectPath)
    {
        const QString prefix = projectPath + u'/';
        text.reserve(candidates.size());
        for (const QString& candidate : candidates) {
            text.append(candidate.startsWith(prefix) ? candidate.mid(prefix.size()) : candidate);
            bytes.append(PathCodec::encode(text.last()));
        }
    }

    // Marks in `holdsTracked` each candidate that the index entry `entry` is, or lies below.
    void markTracked(QByteArrayView entry, QSet<qsizetype>& holdsTracked) const
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const QByteArray& form = bytes.at(i);
            if (entry == form || (entry.startsWith(form) && entry.size() > form.size() && entry.at(form.size()) == '/'))
                holdsTracked.insert(i);
        }
    }
};

GitState inspectWith(ReadingState& state, const QString& path, const GitInspector::LineSink& indexEntry)
{
    if (!holdsGit(path))
        return GitState::notARepository();

    StallGroup checkout;
    const GitInspector::Run run = runIn(state, checkout);
    bool complete = true;
    auto reading = [&](const QStringList& arguments, const GitInspector::LineSink& onLine) {
        if (!run(path, arguments, onLine))
            complete = false;
    };

    QStringList remoteLines;
    reading({QStringLiteral("remote"), QStringLiteral("-v")}, collectLines(remoteLines));
    // Stashes and local branches in one listing (ordered by reference name, so the branches come
    // in the order a listing of them alone gives).
    bool hasStashes = false;
    QStringList branches;
    const GitInspector::LineSink keepBranch = collectLines(branches);
    reading({QStringLiteral("for-each-ref"), referenceFormat(), QStringLiteral("refs/heads"),
             QStringLiteral("refs/stash")},
            [&](QByteArrayView line) {
                if (line == ":stash")
                    hasStashes = true;
                else
                    keepBranch(line);
            });
    QStringList countLines;
    reading({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("--branches"),
             QStringLiteral("--not"), QStringLiteral("--remotes")},
            collectLines(countLines));
    const std::optional<GitInspector::StatusTally> tally =
        checkout.stalled ? std::nullopt : GitInspector::status(path, {QStringLiteral("--branch")}, run, 0, indexEntry);
    if (!tally)
        complete = false;
    const GitInspector::StatusTally counted = tally.value_or(GitInspector::StatusTally());

    GitState result(true, GitInspector::remoteNames(remoteLines), counted.branch, counted.upstream,
                    counted.unpushedCommits, counted.modifiedFiles, counted.untrackedFiles, complete && hasStashes);
    result.localBranches = complete ? branches : QStringList();
    result.localOnlyCommits = GitInspector::parseCount(countLines.value(0));
    result.remoteURLs = GitInspector::remoteURLs(remoteLines);
    result.remotePushURLs = GitInspector::remotePushURLs(remoteLines);

    // The worktrees wait no longer once the checkout's own readings did (git is not answering
    // in this repository), but a worktree that stalls leaves the checkout's evidence as it was.
    StallGroup worktrees{checkout.stalled};
    const GitInspector::WorktreeListing listing = GitInspector::worktrees(path, runIn(state, worktrees));
    result.worktrees = listing.linked;
    result.mainWorktreePath = listing.mainPath;
    result.worktreesListed = listing.listed;
    result.inspectionComplete = complete;
    result.skippedFilters = state.skippedFilters;
    return result;
}

QSet<QString> ignoredWith(ReadingState& state, const QStringList& candidates, const QString& projectPath,
                          const QSet<qsizetype>* knownTracked)
{
    if (candidates.isEmpty())
        return {};
    const RelativeCandidates relative(candidates, projectPath);
    // Its own commands and its own time limit, whatever the inspection's readings ran into.
    StallGroup check;
    const auto read = [&](const QStringList& arguments, const GitInspector::LineSink& onLine) {
        return readGit(state, check, projectPath, arguments, onLine);
    };

    // "--": a folder whose name starts with "-" stays a path and never becomes an option. Only
    // lines naming a candidate are kept: the answer can be no longer than the question. Exit
    // status 1 means that nothing is ignored. Without core.quotePath=false git would quote every
    // name with a byte above ASCII, and a folder named in any other script would never match;
    // names with control characters, quotes or backslashes stay quoted, and so stay unconfirmed.
    QSet<qsizetype> ignored;
    QStringList checkArguments{QStringLiteral("-c"), QStringLiteral("core.quotePath=false"),
                               QStringLiteral("check-ignore"), QStringLiteral("--")};
    checkArguments += relative.text;
    const std::optional<qint32> checked = read(checkArguments, [&](QByteArrayView line) {
        for (qsizetype i = 0; i < relative.bytes.size(); ++i) {
            if (line == relative.bytes.at(i))
                ignored.insert(i);
        }
    });
    if (!checked || (*checked != 0 && *checked != 1) || ignored.isEmpty())
        return {};

    // Tracked files below a candidate, however many there are, are only marked, never kept.
    QSet<qsizetype> holdsTracked;
    if (knownTracked) {
        holdsTracked = *knownTracked;
    } else {
        QStringList listArguments{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--")};
        listArguments += relative.text;
        const std::optional<qint32> listed =
            read(QStringList{QStringLiteral("--literal-pathspecs")} + listArguments,
                 [&](QByteArrayView entry) { relative.markTracked(entry, holdsTracked); });
        if (!listed || *listed != 0)
            return {};
    }

    QSet<QString> result;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (ignored.contains(i) && !holdsTracked.contains(i)
            && !belongsToNestedRepository(projectPath, relative.text.at(i), candidates.at(i)))
            result.insert(candidates.at(i));
    }
    return result;
}

} // namespace

GitState GitInspector::inspect(const QString& path, const CancellationTest& isCancelled) const
{
    ReadingState state = makeReadingState(runner, timeLimitSeconds, isCancelled);
    return inspectWith(state, path, {});
}

QSet<QString> GitInspector::ignoredPaths(const QStringList& candidates, const QString& projectPath,
                                         const CancellationTest& isCancelled) const
{
    // Every reading switches the project's filters off, like the inspection's own.
    ReadingState state = makeReadingState(runner, timeLimitSeconds, isCancelled);
    return ignoredWith(state, candidates, projectPath, nullptr);
}

GitInspector::ProjectEvidence GitInspector::inspectProject(const QString& path, const QStringList& candidates,
                                                           const CancellationTest& isCancelled) const
{
    ReadingState state = makeReadingState(runner, timeLimitSeconds, isCancelled);
    // The index listing the inspection reads for submodules also tells which candidates hold a
    // tracked file; an inspection that is complete has seen all of it.
    const RelativeCandidates relative(candidates, path);
    QSet<qsizetype> holdsTracked;
    const LineSink indexEntry = [&](QByteArrayView line) {
        const qsizetype tab = line.indexOf('\t');
        if (tab >= 0)
            relative.markTracked(line.sliced(tab + 1), holdsTracked);
    };
    ProjectEvidence evidence;
    evidence.state = inspectWith(state, path, candidates.isEmpty() ? LineSink() : indexEntry);
    if (evidence.state.isRepository && evidence.state.inspectionComplete)
        evidence.ignored = ignoredWith(state, candidates, path, &holdsTracked);
    return evidence;
}

QList<Worktree> GitInspector::parseWorktrees(const QString& text, QChar separator)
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

    for (const QString& line : text.split(separator)) {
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
            prunable = reason.isEmpty() ? CoreStrings::localized(QStringLiteral("git reports this entry as prunable"))
                                        : reason;
        }
    }
    flush();
    return entries;
}

Worktree GitInspector::inspectWorktree(const Worktree& worktree, const Run& run)
{
    if (worktree.isPrunable())
        return worktree;
    const std::optional<StatusTally> tally = status(worktree.path, {}, run);
    QStringList countLines;
    const bool counted = run(worktree.path,
                             {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD"),
                              QStringLiteral("--not"), QStringLiteral("--remotes")},
                             collectLines(countLines));
    const StatusTally found = tally.value_or(StatusTally());
    return Worktree{worktree.path,
                    worktree.branch,
                    worktree.isLocked,
                    std::nullopt,
                    modificationDate(worktree.path),
                    found.modifiedFiles,
                    found.untrackedFiles,
                    counted ? parseCount(countLines.value(0)) : 0,
                    tally.has_value() && counted};
}

GitInspector::WorktreeListing GitInspector::worktrees(const QString& path, const Run& run)
{
    // Every field ends in a NUL, and an empty one ends an entry: a folder name may hold a line
    // feed, and read line by line it would make up a worktree of its own, or hide one. Kept
    // field by field up to a bound: a listing past it is not trusted to be whole.
    static constexpr QChar fieldEnd = u'\0';
    QString text;
    qsizetype entries = 0;
    const bool listed =
        run(path,
            {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
            [&](QByteArrayView field) {
                if (field.startsWith("worktree "))
                    ++entries;
                if (entries <= listedNamesLimit)
                    text += PathCodec::decode(field) + fieldEnd;
            });
    if (!listed || entries > listedNamesLimit)
        return {{}, std::nullopt, false};
    const QList<Worktree> found = parseWorktrees(text, fieldEnd);
    if (found.isEmpty())
        return {};
    if (resolved(found.first().path) != resolved(path))
        return {{}, found.first().path};
    WorktreeListing listing;
    for (qsizetype i = 1; i < found.size(); ++i)
        listing.linked.append(inspectWorktree(found.at(i), run));
    return listing;
}

} // namespace plenwick
