#include "Tools/ProcessRunner.h"

#include "Platform/HomeLocations.h"

#include "Support/UniqueFd.h"
#include "Platform/ControlGroupLimit.h"
#include "Platform/DirectoryListing.h"
#include "Platform/RegularFile.h"
#include "Tools/ToolSupervisor.h"
#include "Tools/TrustedPath.h"
#include "Support/HomePath.h"
#include "Support/PathCodec.h"
#include "Support/TextTrim.h"

#include <QDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace plenwick {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto pollInterval = std::chrono::milliseconds(20);
constexpr auto gracePeriod = std::chrono::milliseconds(500);

QByteArray enc(const QString& path)
{
    return PathCodec::encode(path);
}

[[noreturn]] void throwErrno(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

bool isDropped(const QByteArray& name, const QStringList& dropVariables)
{
    const QString n = PathCodec::decode(name);
    for (const QString& entry : dropVariables) {
        if (entry.endsWith(u'*')) {
            if (n.startsWith(entry.chopped(1)))
                return true;
        } else if (n == entry) {
            return true;
        }
    }
    return false;
}

// Variables every tool gets from the runner itself; nobody may replace them.
const QByteArray fixed[] = {"PATH", "HOMEBREW_NO_AUTO_UPDATE", "HOMEBREW_NO_AUTOREMOVE", "HOMEBREW_NO_ANALYTICS",
                            "HOMEBREW_NO_ENV_HINTS"};

// This program's own environment, without the dropped variables, with the search path as
// PATH, Homebrew told not to update, autoremove, report or print hints (for every tool: any of
// them may call brew), and the caller's own settings in place of inherited values.
std::vector<std::string> childEnvironment(const QStringList& searchPath, const QStringList& dropVariables,
                                          const QStringList& setVariables)
{
    QStringList replaced;
    QList<QByteArray> added;
    for (const QString& entry : setVariables) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QByteArray name = PathCodec::encode(entry.left(eq));
        if (std::find(std::begin(fixed), std::end(fixed), name) != std::end(fixed))
            continue;
        replaced.append(entry.left(eq));
        added.append(PathCodec::encode(entry));
    }
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        const QByteArray name = eq < 0 ? entry : entry.left(eq);
        if (std::find(std::begin(fixed), std::end(fixed), name) != std::end(fixed))
            continue;
        if (isDropped(name, dropVariables) || isDropped(name, replaced))
            continue;
        out.emplace_back(entry.constData(), size_t(entry.size()));
    }
    // Only folders the user can trust: a tool that looks up another one by name (a script's
    // "#!/usr/bin/env node") finds it where the runner would.
    QStringList trusted;
    for (const QString& folder : searchPath) {
        if (TrustedPath::folder(folder).isTrusted())
            trusted.append(folder);
    }
    out.push_back("PATH=" + enc(trusted.join(u':')).toStdString());
    for (size_t i = 1; i < std::size(fixed); ++i)
        out.push_back(fixed[i].toStdString() + "=1");
    for (const QByteArray& entry : added)
        out.emplace_back(entry.constData(), size_t(entry.size()));
    return out;
}

// Splits at every line break the Unicode line-breaking rules treat as mandatory, dropping
// empty lines.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool isBreak =
            c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
        if (!isBreak) {
            current += QChar(c);
            continue;
        }
        if (!current.isEmpty())
            lines.append(current);
        current.clear();
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

qint64 sizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// Opens the output file at `path` for reading. The tool can reach the path through its own
// descriptors and put a FIFO, a link or another file there: only the very file behind `writeFd`
// is opened, and nothing that is not a regular file ever is. -1 with `errorOut` set otherwise.
int openOutput(const QString& path, int writeFd, int* errorOut)
{
    struct stat opened {
    }, written{};
    UniqueFd fd(RegularFile::open(AT_FDCWD, enc(path), nullptr, &opened));
    const int error = errno;
    if (!fd.isOpen() || ::fstat(writeFd, &written) != 0 || opened.st_dev != written.st_dev
        || opened.st_ino != written.st_ino) {
        if (errorOut)
            *errorOut = fd.isOpen() ? EIO : error;
        return -1;
    }
    return fd.release();
}

