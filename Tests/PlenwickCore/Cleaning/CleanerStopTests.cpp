// A clean-up told to stop (a quit, a cancelled scheduled run) in the middle of a finding, and a
// long deletion that reports what it freed as it goes.
#include "Cleaning/Cleaner.h"

#include "Sizing/DirectorySizer.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"
#include "Tools/ProcessRunner.h"
#include "Sizing/PathIdentities.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace plenwick {

using testkit::exists;
using testkit::s;
using testkit::TempHome;

namespace {

CleanupItem pathFinding(Classification classification, const QStringList& paths)
{
    DirectoryMeasurement measured;
    measured.allocatedBytes = 1;
    return withPathIdentities(CleanupItem(s("system.tool"), ModuleID::system, s("Tool cache"), s("Detail"), measured,
                                          classification, Explanation(s("What"), s("Next")),
                                          RemovalStrategy::deletePaths(paths)));
}

class CleanerStop : public ::testing::Test {
protected:
    CleanerStop()
    {
        cleaner.trash = Trash::freedesktop(home.abs(s(".local/share")));
        cleaner.progressInterval = std::chrono::milliseconds(0);
        cleaner.run = [this](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                             const CancellationTest& isCancelled, const QStringList& variables) {
            return ProcessRunner(tools.searchPath())
                .run(executable, arguments, timeLimit, isCancelled, phrases, ProcessRunner::removalCommandVariables(),
                     variables);
        };
    }

    // `count` files of 5000 bytes below Library/Caches/`name`, in folders of 100.
    QString cache(const QString& name, int count) const
    {
        for (int i = 0; i < count; ++i)
            home.file(s("Library/Caches/%1/part-%2/file-%3").arg(name).arg(i / 100).arg(i), 5000);
        return home.abs(s("Library/Caches/") + name);
    }

    // An npm finding held to ~/.npm, measured at its _cacache.
    CleanupItem npmFinding(quint64 bytes = 0) const
    {
        DirectoryMeasurement measured;
        measured.allocatedBytes = bytes;
        CleanupItem item(s("node.npm"), ModuleID::node, s("npm cache"), s("Detail"), measured, Classification::safe,
                         Explanation(s("What"), s("Next")),
                         RemovalStrategy::runCommand(s("npm"), {s("cache"), s("clean"), s("--force")}), std::nullopt,
                         home.abs(s(".npm/_cacache")));
        item.actsOn = home.abs(s(".npm"));
        return item;
    }
    // npm's cache in ten parts of 8000 bytes; its folder.
    QString npmCache() const
    {
        for (int i = 0; i < 10; ++i)
            home.file(s(".npm/_cacache/part-") + QString::number(i), 8000);
        return home.abs(s(".npm/_cacache"));
    }
    // Every command runs as before but npm's clean, for which `clean` answers.
    void standInForClean(std::function<ProcessResult()> clean)
    {
        const auto passOn = cleaner.run;
        cleaner.run = [passOn, clean = std::move(clean)](const QString& executable, const QStringList& arguments,
                                                         const QStringList& phrases,
                                                         const CancellationTest& isCancelled,
                                                         const QStringList& variables) {
            if (!arguments.contains(s("clean")))
                return passOn(executable, arguments, phrases, isCancelled, variables);
            return clean();
        };
    }
    // npm's answer to where it would act: the place it was held to.
    static QString answersWhere() { return s("if [ \"$1 $2\" = 'config get' ]; then echo \"$5\"; exit 0; fi\n"); }

    QString stoppedLine(const QString& relative) const
    {
        return s("~/") + relative + s(": ") + Cleaner::stoppedReason();
    }

