/*
 * Tests the cleaner's run over a list of findings. It covers progress before each finding and once
 * at the end, the receipt's entries and time, cancellation, duplicate findings, dry runs, and the
 * re-check of a project finding against the project as it stands when cleaned. The CleanRun
 * fixture gives each test a temporary home, a Cleaner whose trash lies inside that home, and a
 * guard over it. ProjectReinspection adds an npm project idle for 120 days, with helpers that scan
 * the project and clean one offer. OwnRemovals, built from stored receipts by removalsRecorded,
 * lets the scanner and the cleaner tell a folder time set by their own removal from later use by
 * someone else. A last test scans, cleans, stores and rescans a home end to end.
 */
#include "Cleaning/Cleaner.h"

#include "Cleaning/HistoryStore.h"
#include "Modules/AIToolsModule.h"
#include "Modules/AndroidModule.h"
#include "Platform/DefaultsStore.h"
#include "Projects/ProjectCleanup.h"
#include "Scanner.h"
#include "Support/Findings.h"
#include "Support/GitRepository.h"
#include "Support/LanguageOverride.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"
#include "Sizing/PathIdentities.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace plenwick {

using testkit::exists;
using testkit::itemIDs;
using testkit::s;
using testkit::TempHome;

namespace {

// A system finding that deletes `paths`, titled "Title " plus its id so that progress can be
// matched by title. Its measurement is empty: the byte counts the tests expect come from the
// files' allocated sizes.
CleanupItem pathFinding(const QString& id, Classification classification, const QStringList& paths)
{
    return withPathIdentities(CleanupItem(id, ModuleID::system, s("Title ") + id, s("Detail"), DirectoryMeasurement(),
                                          classification, Explanation(s("What"), s("Next")),
                                          RemovalStrategy::deletePaths(paths)));
}

class CleanRun : public ::testing::Test {
protected:
    // Trashed entries go to a freedesktop trash under the temporary home, never outside it.
    CleanRun() { cleaner.trash = Trash::freedesktop(home.abs(s(".local/share"))); }

    // `artifacts` lists the paths a test vouches for, passed as the guard's third argument; the
    // second argument is left empty.
    SafetyGuard guard(const QSet<QString>& artifacts = {}) const { return SafetyGuard(home.path(), {}, artifacts); }

    // Notes are compared as English text.
    testkit::LanguageOverride english{QStringLiteral("en")};
    TempHome home;
    Cleaner cleaner;
};

} // namespace

// Progress comes before each finding with the bytes freed so far, and once more after the last
// finding with an empty title.
TEST_F(CleanRun, ReportsProgressBeforeEachFindingAndOnceAfterTheLast)
{
    const QString a = home.file(s("Library/Caches/a"), 1000);
    const QString b = home.file(s("Library/Caches/b"), 20000);
    const QString c = home.file(s("Library/Caches/c"), 300000);
    // These are allocated sizes, rounded to the file system's blocks, not the 1000, 20000 and
    // 300000 bytes written.
    const quint64 ba = testkit::allocatedBytes(a), bb = testkit::allocatedBytes(b), bc = testkit::allocatedBytes(c);
    // The protected finding on b comes before the safe one, so it is refused while b still exists
    // and frees nothing.
    QList<CleanupItem> items{pathFinding(s("system.a"), Classification::safe, {a}),
                             pathFinding(s("system.refused"), Classification::protected_, {b}),
                             pathFinding(s("system.b"), Classification::safe, {b}),
                             pathFinding(s("system.c"), Classification::safe, {c})};
    QList<CleanProgress> seen;
    const QDateTime started = CalendarClock().nowInWholeSeconds();
    const Receipt receipt =
        cleaner.clean(items, guard(), false, {}, [&](const CleanProgress& progress) { seen.append(progress); });

    // Worked: the refused finding starts with ba freed and adds nothing, so system.b also starts
    // at ba, and the closing report is {4, 4, "", ba + bb + bc}.
    const QList<CleanProgress> expected{
        {0, 4, s("Title system.a"), 0},       {1, 4, s("Title system.refused"), ba}, {2, 4, s("Title system.b"), ba},
        {3, 4, s("Title system.c"), ba + bb}, {4, 4, QString(), ba + bb + bc},
    };
    EXPECT_EQ(seen, expected);
    // One finding done out of four gives 0.25.
    EXPECT_DOUBLE_EQ(seen.at(1).fraction(), 0.25);
    EXPECT_EQ(itemIDs(receipt), (QStringList{s("system.a"), s("system.refused"), s("system.b"), s("system.c")}));
    EXPECT_EQ(receipt.entries.at(1).method, RemovalMethod::refused);
    EXPECT_EQ(receipt.entries.at(1).note, std::optional<QString>(s("classified protected")));
    EXPECT_EQ(receipt.entries.at(1).bytes, 0u);
    EXPECT_EQ(receipt.bytesFreed(), ba + bb + bc);
    EXPECT_FALSE(receipt.wasDryRun);
    EXPECT_FALSE(receipt.id.isNull());
    EXPECT_GE(receipt.performedAt, started);
    // The receipt's time is in whole seconds and in UTC, and no earlier than the start.
    EXPECT_EQ(receipt.performedAt.time().msec(), 0);
    EXPECT_EQ(receipt.performedAt.timeSpec(), Qt::UTC);
}