// Reads the whole file at `path`, at most `limit` bytes; nothing when it cannot be opened or
// read (`errorOut` receives errno) or holds more than `limit` bytes (`tooLarge` is set): a
// process left behind by the tool may still be writing to it.
std::optional<QByteArray> readWhole(const QString& path, int writeFd, qint64 limit, int* errorOut = nullptr,
                                    bool* tooLarge = nullptr)
{
    const UniqueFd fd(openOutput(path, writeFd, errorOut));
    if (!fd.isOpen())
        return std::nullopt;
    RegularFile::Failure failure = RegularFile::Failure::unreadable;
    std::optional<QByteArray> data = RegularFile::readAll(fd.get(), limit, &failure);
    if (!data) {
        if (failure == RegularFile::Failure::tooLarge && tooLarge)
            *tooLarge = true;
        else if (errorOut)
            *errorOut = errno ? errno : EIO;
    }
    return data;
}

// The first line of the error output that contains a waiting phrase, read again only when
// the file has grown since `seen` bytes.
std::optional<QString> waitingLine(int errorFd, const QString& errorPath, const QStringList& phrases, qint64 limit,
                                   qint64& seen)
{
    if (phrases.isEmpty())
        return std::nullopt;
    const qint64 size = sizeOf(errorFd);
    if (size < 0 || size <= seen)
        return std::nullopt;
    const std::optional<QByteArray> data = readWhole(errorPath, errorFd, limit);
    if (!data)
        return std::nullopt;
    seen = size;
    for (const QString& line : splitLines(QString::fromUtf8(*data))) {
        for (const QString& phrase : phrases) {
            if (line.contains(phrase))
                return trimmedSpacesAndTabs(line);
        }
    }
    return std::nullopt;
}

// Opens `path` as a descriptor above the standard three: were it 0 or 1 (this program started
// without standard streams), putting the tool's streams in place would overwrite it.
int openAboveStandard(const QByteArray& path, int flags, mode_t mode = 0)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