    testkit::LanguageOverride english{QStringLiteral("en")};
    TempHome home;
    testkit::FakeTools tools;
    Cleaner cleaner;
    // Seconds a removal command may run in these tests.
    double timeLimit = 20;
};

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Waits until `condition` holds, for at most `seconds`.
bool waitFor(const std::function<bool()>& condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST_F(CleanerStop, ADeletionStoppedPartWayIsAPartialRemovalOfWhatWent)
{
    const QString a = cache(s("a"), 600);
    const QString b = cache(s("b"), 10);
    const DirectoryMeasurement before = DirectorySizer().measure(a);
    const DirectoryMeasurement untouched = DirectorySizer().measure(b);

    // The stop comes once the deletion has said it is under way.
    std::atomic<bool> stop = false;
    const ReceiptEntry entry = cleaner.perform(
        pathFinding(Classification::safe, {a, b}), SafetyGuard(home.path()), false, [&] { return stop.load(); },
        [&](quint64 bytes, quint64 files) {
            EXPECT_GT(bytes, 0u);
            EXPECT_GT(files, 0u);
            stop = true;
        });

    ASSERT_TRUE(stop);
    ASSERT_TRUE(exists(a));
    const DirectoryMeasurement after = DirectorySizer().measure(a);
    EXPECT_GT(after.fileCount, 0);
    EXPECT_EQ(entry.method, RemovalMethod::deleted);
    EXPECT_EQ(entry.bytes, before.allocatedBytes - after.allocatedBytes);
    EXPECT_TRUE(entry.isPartialFailure());
    const QStringList lines{stoppedLine(s("Library/Caches/a")), stoppedLine(s("Library/Caches/b"))};
    EXPECT_EQ(entry.pathFailures, lines);
    EXPECT_EQ(entry.note, std::optional<QString>(s("2 paths could not be removed (of 2):\n") + lines.join(u'\n')));
    // Every file left is whole, and the path not begun is as it was.
    EXPECT_EQ(after.logicalBytes, quint64(after.fileCount) * 5000);
    EXPECT_EQ(DirectorySizer().measure(b), untouched);
}

struct StopCase {
    const char* name;
    Classification classification;
};

TEST_F(CleanerStop, AStopBeforeAnythingWentRemovesNothingAndSaysSo)
{
    const StopCase cases[] = {{"deleted", Classification::safe}, {"moved to the Trash", Classification::review}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = cache(s("a"), 5);
        const QString b = home.file(s("Library/Caches/b.log"), 100);
        const ReceiptEntry entry = cleaner.perform(pathFinding(c.classification, {a, b}), SafetyGuard(home.path()),
                                                   false, [] { return true; });
        EXPECT_EQ(entry.method, RemovalMethod::failed);
        EXPECT_EQ(entry.bytes, 0u);
        EXPECT_EQ(entry.note,
                  std::optional<QString>(stoppedLine(s("Library/Caches/a")) + u'\n'
                                         + stoppedLine(s("Library/Caches/b.log"))));
        EXPECT_TRUE(exists(a + s("/part-0/file-4")));
        EXPECT_TRUE(exists(b));
        EXPECT_FALSE(exists(home.abs(s(".local/share/Trash/files"))));
    }
}

TEST_F(CleanerStop, AStoppedCommandHasItsWholeProcessGroupSignalled)
{
    const QString pids = home.abs(s("pids"));
    // The tool leaves a helper of its own running, then waits far longer than any test.
    tools.add(s("npm"), answersWhere() + s("sleep 300 &\necho $! > '%1.helper'\necho $$ > '%1'\nwait").arg(pids));
    const CleanupItem npm = npmFinding();
    auto flag = CancellationFlag::make();
    std::optional<ReceiptEntry> entry;
    std::thread worker([&] { entry = cleaner.perform(npm, SafetyGuard(home.path()), false, flag->checker()); });
    if (!waitFor([&] { return exists(pids) && !testkit::readBytes(pids).isEmpty(); }, 20)) {
        flag->cancel();
        worker.join();
        FAIL() << "the tool never started";
    }
    const pid_t tool = testkit::readBytes(pids).trimmed().toInt();
    const pid_t helper = testkit::readBytes(pids + s(".helper")).trimmed().toInt();
    flag->cancel();
    worker.join();

    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->method, RemovalMethod::failed);
    EXPECT_EQ(entry->bytes, 0u);
    EXPECT_EQ(entry->note, std::optional<QString>(Cleaner::stoppedReason()));
    EXPECT_TRUE(waitFor([&] { return processGone(tool) && processGone(helper); }, 5));
}

// A command stopped part-way (a quit or a cancelled scheduled run cancels it, or its time limit
// passes) has emptied part of its place: the place is measured again and what it lost is recorded
// as freed, with why it stopped.
TEST_F(CleanerStop, AStoppedCommandRecordsWhatItsPlaceLost)
{
    const struct {
        const char* what;
        bool byTimeLimit;
    } cases[] = {{"cancelled", false}, {"its time limit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cache = npmCache();
        const quint64 before = testkit::allocatedBytes(cache);
        // It empties half of the cache, then waits for a lock that never comes.
        tools.add(s("npm"),
                  answersWhere()
                      + s("rm -f '%1'/part-0 '%1'/part-1 '%1'/part-2 '%1'/part-3 '%1'/part-4\nsleep 300").arg(cache));
        timeLimit = c.byTimeLimit ? 1 : 20;
        const CancellationTest stop = [&] { return !c.byTimeLimit && !exists(cache + s("/part-4")); };
        const ReceiptEntry entry = cleaner.perform(npmFinding(before), SafetyGuard(home.path()), false, stop);
        const quint64 after = testkit::allocatedBytes(cache);
        ASSERT_LT(after, before);
        const QString reason = c.byTimeLimit ? ProcessError::timedOut().description() : Cleaner::stoppedReason();
        EXPECT_EQ(entry.method, RemovalMethod::command);
        EXPECT_EQ(entry.bytes, before - after);
        EXPECT_EQ(entry.note, std::optional<QString>(reason));
        EXPECT_EQ(entry.pathFailures, QStringList{reason});
        EXPECT_TRUE(entry.isPartialFailure());
    }
}

// A docker prune keeps what it frees out of sight, in its engine: stopped part-way, it may have
// pruned part of the cache, and the engine, asked again under the same pin, shows what went. Where
// asking again tells nothing, nothing is claimed; an engine that does not answer is waited on for
// the recount's own time limit, not the runner's.
TEST_F(CleanerStop, AStoppedPruneRecordsWhatTheEngineShowsGone)
{
    cleaner.recountTimeLimit = std::chrono::seconds(2);
    const testkit::VariableScope homeVariable("HOME", QFile::encodeName(home.path()));
    const QString socket = home.abs(s(".docker/desktop/docker.sock"));
    const QString started = home.abs(s("prune-started"));
    // Only the prune is held to the case's time limit: the question after it answers at once.
    cleaner.run = [this](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                         const CancellationTest& isCancelled, const QStringList& variables) {
        return ProcessRunner(tools.searchPath())
            .run(executable, arguments, arguments.contains(s("prune")) ? timeLimit : 20, isCancelled, phrases,
                 ProcessRunner::removalCommandVariables(), variables);
    };
    const struct {
        const char* what;
        bool byTimeLimit;
        const char* left; // the build cache's reclaimable space asked again; empty: no answer
        quint64 bytes;
    } cases[] = {
        {"cancelled", false, "300MB", 500'000'000},
        {"its time limit", true, "300MB", 500'000'000},
        {"cancelled, nothing gone", false, "800MB", 0},
        {"cancelled, no answer", false, "", 0},
        {"cancelled, the engine not answering", false, "hang", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(started);
        const QString answer = QByteArray(c.left) == "hang" ? s("exec sleep 300")
            : *c.left ? s("echo '{\"Active\":0,\"Reclaimable\":\"%1\",\"TotalCount\":1,\"Type\":\"Build Cache\"}'")
                            .arg(QString::fromUtf8(c.left))
                      : s("exit 1");
        tools
            .add(s("docker"),
                 s("if [ \"$3 $4\" = 'system df' ]; then\n%1\nexit 0\nfi\n: > '%2'\nsleep 300\n").arg(answer, started));
        timeLimit = c.byTimeLimit ? 1 : 20;
        const CancellationTest stop = [&] { return !c.byTimeLimit && exists(started); };
        DirectoryMeasurement measured;
        measured.allocatedBytes = 800'000'000;
        CleanupItem item(s("docker.buildCache"), ModuleID::docker, s("Build cache"), s("Detail"), measured,
                         Classification::safe, Explanation(s("What"), s("Next")),
                         RemovalStrategy::runCommand(s("docker"), {s("builder"), s("prune"), s("-af")}));
        item.actsOn = socket;
        const auto start = std::chrono::steady_clock::now();
        const ReceiptEntry entry = cleaner.perform(item, SafetyGuard(home.path()), false, stop);
        // Well short of the 20 seconds the runner would let the question run.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        if (!c.byTimeLimit)
            ASSERT_TRUE(exists(started));
        const QString reason = c.byTimeLimit ? ProcessError::timedOut().description() : Cleaner::stoppedReason();
        EXPECT_EQ(entry.method, c.bytes > 0 ? RemovalMethod::command : RemovalMethod::failed);
        EXPECT_EQ(entry.bytes, c.bytes);
        EXPECT_EQ(entry.note, std::optional<QString>(reason));
        EXPECT_EQ(entry.pathFailures, c.bytes > 0 ? std::optional<QStringList>(QStringList{reason}) : std::nullopt);
        EXPECT_EQ(tools.arguments(s("docker")),
                  (QStringList{s("--host"), s("unix://") + socket, s("system"), s("df"), s("--format"), s("json")}));
    }
}

// A removal command that never ran (no supervisor took it in time, or the program's control group
// allowed no more processes) freed nothing: what its place lost meanwhile went by someone else's
// hand, and the entry says why the command did not run.
TEST_F(CleanerStop, ACommandThatNeverRanClaimsNothingOfWhatItsPlaceLost)
{
    const struct {
        const char* what;
        ProcessError error;
    } cases[] = {
        {"no supervisor took it", ProcessError::notStarted()},
        {"the program's control group allowed no more processes",
         ProcessError::processLimit(s("/user.slice/app-plenwick.scope"), 40)},
    };
    tools.add(s("npm"), answersWhere() + s("exit 0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cache = npmCache();
        const quint64 before = testkit::allocatedBytes(cache);
        standInForClean([&]() -> ProcessResult {
            // Someone else empties half the cache while the command cannot start.
            for (int i = 0; i < 5; ++i)
                QFile::remove(cache + s("/part-") + QString::number(i));
            throw c.error;
        });
        const ReceiptEntry entry = cleaner.perform(npmFinding(before), SafetyGuard(home.path()), false);
        ASSERT_LT(testkit::allocatedBytes(cache), before);
        EXPECT_EQ(entry.method, RemovalMethod::failed);
        EXPECT_EQ(entry.bytes, 0u);
        EXPECT_EQ(entry.note, std::optional<QString>(c.error.description()));
        EXPECT_EQ(entry.pathFailures, std::nullopt);
    }
}

// A removal command that failed while the program's control group had no room for its processes
// (a shell says only "Cannot fork", and ends with status 2) says that the group ran out of room,
// naming it and its limit, where it read as the command's own failure; what its place lost before
// it failed still counts. Without a group that ran out of room, its own words stand.
TEST_F(CleanerStop, ACommandWhoseGroupRanOutOfRoomSaysSo)
{
    const ControlGroupLimit::Reached group{s("/user.slice/app-plenwick.scope"), 40};
    const struct {
        const char* what;
        int emptied; // of the cache's ten parts, before it failed
        std::optional<ControlGroupLimit::Reached> roomRanOut;
        RemovalMethod method;
        QString note;
    } cases[] = {
        {"the group ran out of room, nothing emptied", 0, group, RemovalMethod::failed,
         ProcessError::groupFull(group.group, group.limit).description()},
        {"the group ran out of room, half emptied", 5, group, RemovalMethod::command,
         ProcessError::groupFull(group.group, group.limit).description()},
        {"a failure of its own", 0, std::nullopt, RemovalMethod::failed, s("sh: 1: Cannot fork")},
    };
    tools.add(s("npm"), answersWhere() + s("exit 0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cache = npmCache();
        const quint64 before = testkit::allocatedBytes(cache);
        standInForClean([&] {
            for (int i = 0; i < c.emptied; ++i)
                QFile::remove(cache + s("/part-") + QString::number(i));
            ProcessResult result;
            result.status = 2;
            result.stderr_ = s("sh: 1: Cannot fork\n");
            result.roomRanOut = c.roomRanOut;
            return result;
        });
        const ReceiptEntry entry = cleaner.perform(npmFinding(before), SafetyGuard(home.path()), false);
        EXPECT_EQ(entry.method, c.method);
        EXPECT_EQ(entry.bytes, before - testkit::allocatedBytes(cache));
        EXPECT_EQ(entry.note, std::optional<QString>(c.note));
    }
}

// A removal command that stops its own keeper, empties its cache (or not) and ends: its end
// could not be seen, and its entry says so, not that it did not finish in time or failed, while
// what went counts.
TEST_F(CleanerStop, ACommandThatStopsItsKeeperCountsWhatWentAndSaysItsEndWasNotSeen)
{
    timeLimit = 1;
    const struct {
        const char* what;
        const char* rest; // what the tool does once its keeper is stopped
        RemovalMethod method;
    } cases[] = {
        {"its cache emptied", "rm -f '%1'/part-*\n", RemovalMethod::command},
        {"nothing removed", ": '%1'\n", RemovalMethod::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString cache = npmCache();
        const quint64 before = testkit::allocatedBytes(cache);
        tools.add(s("npm"), answersWhere() + s("kill -STOP $PPID\n") + s(c.rest).arg(cache));
        const ReceiptEntry entry = cleaner.perform(npmFinding(before), SafetyGuard(home.path()), false);
        EXPECT_EQ(entry.method, c.method);
        EXPECT_EQ(entry.bytes, before - testkit::allocatedBytes(cache));
        EXPECT_EQ(entry.bytes > 0, c.method == RemovalMethod::command);
        EXPECT_EQ(entry.note, std::optional<QString>(ProcessError::endNotSeen().description()));
        EXPECT_TRUE(entry.endNotSeen);
    }
}

// A tool that stops its supervisor (its keeper's parent, as a tool of the user's may) holds up
// no later command of the clean-up: that one runs within moments under a fresh supervisor, not
// after its time limit, and its entry says what it did.
TEST_F(CleanerStop, AToolThatStopsItsSupervisorHoldsUpNoLaterCommand)
{
    // One runner for the whole clean-up, as the program's cleaner has: one supervisor serves all.
    const ProcessRunner runner(tools.searchPath());
    cleaner.run = [&runner](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                            const CancellationTest& isCancelled, const QStringList& variables) {
        return runner.run(executable, arguments, 60, isCancelled, phrases, ProcessRunner::removalCommandVariables(),
                          variables);
    };
    const QString cache = npmCache();
    const quint64 before = testkit::allocatedBytes(cache);
    const QString stopped = home.abs(s("stopped.pid"));
    // The first clean stops the supervisor (its keeper's parent) and empties nothing; the second
    // empties the cache.
    tools.add(s("npm"),
              answersWhere()
                  + s("if [ ! -e '%1' ]; then\n"
                      "    s=$(/usr/bin/cut -d' ' -f4 /proc/$PPID/stat)\n"
                      "    echo $s > '%1'\n"
                      "    kill -STOP $s\n"
                      "    exit 0\n"
                      "fi\n"
                      "rm -f '%2'/part-*\n")
                        .arg(stopped, cache));
    CleanupItem first = npmFinding(before);
    CleanupItem second = npmFinding(before);
    second.id = s("node.npm-again");
    const auto start = std::chrono::steady_clock::now();
    const Receipt receipt = cleaner.clean({first, second}, SafetyGuard(home.path()), false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(receipt.entries.size(), 2);
    EXPECT_EQ(receipt.entries[0].method, RemovalMethod::command);
    EXPECT_EQ(receipt.entries[0].bytes, 0u);
    EXPECT_EQ(receipt.entries[1].method, RemovalMethod::command)
        << receipt.entries[1].note.value_or(QString()).toStdString();
    EXPECT_EQ(receipt.entries[1].bytes, before - testkit::allocatedBytes(cache));
    EXPECT_EQ(receipt.entries[1].note, std::nullopt);
    // The stopped supervisor is not kept.
    const pid_t supervisor = testkit::readBytes(stopped).trimmed().toInt();
    ASSERT_GT(supervisor, 1);
    EXPECT_TRUE(waitFor([&] { return processGone(supervisor); }, 10));
}

TEST_F(CleanerStop, ALongDeletionMovesTheRunsFigureAsItGoes)
{
    const CleanupItem item = pathFinding(Classification::safe, {cache(s("a"), 400)});
    QList<CleanProgress> seen;
    const Receipt receipt =
        cleaner.clean({item}, SafetyGuard(home.path()), false, {}, [&](const CleanProgress& p) { seen.append(p); });
    ASSERT_EQ(receipt.entries.size(), 1);
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen.first(), (CleanProgress{0, 1, item.title(), 0}));
    EXPECT_EQ(seen.last(), (CleanProgress{1, 1, QString(), receipt.bytesFreed()}));
    // In between: the finding in hand, its bytes and files growing.
    for (qsizetype i = 1; i + 1 < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].completed, 0);
        EXPECT_EQ(seen[i].currentTitle, item.title());
        EXPECT_GT(seen[i].bytesFreedSoFar, seen[i - 1].bytesFreedSoFar);
        EXPECT_GT(seen[i].currentFilesRemoved, seen[i - 1].currentFilesRemoved);
        EXPECT_LE(seen[i].bytesFreedSoFar, receipt.bytesFreed());
    }
}

} // namespace plenwick