TEST_F(CleanRun, TheReceiptsTimeIsTakenAfterItsLastFinding)
{
    const QDateTime started = CalendarClock().nowInWholeSeconds();
    QDateTime duringLast;
    // The last finding's command runs into the next second: a time taken any earlier than its
    // end would be before it.
    cleaner.run = [&](const QString&, const QStringList& arguments, const QStringList&) {
        // Asked first where it would act, npm names the place it was held to.
        if (arguments.first() == s("config"))
            return ProcessResult{0, arguments.last(), QString(), {}};
        // Waits until the clock has passed the starting second, so the command ends in a later
        // second.
        while (CalendarClock().nowInWholeSeconds() <= started)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        duringLast = CalendarClock().nowInWholeSeconds();
        return ProcessResult{0, QString(), QString(), {}};
    };
    CleanupItem npm(s("node.npm"), ModuleID::node, s("npm cache"), QString(), DirectoryMeasurement(),
                    Classification::safe, Explanation(s("What"), s("Next")),
                    RemovalStrategy::runCommand(s("npm"), {s("cache"), s("clean"), s("--force")}));
    npm.actsOn = home.abs(s(".npm"));
    const Receipt receipt =
        cleaner.clean({pathFinding(s("system.a"), Classification::safe, {home.file(s("Library/Caches/a"), 100)}), npm},
                      guard(), false);
    ASSERT_EQ(receipt.entries.size(), 2);
    EXPECT_EQ(receipt.entries.last().method, RemovalMethod::command);
    // The command did run past the start's second.
    EXPECT_GT(duringLast, started);
    // The receipt's time can only have been taken after the command ended.
    EXPECT_GE(receipt.performedAt, duringLast);
}

// Worked for k = 2: findings 0 and 1 go, then the test says stop. The receipt has two entries and
// progress has three reports, the last being {2, 4, "", bytes freed}.
TEST_F(CleanRun, StopsWhereTheCancellationTestSaysAndNothingIsUndone)
{
    QList<CleanupItem> items;
    for (int i = 0; i < 4; ++i)
        items.append(pathFinding(s("system.") + QString::number(i), Classification::safe,
                                 {home.file(s("Library/Caches/") + QString::number(i), 100)}));
    // The k = 0 run comes first and removes nothing, so the k = 2 run starts with all four files
    // present.
    for (int k : {0, 2}) {
        // True from the moment finding k - 1 has gone (at once for k = 0): the test is asked
        // during a removal as well, and a removal that is over stays over.
        const auto stop = [&] { return k == 0 || !exists(home.abs(s("Library/Caches/") + QString::number(k - 1))); };
        QList<CleanProgress> seen;
        const Receipt receipt =
            cleaner.clean(items, guard(), false, stop, [&](const CleanProgress& p) { seen.append(p); });
        EXPECT_EQ(receipt.entries.size(), k);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), (CleanProgress{k, 4, QString(), receipt.bytesFreed()}));
        // One report before each finding that was handled, plus the closing report.
        EXPECT_EQ(seen.size(), k + 1);
    }
    // After both runs, only the files of the two removed findings are gone.
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/0"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/1"))));
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/2"))));
}

// With no findings the progress is still closed once, at {0, 0}, and its fraction reads 0 rather
// than dividing by zero.
TEST_F(CleanRun, AnEmptyListStillClosesItsProgress)
{
    QList<CleanProgress> seen;
    const Receipt receipt = cleaner.clean({}, guard(), false, {}, [&](const CleanProgress& p) { seen.append(p); });
    EXPECT_EQ(seen, (QList<CleanProgress>{{0, 0, QString(), 0}}));
    EXPECT_EQ(seen.first().fraction(), 0.0);
    EXPECT_TRUE(receipt.entries.isEmpty());
}