int openOutputFile(const QString& path)
{
    return openAboveStandard(enc(path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

qint32 terminationStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return waitStatus;
}

// Owns one run's private folder, its two output handles and the supervised tool. Whatever way
// the run ends (result, stop, or an exception from the caller's test), a tool still running is
// stopped with everything it started, the handles are closed and the folder removed.
class RunScope {
public:
    ~RunScope()
    {
        tool.reset();
        if (outFd >= 0)
            ::close(outFd);
        if (errFd >= 0)
            ::close(errFd);
        if (inFd >= 0)
            ::close(inFd);
        if (!folder.isEmpty()) {
            const QByteArray path = enc(folder);
            const int dir = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir >= 0) {
                // The tool may have left anything here: empty the folder before removing it.
                const ListingBuffer buffer;
                std::vector<std::string> names;
                listDirectory(dir, buffer, [&](const char* name, unsigned char) {
                    names.emplace_back(name);
                    return true;
                });
                for (const std::string& name : names) {
                    if (::unlinkat(dir, name.c_str(), 0) != 0)
                        ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
                }
                ::close(dir);
            }
            ::rmdir(path.constData());
        }
    }

    // Makes the run's private folder in `base` (the system's temporary folder when empty) and
    // returns it.
    const QString& makeFolder(const QString& base)
    {
        const QString parent = base.isEmpty() ? QDir::tempPath() : base;
        if (!QDir().mkpath(parent))
            throwErrno(errno ? errno : EIO, "could not create the temporary folder");
        const QString made = parent + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (::mkdir(enc(made).constData(), 0700) != 0)
            throwErrno(errno, "could not create the tool's output folder");
        folder = made;
        return folder;
    }

    // Opens the tool's three standard streams: the two output files, created here and nowhere
    // else, and the null device as its input.
    void openStreams(const QString& outPath, const QString& errPath)
    {
        outFd = openOutputFile(outPath);
        if (outFd < 0)
            throwErrno(errno, "could not open the tool's output file");
        errFd = openOutputFile(errPath);
        if (errFd < 0)
            throwErrno(errno, "could not open the tool's error-output file");
        inFd = openAboveStandard(QByteArrayLiteral("/dev/null"), O_RDONLY);
        if (inFd < 0)
            throwErrno(errno, "could not open the null device");
    }

    QString folder;
    int inFd = -1;
    int outFd = -1;
    int errFd = -1;
    std::optional<ToolSupervisor::Run> tool;
};

// The program a run starts: the trusted one the search path holds under `executable`.
QString programToRun(const QString& executable, const QStringList& searchPath)
{
    ProcessRunner::Lookup lookup = ProcessRunner::find(executable, searchPath);
    if (!lookup.path) {
        if (lookup.refusedFolder)
            throw ProcessError::untrusted(executable, *lookup.refusedFolder);
        throw ProcessError::notFound(executable);
    }
    return std::move(*lookup.path);
}

// The child would see a NUL as the end of the text: a shorter argument (a parent folder in place
// of the path meant) or a different value.
void refuseNul(const QStringList& arguments, const QStringList& setVariables)
{
    const auto holdsNul = [](const QString& text) { return text.contains(QChar(0)); };
    if (std::any_of(arguments.begin(), arguments.end(), holdsNul)
        || std::any_of(setVariables.begin(), setVariables.end(), holdsNul))
        throwErrno(EINVAL, "an argument or variable for the tool holds a NUL character");
}

// The tool's argument and environment vectors as the supervisor takes them: pointers into the
// texts held here, so a command stays where it was made.
class ToolCommand {
public:
    ToolCommand(const QByteArray& path, const QStringList& arguments, std::vector<std::string> environment)
        : m_environment(std::move(environment))
    {
        m_arguments.reserve(size_t(arguments.size()) + 1);
        m_arguments.push_back(path);
        for (const QString& a : arguments)
            m_arguments.push_back(PathCodec::encode(a));
        for (QByteArray& a : m_arguments)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        for (std::string& e : m_environment)
            m_envp.push_back(e.data());
        m_envp.push_back(nullptr);
    }
    ToolCommand(const ToolCommand&) = delete;
    ToolCommand& operator=(const ToolCommand&) = delete;

    char* const* argv() const { return m_argv.data(); }
    char* const* envp() const { return m_envp.data(); }

private:
    std::vector<QByteArray> m_arguments;
    std::vector<char*> m_argv;
    std::vector<std::string> m_environment;
    std::vector<char*> m_envp;
};

enum class StopReason { cancelled, timedOut, waiting, outputTooLarge };

[[noreturn]] void throwStopped(StopReason reason, const QString& waitingText, qint64 outputCap)
{
    switch (reason) {
    case StopReason::cancelled:
        throw ProcessError::cancelled();
    case StopReason::timedOut:
        throw ProcessError::timedOut();
    case StopReason::waiting:
        throw ProcessError::waiting(waitingText);
    case StopReason::outputTooLarge:
        break;
    }
    throw ProcessError::outputTooLarge(outputCap);
}

// Polls the scope's tool until it exits. A cancellation, the time limit, output past the cap or
// a line of the error output that waits for an answer ends the run first: the tool is stopped
// with everything it started, then the reason thrown.
void awaitExit(RunScope& scope, const QString& errPath, double timeout, const CancellationTest& isCancelled,
               const QStringList& waitingPhrases, qint64 outputCap)
{
    const auto start = Clock::now();
    qint64 errorBytesSeen = 0;
    std::optional<StopReason> reason;
    QString waitingText;
    while (scope.tool->running()) {
        if (isCancelled && isCancelled()) {
            reason = StopReason::cancelled;
        } else if (!(std::chrono::duration<double>(Clock::now() - start).count() < timeout)) {
            reason = StopReason::timedOut;
        } else if (sizeOf(scope.outFd) > outputCap || sizeOf(scope.errFd) > outputCap) {
            // Checked before the waiting scan, which would read the runaway file whole.
            reason = StopReason::outputTooLarge;
        } else if (auto line = waitingLine(scope.errFd, errPath, waitingPhrases, outputCap, errorBytesSeen)) {
            reason = StopReason::waiting;
            waitingText = *line;
        }
        if (reason) {
            // Everything the tool started ends with it, before the run returns.
            scope.tool->stop(gracePeriod);
            // A run no supervisor took did not run out of time: its command never started.
            if (*reason != StopReason::cancelled && scope.tool->neverTaken())
                throw ProcessError::notStarted();
            // Nor did one whose keeper was stopped from outside: its tool may have finished
            // long before, unseen.
            if (*reason == StopReason::timedOut && scope.tool->endUnseen())
                throw ProcessError::endNotSeen();
            throwStopped(*reason, waitingText, outputCap);
        }
        scope.tool->awaitExit(pollInterval);
    }
}

} // namespace

ProcessRunner::ProcessRunner() : ProcessRunner(developerPaths()) {}

ProcessRunner::ProcessRunner(QStringList searchPath, qint64 outputCap, QString temporaryFolder, QString supervisor)
    : m_searchPath(std::move(searchPath)), m_outputCap(outputCap), m_temporaryFolder(std::move(temporaryFolder)),
      m_tools(std::make_shared<ToolSupervisor>(std::move(supervisor)))
{
}

const QStringList& ProcessRunner::developerPaths()
{
    static const QStringList paths = [] {
        const QString home = HomePath::processHome();
        return QStringList{
            QStringLiteral("/opt/homebrew/bin"),
            QStringLiteral("/home/linuxbrew/.linuxbrew/bin"),
            QStringLiteral("/usr/local/bin"),
            QStringLiteral("/usr/bin"),
            QStringLiteral("/bin"),
            QStringLiteral("/usr/sbin"),
            QStringLiteral("/sbin"),
            home + QStringLiteral("/.local/bin"),
            home + QStringLiteral("/.bun/bin"),
            QStringLiteral("/Applications/Docker.app/Contents/Resources/bin"),
        };
    }();
    return paths;
}

const QStringList& ProcessRunner::removalCommandVariables()
{
    static const QStringList names{
        QStringLiteral("npm_config_cache"),
        QStringLiteral("NPM_CONFIG_CACHE"),
        QStringLiteral("GOMODCACHE"),
        QStringLiteral("GOPATH"),
        QStringLiteral("UV_CACHE_DIR"),
        QStringLiteral("HOMEBREW_CACHE"),
        QStringLiteral("DOCKER_HOST"),
        QStringLiteral("DOCKER_CONTEXT"),
        // docker's builder plugin: the builder it prunes, and the folder its own builders are in.
        QStringLiteral("BUILDX_BUILDER"),
        QStringLiteral("BUILDX_CONFIG"),
    };
    return names;
}

QStringList ProcessRunner::removalCommandVariables(const HomeLocations& locations)
{
    return removalCommandVariables() + locations.rejectedVariables();
}

const QStringList& ProcessRunner::gitVariables()
{
    static const QStringList names{QStringLiteral("GIT_*")};
    return names;
}

std::optional<QString> ProcessRunner::locate(const QString& name)
{
    return locate(name, developerPaths());
}

std::optional<QString> ProcessRunner::locate(const QString& name, const QStringList& searchPath)
{
    return find(name, searchPath).path;
}