// The duplicate is dropped before counting: one entry, and a total of 1 in the progress.
TEST_F(CleanRun, AFindingHandedTwiceIsHandledOnceAndItsReceiptCanBeStored)
{
    const QString a = home.file(s("Library/Caches/a"), 1000);
    const CleanupItem item = pathFinding(s("system.a"), Classification::safe, {a});
    QList<CleanProgress> seen;
    const Receipt receipt =
        cleaner.clean({item, item}, guard(), false, {}, [&](const CleanProgress& p) { seen.append(p); });
    EXPECT_EQ(itemIDs(receipt), QStringList{s("system.a")});
    EXPECT_EQ(receipt.entries.first().method, RemovalMethod::deleted);
    EXPECT_EQ(seen.last().total, 1);
    // A real receipt is stored; compare the dry run below, whose receipt is not.
    EXPECT_TRUE(HistoryStore(home.path()).append(receipt));
}

// A dry run still asks the guard. The path findings pass with the note "dry run", the command is
// refused, and file a stays.
TEST_F(CleanRun, ADryRunAsksTheGuardButRemovesAndReinspectsNothing)
{
    const QString a = home.file(s("Library/Caches/a"), 1000);
    CleanupItem project =
        pathFinding(s("projects.gone"), Classification::review, {home.abs(s("Projects/gone/node_modules"))});
    // The project folder does not exist. A dry run does not re-inspect it, so this finding is not
    // refused for being gone.
    project.projectPath = home.abs(s("Projects/gone"));
    const CleanupItem command =
        CleanupItem(s("node.npm"), ModuleID::node, s("npm cache"), QString(), DirectoryMeasurement(),
                    Classification::safe, Explanation(s("What"), s("Next")),
                    RemovalStrategy::runCommand(s("/usr/bin/env"), {s("npm"), s("rebuild")}));
    // The project folder to remove is vouched for, so the guard lets it through.
    const QSet<QString> vouched{project.removal.affectedPaths().first()};
    const Receipt receipt =
        cleaner.clean({pathFinding(s("system.a"), Classification::safe, {a}), project, command}, guard(vouched), true);
    EXPECT_TRUE(receipt.wasDryRun);
    ASSERT_EQ(receipt.entries.size(), 3);
    EXPECT_EQ(receipt.entries.at(0).note, std::optional<QString>(s("dry run")));
    EXPECT_EQ(receipt.entries.at(1).note, std::optional<QString>(s("dry run")));
    // npm rebuild run through /usr/bin/env is not an approved invocation. It is refused with no
    // paths, and its command line is kept as the action.
    EXPECT_EQ(receipt.entries.at(2).method, RemovalMethod::refused);
    EXPECT_EQ(receipt.entries.at(2).paths, QStringList{});
    EXPECT_EQ(receipt.entries.at(2).action, std::optional<QString>(s("/usr/bin/env npm rebuild")));
    EXPECT_EQ(receipt.entries.at(2).note, std::optional<QString>(s("npm rebuild is not an approved invocation")));
    EXPECT_TRUE(exists(a));
    // A dry run's receipt is not stored.
    EXPECT_FALSE(HistoryStore(home.path()).append(receipt));
}

// ---------------------------------------------------------------------------------------------
// A project finding is confirmed against the project as it is now.

class ProjectReinspection : public CleanRun {
protected:
    // Every test here starts from Projects/app, idle for 120 days.
    ProjectReinspection() { makeProject(s("Projects/app"), QDateTime::currentDateTimeUtc().addDays(-120)); }

    // An npm project at `folder` with its installed packages and its build output, every entry
    // dated `when`.
    void makeProject(const QString& folder, const QDateTime& when) const
    {
        home.write(folder + s("/package.json"), "{\"name\": \"app\"}");
        home.write(folder + s("/package-lock.json"), "{}");
        home.file(folder + s("/index.js"), 100);
        home.file(folder + s("/node_modules/left-pad/index.js"), 30000);
        home.file(folder + s("/dist/app.js"), 20000);
        for (const char* relative :
             {"/package.json", "/package-lock.json", "/index.js", "/node_modules/left-pad/index.js",
              "/node_modules/left-pad", "/node_modules", "/dist/app.js", "/dist", ""})
            home.touch(folder + QLatin1String(relative), when);
    }

    // The offer a scan of the project makes now.
    std::optional<CleanupItem> scanned() const
    {
        // Nothing when the detector sees no project or the project offers nothing; otherwise the
        // first offer.
        const std::optional<Project> project = ProjectDetector().inspect(home.abs(s("Projects/app")));
        if (!project)
            return std::nullopt;
        const QList<CleanupItem> offers = ProjectCleanup::items({*project}, QDateTime::currentDateTimeUtc());
        if (offers.isEmpty())
            return std::nullopt;
        return offers.first();
    }