ProcessRunner::Lookup ProcessRunner::find(const QString& name, const QStringList& searchPath)
{
    Lookup lookup;
    // The system call would stop at a NUL and find another file than the one named.
    if (name.isEmpty() || name.contains(QChar(0)))
        return lookup;
    const auto consider = [&](const QString& candidate, const QString& folder) {
        const TrustedPath::Verdict verdict = TrustedPath::program(candidate);
        if (verdict.isTrusted()) {
            lookup.path = candidate;
            return true;
        }
        // Named only where a program is there to be refused: a folder nobody may trust says
        // nothing about a tool it does not hold.
        struct stat st {};
        const QByteArray bytes = enc(candidate);
        if (verdict.standing == TrustedPath::Standing::untrusted && !lookup.refusedFolder
            && ::stat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(bytes.constData(), X_OK) == 0)
            lookup.refusedFolder = folder;
        return false;
    };
    if (name.startsWith(u'/')) {
        consider(name, name.left(std::max<qsizetype>(name.lastIndexOf(u'/'), 1)));
        return lookup;
    }
    // A relative name may reach into a search folder's subfolders but never climb out of it:
    // the search path is what decides which programs can run.
    if (name.split(u'/').contains(QStringLiteral("..")))
        return lookup;
    for (const QString& folder : searchPath) {
        if (consider(folder + u'/' + name, folder))
            break;
    }
    return lookup;
}

std::optional<QString> ProcessRunner::cannotRunTools() const
{
    if (m_tools->available())
        return std::nullopt;
    return ToolSupervisor::missingSentence();
}

std::optional<QString> ProcessRunner::unavailableReason(const QString& name, const QStringList& searchPath)
{
    const Lookup lookup = find(name, searchPath);
    if (lookup.path)
        return std::nullopt;
    if (lookup.refusedFolder)
        return ProcessError::untrusted(name, *lookup.refusedFolder).description();
    return ProcessError::notFound(name).description();
}

ProcessResult ProcessRunner::run(const QString& executable, const QStringList& arguments, double timeout,
                                 const CancellationTest& isCancelled, const QStringList& waitingPhrases,
                                 const QStringList& dropVariables, const QStringList& setVariables) const
{
    ProcessResult result;
    execute(executable, arguments, timeout, isCancelled, waitingPhrases, dropVariables, setVariables,
            [&](const Outputs& outputs) {
                // Output past the cap is refused before it is read.
                if (sizeOf(outputs.outFd) > m_outputCap || sizeOf(outputs.errFd) > m_outputCap)
                    throw ProcessError::outputTooLarge(m_outputCap);
                int readError = 0;
                bool tooLarge = false;
                const std::optional<QByteArray> out =
                    readWhole(outputs.outPath, outputs.outFd, m_outputCap, &readError, &tooLarge);
                const std::optional<QByteArray> err =
                    out ? readWhole(outputs.errPath, outputs.errFd, m_outputCap, &readError, &tooLarge) : std::nullopt;
                if (tooLarge)
                    throw ProcessError::outputTooLarge(m_outputCap);
                if (!out)
                    throwErrno(readError, "could not read the tool's output");
                if (!err)
                    throwErrno(readError, "could not read the tool's error output");
                result.status = terminationStatus(outputs.waitStatus);
                result.stdout_ = QString::fromUtf8(*out);
                result.stderr_ = QString::fromUtf8(*err);
                result.roomRanOut = outputs.roomRanOut;
            });
    return result;
}

qint32 ProcessRunner::stream(const QString& executable, const QStringList& arguments, double timeout,
                             const OutputSink& onOutput, const CancellationTest& isCancelled,
                             const QStringList& dropVariables, const QStringList& setVariables) const
{
    qint32 status = 0;
    execute(executable, arguments, timeout, isCancelled, {}, dropVariables, setVariables, [&](const Outputs& outputs) {
        if (sizeOf(outputs.outFd) > m_outputCap || sizeOf(outputs.errFd) > m_outputCap)
            throw ProcessError::outputTooLarge(m_outputCap);
        int openError = 0;
        const UniqueFd fd(openOutput(outputs.outPath, outputs.outFd, &openError));
        if (!fd.isOpen())
            throwErrno(openError, "could not read the tool's output");
        // One piece at a time: whatever the tool printed, no more than this is held here.
        QByteArray piece(outputPiece, Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const ssize_t n = ::read(fd.get(), piece.data(), size_t(piece.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno(errno, "could not read the tool's output");
            if (n == 0)
                break;
            // A process the tool left behind may still be writing.
            total += n;
            if (total > m_outputCap)
                throw ProcessError::outputTooLarge(m_outputCap);
            onOutput(QByteArrayView(piece.constData(), n));
        }
        status = terminationStatus(outputs.waitStatus);
    });
    return status;
}

void ProcessRunner::execute(const QString& executable, const QStringList& arguments, double timeout,
                            const CancellationTest& isCancelled, const QStringList& waitingPhrases,
                            const QStringList& dropVariables, const QStringList& setVariables,
                            const std::function<void(const Outputs&)>& collect) const
{
    if (isCancelled && isCancelled())
        throw ProcessError::cancelled();
    const QByteArray path = enc(programToRun(executable, m_searchPath));
    refuseNul(arguments, setVariables);
    // The supervisor is looked for before anything is created: without it no tool runs at all.
    if (!m_tools->available())
        throw std::system_error(ENOENT, ToolSupervisor::category(), "could not find the tool supervisor");
    const ToolCommand command(path, arguments, childEnvironment(m_searchPath, dropVariables, setVariables));

    RunScope scope;
    Outputs outputs;
    const QString& folder = scope.makeFolder(m_temporaryFolder);
    outputs.outPath = folder + QStringLiteral("/stdout");
    outputs.errPath = folder + QStringLiteral("/stderr");
    scope.openStreams(outputs.outPath, outputs.errPath);
    outputs.outFd = scope.outFd;
    outputs.errFd = scope.errFd;

    // The starts the program's control groups have refused so far: a tool whose own processes
    // find no room fails as it can ("Cannot fork"), and only the groups' count tells why.
    const ControlGroupLimit::Chain& groups = ControlGroupLimit::programChain();
    const ControlGroupLimit::Refusals refusedBefore = ControlGroupLimit::refusals(groups);

    // A supervisor of ours runs the tool, in a group of its own, with default signal handling
    // and an empty mask whatever this program set up for itself, and only the three standard
    // streams: a descriptor some library opened without close-on-exec never reaches it.
    // The supervisor keeps one byte past the cap of each stream, so a flood still shows as one.
    try {
        scope.tool.emplace(
            m_tools->start(ToolSupervisor::Spawn{path.constData(), command.argv(), command.envp(), scope.inFd,
                                                 scope.outFd, scope.errFd, m_outputCap + 1}));
        awaitExit(scope, outputs.errPath, timeout, isCancelled, waitingPhrases, m_outputCap);
    } catch (const std::system_error& error) {
        // A start the system refused for want of processes: where this program's control group
        // is the reason (its limit lowered, by a tool of the user's, say), the run says which.
        if (error.code() == std::errc::resource_unavailable_try_again) {
            if (const std::optional<ControlGroupLimit::Reached> limit = ControlGroupLimit::reached())
                throw ProcessError::processLimit(limit->group, limit->limit);
        }
        throw;
    }

    // The tool has exited; anything it left running keeps its own business (only a stopped
    // run takes its tree down), but no longer reaches the output files: the supervisor has
    // moved what the tool wrote into them and closed the pipes it wrote into.
    outputs.waitStatus = scope.tool->waitStatus();
    if (terminationStatus(outputs.waitStatus) != 0)
        outputs.roomRanOut = ControlGroupLimit::ranOutSince(groups, refusedBefore);
    collect(outputs);
}

} // namespace plenwick