    // Vouches for the item's paths and also for Projects/app/build. So when build stays, it is
    // because the cleaner kept to the scanned paths, not because the guard refused.
    Receipt cleanOne(const CleanupItem& item) const
    {
        QSet<QString> vouched;
        for (const QString& path : item.removal.affectedPaths())
            vouched.insert(path);
        vouched.insert(home.abs(s("Projects/app/build")));
        return cleaner.clean({item}, guard(vouched), false);
    }

    // HOME names the temporary home for the whole fixture, so Git, when it runs during detection,
    // reads its settings from there.
    testkit::VariableScope gitHome{"HOME", PathCodec::encode(home.path())};
};

TEST_F(ProjectReinspection, AProjectThatGainedAGeneratedFolderIsConfirmedWithTheScannedPathsOnly)
{
    const std::optional<CleanupItem> item = scanned();
    ASSERT_TRUE(item);
    ASSERT_EQ(item->classification, Classification::review);
    // node_modules and dist, as the checks below show.
    ASSERT_EQ(item->removal.affectedPaths().size(), 2);
    home.file(s("Projects/app/build/out.js"), 5000);
    // build and the project folder, whose time changed when build was made, are dated 100 days
    // back so the project still reads as idle.
    home.touch(s("Projects/app/build/out.js"), QDateTime::currentDateTimeUtc().addDays(-100));
    home.touch(s("Projects/app/build"), QDateTime::currentDateTimeUtc().addDays(-100));
    home.touch(s("Projects/app"), QDateTime::currentDateTimeUtc().addDays(-100));

    // Trashed with build kept: the confirmation used the scanned paths, not the folder as it is
    // now.
    const Receipt receipt = cleanOne(*item);
    ASSERT_EQ(receipt.entries.size(), 1);
    EXPECT_EQ(receipt.entries.first().method, RemovalMethod::trashed)
        << receipt.entries.first().note.value_or(QString()).toStdString();
    EXPECT_FALSE(exists(home.abs(s("Projects/app/node_modules"))));
    EXPECT_FALSE(exists(home.abs(s("Projects/app/dist"))));
    EXPECT_TRUE(exists(home.abs(s("Projects/app/build/out.js"))));
}

TEST_F(ProjectReinspection, TheReCheckAndTheReceiptGoByTheCleanersClock)
{
    // The scan saw each project idle for 120 days, by a clock far from the real one: by the wall
    // clock every project here would look idle for years and untouched lately.
    const QDateTime lastUse(QDate(2024, 1, 1), QTime(12, 0), QTimeZone::utc());
    // Worked: idle since lastUse, the scan sees 120 days; in the first case the cleaner sees 120
    // days and an hour.
    const QDateTime scannedAt = lastUse.addDays(120);
    struct Case {
        const char* name;
        QDateTime cleanerNow;
        bool writtenJustBefore; // its installed packages written a minute before the cleaner's moment
        RemovalMethod expected;
    };
    // The second case puts the cleaner's moment 10 days after last use, which is not idle. The
    // third dates the installed packages 60 s before the cleaner's moment.
    const Case cases[] = {
        {"still idle an hour after the scan", scannedAt.addSecs(3600), false, RemovalMethod::trashed},
        {"used only ten days before, by the cleaner's clock", lastUse.addDays(10), false, RemovalMethod::refused},
        {"written a minute before the cleaner's moment", scannedAt.addSecs(3600), true, RemovalMethod::refused},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, since a trashed project has lost its packages.
        const QString folder = s("Projects/case%1").arg(++number);
        makeProject(folder, lastUse);
        ProjectDetector detector;
        // The scan's clock is fixed at scannedAt.
        detector.clock = CalendarClock::fixed(scannedAt);
        const std::optional<Project> project = detector.inspect(home.abs(folder));
        ASSERT_TRUE(project);
        const QList<CleanupItem> offers = ProjectCleanup::items({*project}, scannedAt);
        ASSERT_EQ(offers.size(), 1);
        if (c.writtenJustBefore)
            home.touch(folder + s("/node_modules/left-pad/index.js"), c.cleanerNow.addSecs(-60));

        // The cleaner's own clock decides idleness and dates the receipt, as the next checks show.
        cleaner.clock = CalendarClock::fixed(c.cleanerNow);
        const Receipt receipt = cleanOne(offers.first());
        ASSERT_EQ(receipt.entries.size(), 1);
        EXPECT_EQ(receipt.entries.first().method, c.expected)
            << receipt.entries.first().note.value_or(QString()).toStdString();
        EXPECT_EQ(receipt.performedAt, c.cleanerNow);
        // Installed packages stay exactly where the finding is refused.
        EXPECT_EQ(exists(home.abs(folder + s("/node_modules"))), c.expected != RemovalMethod::trashed);
    }
}

// A change made to the project, or to the offer, between the scan and the cleaning.
struct ProjectChange {
    const char* what;
    std::function<void(const TempHome&, CleanupItem&)> change;
};

// Lets GoogleTest name each case by what it changes.
std::ostream& operator<<(std::ostream& out, const ProjectChange& c)
{
    return out << c.what;
}

class ChangedProjects : public ProjectReinspection, public ::testing::WithParamInterface<ProjectChange> {};

TEST_P(ChangedProjects, AreRefusedAndKeepTheirFiles)
{
    std::optional<CleanupItem> item = scanned();
    ASSERT_TRUE(item);
    GetParam().change(home, *item);
    const Receipt receipt = cleanOne(*item);
    ASSERT_EQ(receipt.entries.size(), 1);
    EXPECT_EQ(receipt.entries.first().method, RemovalMethod::refused);
    EXPECT_EQ(receipt.entries.first().note,
              std::optional<QString>(s("The project changed since the scan. Scan and review it again.")));
    // Files stay wherever the project still exists; where the project is gone, neither exists.
    EXPECT_EQ(exists(home.abs(s("Projects/app/node_modules"))), exists(home.abs(s("Projects/app"))));
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedProjects,
                         ::testing::Values(ProjectChange{"it lost a folder",
                                                         [](const TempHome& home, CleanupItem&) {
                                                             // dist goes and the folder is dated back, so only
                                                             // the missing folder can reveal the change.
                                                             QDir(home.abs(s("Projects/app/dist"))).removeRecursively();
                                                             home.touch(s("Projects/app"),
                                                                        QDateTime::currentDateTimeUtc().addDays(-120));
                                                         }},
                                           ProjectChange{"it would be review now",
                                                         [](const TempHome&, CleanupItem& item) {
                                                             // The offer says safe, though a scan now says
                                                             // review.
                                                             item.classification = Classification::safe;
                                                         }},
                                           ProjectChange{"it was used again",
                                                         [](const TempHome& home, CleanupItem&) {
                                                             // A fresh write to package.json counts as use.
                                                             home.write(s("Projects/app/package.json"), "{}");
                                                         }},
                                           ProjectChange{"it is gone", [](const TempHome& home, CleanupItem&) {
                                                             // The whole project is gone.
                                                             QDir(home.abs(s("Projects/app"))).removeRecursively();
                                                         }}));

// ---------------------------------------------------------------------------------------------
// Plenwick's own removal is not the user's activity.

TEST_F(ProjectReinspection, ACleanedProjectStaysAsIdleAsItWasAndTheUsersNextChangeCounts)
{
    // A real repository whose generated folders Git ignores, every file and folder 120 days old.
    const QDateTime idleSince = QDateTime::currentDateTimeUtc().addDays(-120);
    const QString folder = home.abs(s("Projects/app"));
    // Git ignores the folders that get cleaned, so their removal leaves the repository's state as
    // it was.
    home.write(s("Projects/app/.gitignore"), "node_modules/\ndist/\n");
    testkit::GitRepository git(home.path());
    git.init(folder);
    git.commitAll(folder, s("First"));
    // The repository's files and Git's own entries, and the folder itself, are dated 120 days
    // back.
    for (const char* relative : {"/.gitignore", "/.git/index", "/.git/HEAD", "/.git", "/package.json", ""})
        home.touch(s("Projects/app") + QLatin1String(relative), idleSince);

    const Preferences preferences(std::make_shared<InMemoryDefaultsStore>(), home.path());
    const HistoryStore history(home.abs(s(".local/share/Plenwick")));
    // One scanner reads the receipts from the history; the other does not.
    Scanner withHistory({}, preferences);
    withHistory.history = [history] { return history.loadChecked(); };
    const Scanner withoutHistory({}, preferences);
    // A fresh full scan of the home, returning the project at `folder` if one is found.
    const auto project = [&](const Scanner& scanner) -> std::optional<Project> {
        const ScanReport report = scanner.scan(ScanContext::fresh(home.path()), true);
        for (const Project& found : report.projects) {
            if (found.path == folder)
                return found;
        }
        return std::nullopt;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();

    const std::optional<Project> before = project(withHistory);
    ASSERT_TRUE(before && before->lastUsed);
    EXPECT_EQ(before->daysSinceUse(now), 120);
    const QList<CleanupItem> offers = ProjectCleanup::items({*before}, now);
    ASSERT_EQ(offers.size(), 1);
    const Receipt receipt = cleanOne(offers.first());
    ASSERT_EQ(receipt.entries.first().method, RemovalMethod::trashed)
        << receipt.entries.first().note.value_or(QString()).toStdString();
    // Stored, so the scanner that reads the history sees this removal.
    ASSERT_TRUE(history.append(receipt));
    ASSERT_FALSE(exists(folder + s("/node_modules")));

    // The removal changed the folder's time: read alone, it makes the project used today.
    const std::optional<Project> unaware = project(withoutHistory);
    ASSERT_TRUE(unaware);
    EXPECT_EQ(unaware->daysSinceUse(now), 0);
    // The receipt says that was Plenwick: the project stays idle, on what Git and its files say.
    const std::optional<Project> after = project(withHistory);
    ASSERT_TRUE(after && after->lastUsed);
    EXPECT_EQ(after->lastUsed, before->lastUsed);
    EXPECT_TRUE(after->isDormant(now));
    ASSERT_TRUE(after->safety);
    // Git's view of the project is not changed by the clean.
    EXPECT_EQ(after->safety->git, before->safety->git);

    // A later change by anyone else is use again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    home.write(s("Projects/app/notes.txt"), "back at it");
    const std::optional<Project> used = project(withHistory);
    ASSERT_TRUE(used);
    EXPECT_EQ(used->daysSinceUse(QDateTime::currentDateTimeUtc()), 0);
}

TEST_F(ProjectReinspection, TheCleanersReCheckAlsoLeavesOutWhatEarlierCleanUpsDid)
{
    // An earlier clean-up took the installed packages only; the build output is offered next.
    std::optional<CleanupItem> first = scanned();
    ASSERT_TRUE(first);
    // Only node_modules this time, which leaves dist for the next offer.
    first->removal = RemovalStrategy::deletePaths({home.abs(s("Projects/app/node_modules"))});
    const Receipt earlier = cleanOne(*first);
    ASSERT_EQ(earlier.entries.first().method, RemovalMethod::trashed);
    // The earlier receipt as removals, shared by the detector and later by the cleaner.
    const auto removals = std::make_shared<const OwnRemovals>(removalsRecorded({earlier}));

    ProjectDetector detector;
    // A detector that knows about the earlier removal still sees the project as idle and offers
    // dist.
    detector.ownRemovals = removals;
    const std::optional<Project> project = detector.inspect(home.abs(s("Projects/app")));
    ASSERT_TRUE(project);
    const QList<CleanupItem> offers = ProjectCleanup::items({*project}, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(offers.size(), 1);

    // A cleaner that took the earlier removal for use would withdraw the offer.
    const Receipt unaware = cleanOne(offers.first());
    EXPECT_EQ(unaware.entries.first().method, RemovalMethod::refused);
    // Given the same removals, the cleaner's re-check agrees with the detector and trashes dist.
    cleaner.projects.ownRemovals = removals;
    const Receipt receipt = cleanOne(offers.first());
    EXPECT_EQ(receipt.entries.first().method, RemovalMethod::trashed)
        << receipt.entries.first().note.value_or(QString()).toStdString();
    EXPECT_FALSE(exists(home.abs(s("Projects/app/dist"))));
}

// A folder's time counts as Plenwick's when an entry removed directly from that folder is still
// gone and the time is no later than that removal's second.
TEST(OwnRemovals, AFoldersTimeIsPlenwicksOnlyWhileItsRemovedEntryIsGoneAndNothingCameAfter)
{
    TempHome home;
    const QString folder = home.dir(s("Projects/app"));
    home.dir(s("Projects/app/back"));
    // Worked against `at`: 30 s before and the same second are explained; one second after is not.
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 0, 0), QTimeZone::utc());
    const OwnRemovals removals(
        {{folder + s("/node_modules"), at}, {folder + s("/back"), at}, {folder + s("/packages/web/node_modules"), at}});
    struct Case {
        const char* what;
        QString folder;
        QDateTime modified;
        bool explained;
    };
    const Case cases[] = {
        {"the removal's own time", folder, at.addSecs(-30), true},
        {"the same second as the receipt", folder, at, true},
        {"a change after the receipt", folder, at.addSecs(1), false},
        {"a folder nothing was removed from", home.abs(s("Projects")), at.addSecs(-30), false},
        {"a nested folder's removal leaves the project folder alone", home.abs(s("Projects/app/packages")), at, false},
        {"no time", folder, QDateTime(), false},
    };
    // Projects holds no removed entry directly, Projects/app/packages is not the direct parent of
    // the nested node_modules, and an invalid time explains nothing.
    for (const Case& c : cases)
        EXPECT_EQ(removals.explains(c.folder, c.modified), c.explained) << c.what;
    // An entry that is back (put back from the Trash, or made again) was changed by someone else.
    const OwnRemovals returned({{folder + s("/back"), at}});
    // back exists again (it was made at the start), so its removal explains nothing.
    EXPECT_FALSE(returned.explains(folder, at.addSecs(-30)));
}

// Only deleted or trashed entries without path failures, from real runs, count. Command, refused,
// failed, partly failed and dry-run entries all drop out.
TEST(OwnRemovals, TheReceiptsCountOnlyWhatWentWhole)
{
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 0, 0), QTimeZone::utc());
    const auto entry = [](const char* id, RemovalMethod method, std::optional<QStringList> failures = std::nullopt) {
        ReceiptEntry e;
        e.itemID = QString::fromLatin1(id);
        e.paths = {s("/h/p/") + e.itemID};
        e.method = method;
        e.pathFailures = failures;
        return e;
    };
    const Receipt real{QUuid::createUuid(),
                       at,
                       {entry("deleted", RemovalMethod::deleted), entry("trashed", RemovalMethod::trashed),
                        entry("command", RemovalMethod::command), entry("refused", RemovalMethod::refused),
                        entry("failed", RemovalMethod::failed),
                        entry("partly", RemovalMethod::deleted, QStringList{s("~/p/partly: busy")})},
                       false};
    const Receipt rehearsed{QUuid::createUuid(), at, {entry("dry", RemovalMethod::deleted)}, true};
    EXPECT_EQ(removalsRecorded({real, rehearsed}),
              (QList<OwnRemovals::Removal>{{s("/h/p/deleted"), at}, {s("/h/p/trashed"), at}}));
}

TEST(OwnRemovals, EachEntryIsDatedWhenItsRemovalFinished)
{
    const QDateTime at(QDate(2026, 3, 1), QTime(10, 0, 0), QTimeZone::utc());
    const auto entry = [](const char* id, std::optional<QDateTime> removedAt) {
        ReceiptEntry e;
        e.itemID = QString::fromLatin1(id);
        e.paths = {s("/h/p/") + e.itemID};
        e.method = RemovalMethod::deleted;
        e.removedAt = removedAt;
        return e;
    };
    // An invalid date is treated the same as no date.
    const Receipt receipt{QUuid::createUuid(),
                          at,
                          {entry("early", at.addSecs(-3600)), entry("undated", std::nullopt),
                           entry("after its receipt", at.addSecs(60)), entry("invalid", QDateTime())},
                          false};
    // An entry written before entries were dated takes its receipt's date; a date past the
    // receipt's (a hand-edited history) widens nothing.
    EXPECT_EQ(removalsRecorded({receipt}),
              (QList<OwnRemovals::Removal>{{s("/h/p/early"), at.addSecs(-3600)},
                                           {s("/h/p/undated"), at},
                                           {s("/h/p/after its receipt"), at},
                                           {s("/h/p/invalid"), at}}));
}

TEST_F(CleanRun, EachRemovalIsDatedWhenItFinishedSoWhatTheUserSavesLaterCounts)
{
    // A long run: every reading of its clock a minute after the last. The project's generated
    // folder goes first; the user then saves a file in the project while the run goes on.
    const QString app = home.dir(s("Projects/app"));
    home.file(s("Projects/app/node_modules/pkg/index.js"), 5000);
    const QString modules = home.abs(s("Projects/app/node_modules"));
    const QString cache = home.file(s("Library/Caches/big"), 5000);
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 0), QTimeZone::utc());
    qint64 readings = 0;
    // Each reading is a minute after the last. Reading 0 dates the first removal, the refused
    // finding takes no reading, reading 1 dates system.big, and reading 2 dates the receipt.
    cleaner.clock = CalendarClock([&] { return start.addSecs(60 * readings++); });
    // The refused protected finding on the cache comes between the two removals, and only modules
    // is vouched for.
    const Receipt receipt = cleaner.clean({pathFinding(s("projects.app"), Classification::safe, {modules}),
                                           pathFinding(s("system.refused"), Classification::protected_, {cache}),
                                           pathFinding(s("system.big"), Classification::safe, {cache})},
                                          guard({modules}), false);
    ASSERT_EQ(receipt.entries.size(), 3);
    EXPECT_EQ(receipt.entries[0].method, RemovalMethod::deleted);
    EXPECT_EQ(receipt.entries[0].removedAt, std::optional<QDateTime>(start));
    EXPECT_EQ(receipt.entries[1].method, RemovalMethod::refused);
    EXPECT_EQ(receipt.entries[1].removedAt, std::nullopt);
    EXPECT_EQ(receipt.entries[2].removedAt, std::optional<QDateTime>(start.addSecs(60)));
    EXPECT_EQ(receipt.performedAt, start.addSecs(120));

    // Kept so by the history, and read back by the scan's and the cleaner's own re-check.
    const HistoryStore history(home.abs(s(".local/share/Plenwick")));
    ASSERT_TRUE(history.append(receipt));
    const OwnRemovals removals(removalsRecorded(history.loadChecked()));
    // A folder time at the removal's own minute is explained; half a minute later is not.
    EXPECT_TRUE(removals.explains(app, start));
    // Saved half a minute after the folder went, well before the run ended: the user's doing.
    EXPECT_FALSE(removals.explains(app, start.addSecs(30)));

    // A dry run removes nothing and dates nothing.
    home.file(s("Library/Caches/again"), 100);
    const Receipt rehearsal =
        cleaner.clean({pathFinding(s("system.again"), Classification::safe, {home.abs(s("Library/Caches/again"))})},
                      guard(), true);
    EXPECT_EQ(rehearsal.entries.value(0).removedAt, std::nullopt);
}

// ---------------------------------------------------------------------------------------------

TEST_F(CleanRun, EndToEndOnATemporaryHome)
{
    // Four files for the AI tools and Android modules to find.
    home.file(s("Library/Caches/claude-cli-nodejs/v1/node"), 40000);
    home.file(s(".gradle/caches/modules-2/files.bin"), 60000);
    home.file(s(".claude/plugins/cache/plugin/index.js"), 7000);
    home.file(s(".claude/projects/session.jsonl"), 5000);
    const Preferences preferences(std::make_shared<InMemoryDefaultsStore>(), home.path());
    // Only these two modules, so the findings are exactly the four listed below.
    const Scanner scanner({std::make_shared<AIToolsModule>(), std::make_shared<AndroidModule>()}, preferences);

    const ScanReport before = scanner.scan(ScanContext::fresh(home.path()), false);
    QStringList found;
    for (const CleanupItem& item : before.allItems())
        found.append(item.id);
    found.sort();
    ASSERT_EQ(found,
              (QStringList{s("ai.claudeCodeNode"), s("ai.claudeCodePlugins"), s("ai.claudeCodeSessions"),
                           s("android.gradle")}));

    const HistoryStore history(home.abs(s("Library/Application Support/Plenwick")));
    // The history starts empty, so the stored list can be compared whole.
    ASSERT_TRUE(history.loadChecked().isEmpty());
    // The default guard, with nothing vouched for.
    const Receipt receipt = cleaner.clean(before.allItems(), SafetyGuard(home.path()), false);
    ASSERT_TRUE(history.append(receipt));
    const QList<Receipt> stored = history.loadChecked();
    ASSERT_EQ(stored, QList<Receipt>{receipt});

    QHash<QString, RemovalMethod> methods;
    for (const ReceiptEntry& entry : stored.first().entries)
        methods.insert(entry.itemID, entry.method);
    // The two caches are deleted, the plugin cache is trashed, and the sessions are refused.
    EXPECT_EQ(methods.value(s("ai.claudeCodeNode")), RemovalMethod::deleted);
    EXPECT_EQ(methods.value(s("android.gradle")), RemovalMethod::deleted);
    EXPECT_EQ(methods.value(s("ai.claudeCodePlugins")), RemovalMethod::trashed);
    EXPECT_EQ(methods.value(s("ai.claudeCodeSessions")), RemovalMethod::refused);
    EXPECT_GT(stored.first().bytesFreed(), 100000u);
    EXPECT_EQ(stored.first().recoverable().size(), 1);

    // A rescan finds bytes only where the clean refused.
    const ScanReport after = scanner.scan(ScanContext::fresh(home.path()), false);
    QStringList left;
    for (const CleanupItem& item : after.allItems()) {
        if (item.bytes() > 0)
            left.append(item.id);
    }
    EXPECT_EQ(left, QStringList{s("ai.claudeCodeSessions")});
}

} // namespace plenwick
