/*
 * Runs Cleaner::perform end to end against a temporary home folder and checks the ReceiptEntry it
 * returns for path deletions, moves to a freedesktop Trash, dry runs and external commands.
 * PerformTest points the Cleaner's trash under the temporary home and limits its command runner to
 * the search path of scripted tools in `tools`. Each call gets a SafetyGuard rooted at that home.
 * Findings come from pathFinding, which records path identities the way a scan does, or from
 * commandFinding, which sets the places a command acts on and clears. Many tests change the tree
 * between building a finding and performing it. They then compare the receipt's bytes with
 * allocated sizes measured before and after. Two tests repeat the removal through the test driver
 * as an unprivileged user, so that missing permissions leave part of a tree behind.
 */
#include "Cleaning/Cleaner.h"

#include "Cleaning/HistoryCodec.h"
#include "Platform/RemovalError.h"
#include "Support/LanguageOverride.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/StandInEngine.h"
#include "Support/StandInTools.h"
#include "Support/TestKit.h"
#include "Sizing/PathIdentities.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

using testkit::exists;
using testkit::s;
using testkit::TempHome;

namespace {

// Only allocatedBytes is set. The dry-run tests and the command tests with no location or reported
// total expect this figure back unchanged as the receipt's bytes, for example 777 or 31337.
DirectoryMeasurement measured(quint64 bytes)
{
    DirectoryMeasurement m;
    m.allocatedBytes = bytes;
    return m;
}

// The regeneration every path finding carries. expectFixedFields checks that the receipt copies it
// into regeneratedBy.
const Regeneration kWayBack = Regeneration::automatic(s("Rebuilt by the tool when it next runs."));

// withPathIdentities records what each path is at this moment. A finding must therefore be built
// before the test changes the tree, because perform refuses any path whose identity no longer
// matches. The default of 4242 bytes is only the scan's measured figure. Deletions never report
// it; they count what actually went.
CleanupItem pathFinding(const QString& id, Classification classification, const QStringList& paths,
                        quint64 bytes = 4242)
{
    return withPathIdentities(CleanupItem(id, ModuleID::system, s("Title ") + id, s("Detail"), measured(bytes),
                                          classification, Explanation(s("What"), s("Next"), std::nullopt, kWayBack),
                                          RemovalStrategy::deletePaths(paths)));
}

// A command finding as a module makes it: held to `actsOn`, measured at `clears`.
CleanupItem commandFinding(const QString& executable, const QStringList& arguments,
                           const std::optional<QString>& actsOn, const std::optional<QString>& clears = std::nullopt,
                           quint64 bytes = 4242)
{
    // The classification is always safe here. When `clears` is given, the tests expect the receipt
    // to count what that location lost while the command ran. When it is nullopt, they expect the
    // command's own reported total, or else the scan's measured figure.
    CleanupItem item(s("tools.command"), ModuleID::tools, s("Command finding"), s("Detail"), measured(bytes),
                     Classification::safe,
                     Explanation(s("What"), s("Next"), std::nullopt, Regeneration::command(s("x"))),
                     RemovalStrategy::runCommand(executable, arguments), std::nullopt, clears);
    item.actsOn = actsOn;
    return item;
}

// Shell text that answers the question a tool is asked before its removal (where it would act)
// with the place Plenwick held it to, as the real tool does, and leaves every other call to the
// rest of the script.
QString answersWhere(const QString& tool)
{
    // Each branch recognises the location query by its first words and answers by echoing back one
    // of its own arguments. The go branch echoes GOMODCACHE instead. The reported place therefore
    // comes only from what the cleaner passed in. For example, pnpm answers "store path" with its
    // fourth argument followed by /v3.
    if (tool == QLatin1String("npm"))
        return s("if [ \"$1 $2\" = 'config get' ]; then echo \"$5\"; exit 0; fi\n");
    if (tool == QLatin1String("pnpm"))
        return s("if [ \"$1 $2\" = 'store path' ]; then echo \"$4/v3\"; exit 0; fi\n");
    if (tool == QLatin1String("uv"))
        return s("if [ \"$1 $2\" = 'cache dir' ]; then echo \"$4\"; exit 0; fi\n");
    if (tool == QLatin1String("go"))
        return s("if [ \"$1\" = env ]; then echo \"$GOMODCACHE\"; exit 0; fi\n");
    // An unknown tool gets no prefix, so its script runs the same way on every call.
    return {};
}

// A tree deleter that refuses every path with one error.
class FailingDeleter : public TreeDeleter {
public:
    // Every remove call throws, so perform sees each path fail with the same errno. The EACCES
    // tests below use this to show how failed paths combine with refused ones.
    explicit FailingDeleter(int error) : m_error(error) {}
    void remove(const QString&, const QString& path, const PathIdentity&) const override
    {
        // The path is passed twice, as both of RemovalError::system's path arguments.
        throw RemovalError::system(m_error, path, path);
    }

private:
    int m_error;
};

// Each test gets a fresh temporary home, scripted tools and Cleaner, so no state is carried
// between tests.
class PerformTest : public ::testing::Test {
protected:
    PerformTest()
    {
        // Review findings land in <home>/.local/share/Trash. The trash-list check reads that same
        // location by pointing XDG_DATA_HOME there.
        cleaner.trash = Trash::freedesktop(home.abs(s(".local/share")));
        // Each command runs through a ProcessRunner that searches only tools.searchPath(). Only
        // the scripts added in a test, or nothing at all, can answer. The cancellation test,
        // phrases and extra variables are passed through unchanged, together with
        // ProcessRunner::removalCommandVariables().
        cleaner.run = [this](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                             const CancellationTest& isCancelled, const QStringList& variables) {
            return ProcessRunner(tools.searchPath())
                .run(executable, arguments, 20, isCancelled, phrases, ProcessRunner::removalCommandVariables(),
                     variables);
        };
    }

    // A new guard is built on every call, rooted at the temporary home. Paths outside the home, or
    // protected within it, are judged against that root.
    SafetyGuard guard() const { return SafetyGuard(home.path()); }
    ReceiptEntry perform(const CleanupItem& item, bool dryRun = false) const
    {
        return cleaner.perform(item, guard(), dryRun);
    }

    // The six fields that never depend on the outcome.
    static void expectFixedFields(const ReceiptEntry& entry, const CleanupItem& item)
    {
        // The classification and action are compared as optionals because the receipt stores them
        // that way. action must equal the removal strategy's own description, so a dry-run
        // command's action is the full command line.
        EXPECT_EQ(entry.itemID, item.id);
        EXPECT_EQ(entry.moduleID, item.moduleID);
        EXPECT_EQ(entry.title, item.title());
        EXPECT_EQ(entry.regeneratedBy, item.explanation.regeneratedBy);
        EXPECT_EQ(entry.classification, std::optional<Classification>(item.classification));
        EXPECT_EQ(entry.action, std::optional<QString>(item.removal.description()));
    }

    // Hands the entries of the home folder named (relative; "" for the folder itself) to the
    // unprivileged user the test driver runs as.
    void giveToNobody(std::initializer_list<const char*> relatives) const
    {
        // lchown changes the entry itself and never a link's target. The empty relative "" stands
        // for the home folder. An ASSERT here leaves only this helper, so the caller goes on. The
        // streamed relative name shows which entry could not be handed over.
        for (const char* relative : relatives)
            ASSERT_EQ(::lchown(PathCodec::encode(home.abs(s(relative))).constData(), testkit::kNobody,
                               testkit::kNobody),
                      0)
                << relative;
    }

    // The entry of a safe finding of `paths` removed by the test driver as the unprivileged user;
    // none, and a failure, when the driver gives back no single entry.
    std::optional<ReceiptEntry> performUnprivileged(const QStringList& paths) const
    {
        // The driver is invoked as "perform <home> safe <paths…>" and prints a history. Its output
        // is decoded only when it exits with status 0.
        const testkit::ProgramOutput run =
            testkit::runDriverUnprivileged(QStringList{s("perform"), home.path(), s("safe")} + paths);
        const QList<Receipt> receipts = run.status == 0 ? HistoryCodec::decode(run.out) : QList<Receipt>();
        // Anything other than exactly one receipt holding exactly one entry counts as a failure.
        // The driver's stderr is attached to help diagnose it. Returning nullopt lets the caller's
        // ASSERT_TRUE stop the test.
        if (receipts.size() != 1 || receipts.first().entries.size() != 1) {
            ADD_FAILURE() << "the driver gave back no single entry: " << run.err.toStdString();
            return std::nullopt;
        }
        return receipts.first().entries.first();
    }

    // The English override keeps the expected notes, such as "replaced or missing since scan",
    // matching what the cleaner writes.
    testkit::LanguageOverride english{QStringLiteral("en")};
    TempHome home;
    testkit::FakeTools tools;
    Cleaner cleaner;
};

} // namespace

TEST_F(PerformTest, ASafeFindingIsDeletedAndCountsWhatEachPathHeld)
{
    // Counted as the sizer counts: a sparse file by what it holds, a file linked twice once.
    const QString a = home.file(s("Library/Caches/a/data"), 10000);
    // The file has an apparent size of 8 MiB (8 << 20 = 8,388,608 bytes). The assert below
    // confirms that less than 1 MiB of it is allocated, so counting apparent sizes would overshoot
    // the expected figure.
    const QString sparse = home.sparseFile(s("Library/Caches/a/image"), 8 << 20);
    const QString again = home.hardlink(s("Library/Caches/a/data"), s("Library/Caches/a/deeper/again"));
    const QString b = home.file(s("Library/Caches/b"), 3000);
    ASSERT_LT(testkit::allocatedBytes(sparse), quint64(1 << 20));
    // testkit::allocatedBytes of folder a counts data and its second link "again" separately. One
    // link's share is subtracted so the figure matches a receipt that counts the shared file once.
    // b is then added as the second path.
    const quint64 expected = testkit::allocatedBytes(home.abs(s("Library/Caches/a"))) - testkit::allocatedBytes(again)
        + testkit::allocatedBytes(b);
    const CleanupItem item = pathFinding(s("system.a"), Classification::safe, {home.abs(s("Library/Caches/a")), b});

    const ReceiptEntry entry = perform(item);
    expectFixedFields(entry, item);
    EXPECT_EQ(entry.method, RemovalMethod::deleted);
    EXPECT_EQ(entry.bytes, expected);
    EXPECT_EQ(entry.paths, item.removal.affectedPaths());
    // A clean deletion of every path leaves note, pathFailures and trashedPaths all unset.
    EXPECT_EQ(entry.note, std::nullopt);
    EXPECT_EQ(entry.pathFailures, std::nullopt);
    EXPECT_EQ(entry.trashedPaths, std::nullopt);
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(b));
}

TEST_F(PerformTest, AReviewFindingGoesToTheTrashWhereTheStandardToolListsIt)
{
    const QString a = home.dir(s("Library/Caches/tool"));
    home.file(s("Library/Caches/tool/data"), 5000);
    const QString b = home.file(s("Library/Caches/tool.log"), 100);
    const CleanupItem item = pathFinding(s("system.review"), Classification::review, {a, b});

    const ReceiptEntry entry = perform(item);
    EXPECT_EQ(entry.method, RemovalMethod::trashed);
    EXPECT_EQ(entry.note, std::nullopt);
    const QString files = home.abs(s(".local/share/Trash/files/"));
    // The destinations are listed in the same order as the finding's paths, each keeping the
    // entry's own name under Trash/files.
    EXPECT_EQ(entry.trashedPaths, (QStringList{files + s("tool"), files + s("tool.log")}));
    EXPECT_TRUE(exists(files + s("tool/data")));
    EXPECT_FALSE(exists(a));

    // HOME and XDG_DATA_HOME point the standard tool at the temporary home's trash. Each listed
    // line ends with the original path, so the check matches on the encoded path followed by a
    // newline.
    const testkit::ProgramOutput listing =
        testkit::runProgram(s("trash-list"), {},
                            {s("HOME=") + home.path(), s("XDG_DATA_HOME=") + home.abs(s(".local/share"))});
    EXPECT_TRUE(listing.out.contains(PathCodec::encode(a) + '\n')) << listing.out.toStdString();
    EXPECT_TRUE(listing.out.contains(PathCodec::encode(b) + '\n')) << listing.out.toStdString();
}

TEST_F(PerformTest, AHomeFolderThatIsALinkToAnotherVolumeIsCleaned)
{
    // A tmpfs at <home>/data provides a second volume. Where the mount cannot be made, the test is
    // skipped with the mount's stated reason.
    testkit::TmpfsMount volume(home.abs(s("data")));
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    const QString linked = home.abs(s("al"));
    ASSERT_TRUE(QDir().mkpath(volume.path() + s("/al")));
    // <home>/al is a link to a folder on that volume. It becomes the guard's root and the trash's
    // base, so the link is the home itself and not a linked parent.
    ASSERT_TRUE(QFile::link(volume.path() + s("/al"), linked));
    home.file(s("data/al/.cache/tool/data"), 3000);
    home.file(s("data/al/.cache/kept/data"), 3000);
    cleaner.trash = Trash::freedesktop(linked + s("/.local/share"));
    const SafetyGuard linkedGuard(linked);

    const ReceiptEntry deleted =
        cleaner.perform(pathFinding(s("system.tool"), Classification::safe, {linked + s("/.cache/tool")}), linkedGuard,
                        false);
    EXPECT_EQ(deleted.method, RemovalMethod::deleted) << deleted.note.value_or(QString()).toStdString();
    EXPECT_FALSE(exists(linked + s("/.cache/tool")));
    const ReceiptEntry trashed =
        cleaner.perform(pathFinding(s("system.kept"), Classification::review, {linked + s("/.cache/kept")}),
                        linkedGuard, false);
    EXPECT_EQ(trashed.method, RemovalMethod::trashed) << trashed.note.value_or(QString()).toStdString();
    EXPECT_EQ(trashed.trashedPaths, QStringList{linked + s("/.local/share/Trash/files/kept")});
    // The Trash folder is created on the linked volume, so the move stays on the same volume as
    // the entry it moves.
    EXPECT_TRUE(exists(volume.path() + s("/al/.local/share/Trash/files/kept/data")));
}

TEST_F(PerformTest, ThePathReplacedSinceTheScanStaysAndTheOthersGo)
{
    const QString first = home.file(s("Library/Caches/one/f"), 4000);
    const QString second = home.dir(s("Library/Caches/two"));
    const QString third = home.file(s("Library/Caches/three"), 8000);
    const QStringList paths{home.abs(s("Library/Caches/one")), second, third};
    // Only the first and third paths count. The second is swapped below after its identity was
    // recorded at 232.
    const quint64 expected = testkit::allocatedBytes(paths.at(0)) + testkit::allocatedBytes(third);
    const CleanupItem item = pathFinding(s("system.three"), Classification::safe, paths);
    // Another folder of the same name after the scan.
    QDir().rename(second, home.abs(s("Library/Caches/two-old")));
    home.file(s("Library/Caches/two/new"), 10);

    const ReceiptEntry entry = perform(item);
    const QString line = second + s(": replaced or missing since scan");
    EXPECT_EQ(entry.method, RemovalMethod::deleted);
    EXPECT_EQ(entry.bytes, expected);
    EXPECT_EQ(entry.pathFailures, QStringList{line});
    // The note opens with a count of failed paths out of all paths ("1 … (of 3)"), followed by
    // each failure line. Because other paths went, the method stays deleted and the entry reads as
    // a partial failure.
    EXPECT_EQ(entry.note, std::optional<QString>(s("1 path could not be removed (of 3):\n") + line));
    EXPECT_EQ(entry.trashedPaths, std::nullopt);
    EXPECT_TRUE(entry.isPartialFailure());
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(third));
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/two/new"))));
}

TEST_F(PerformTest, WhateverTookAPathsPlaceItReadsAsReplacedAndStays)
{
    // Moves the folder aside and puts a relative symlink at its old name. The data then lives only
    // under "-moved".
    const auto toLink = [this](const QString& path) {
        QDir().rename(path, path + s("-moved"));
        home.symlink(path + s("-moved"), path.mid(home.path().size() + 1));
    };
    const struct {
        const char* what;
        bool afterTheChecks; // in the deleter's last window rather than before the clean
        std::function<void(const QString& path)> change;
    } cases[] = {
        {"a link, before the clean", false, toLink},
        {"a folder holding a repository, before the clean", false,
         [this](const QString& path) {
             QDir().rename(path, path + s("-moved"));
             home.file(path.mid(home.path().size() + 1) + s("/.git/config"), 10);
         }},
        {"a link, after the checks", true, toLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // &c - cases gives 0, 1 and 2, so each case builds its own folder and earlier cases cannot
        // interfere.
        const QString path = home.dir(s("Library/Caches/tool-") + QString::number(&c - cases));
        home.file(path.mid(home.path().size() + 1) + s("/data"), 1000);
        const CleanupItem item = pathFinding(s("system.tool"), Classification::safe, {path});
        // Resets the deleter each round, since the after-the-checks case replaces it with one that
        // pauses.
        cleaner.deleter = TreeDeleter::standard();
        if (c.afterTheChecks)
            cleaner.deleter = TreeDeleter::standardPausing([&] { c.change(path); });
        else
            c.change(path);

        const ReceiptEntry entry = perform(item);
        EXPECT_EQ(entry.method, RemovalMethod::refused);
        // Even the case where a folder holding .git takes the path's place reads as replaced. That
        // means the identity mismatch is what gets reported for it, not the guard's protected-data
        // reason.
        EXPECT_EQ(entry.note, std::optional<QString>(path + s(": replaced or missing since scan")));
        EXPECT_TRUE(exists(path));
        EXPECT_TRUE(exists(path + s("-moved/data")));
    }
}

// A folder above a path that is a link is refused twice over: by the guard when it is asked
// (SafetyGuard::symlinkVerdict), and by the removal itself, which reaches the path through no
// link at all (openVerifiedEntry), so that it holds when a folder becomes a link after the
// guard's answer. Side by side, so that a change to either shows against the other.
TEST_F(PerformTest, ALinkedParentIsRefusedByTheGuardAndAgainByTheRemoval)
{
    const struct {
        const char* parent;
        bool linked;
        const char* guardSays;   // the guard's verdict on the path
        const char* removalSays; // the tree deleter's, asked without the guard
        const char* cleanerSays; // the receipt's note, the guard asked first
    } cases[] = {
        {"a plain folder", false, "allowed", "removed", "none"},
        {"a link to a folder of the same place", true, "a parent directory is a symlink", "replaced",
         ": a parent directory is a symlink"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        // Each case uses its own parent folder, parent-0 or parent-1.
        const QString relative = s("Library/Caches/parent-") + QString::number(&c - cases);
        const QString parent = home.dir(relative);
        home.file(relative + s("/tool/data"), 1000);
        home.file(relative + s("/kept/data"), 1000);
        if (c.linked) {
            // The real folder moves to "-real" and a symlink takes its name. Paths under `parent`
            // now pass through a link, while `target` names where the data really is.
            QDir().rename(parent, parent + s("-real"));
            home.symlink(parent + s("-real"), relative);
        }
        const QString target = parent + (c.linked ? s("-real") : QString());

        const SafetyVerdict guardSays = guard().verdictForDeleting(parent + s("/tool"));
        // A verdict with no reason means allowed. The linked case must name the symlinked parent.
        EXPECT_EQ(guardSays.reason().value_or(s("allowed")), QString::fromUtf8(c.guardSays));

        QString removalSays = s("removed");
        try {
            // The deleter is called directly with a freshly read identity, so no identity mismatch
            // or guard can refuse. With a linked parent, only its own link-free walk throws
            // replaced, and the data stays under target.
            TreeDeleter::standard()->remove(home.path(), parent + s("/tool"), *PathIdentity::read(parent + s("/tool")));
        } catch (const RemovalError& error) {
            // Any RemovalError kind other than replaced is recorded as "failed", which neither
            // case expects.
            removalSays = error.kind() == RemovalError::Kind::replaced ? s("replaced") : s("failed");
        }
        EXPECT_EQ(removalSays, QString::fromUtf8(c.removalSays));
        EXPECT_EQ(exists(target + s("/tool/data")), c.linked);

        // A sibling, kept, is used because tool may already be gone in the plain case. The guard's
        // reason in the note is prefixed with the refused path.
        const ReceiptEntry entry = perform(pathFinding(s("system.kept"), Classification::safe, {parent + s("/kept")}));
        EXPECT_EQ(entry.method, c.linked ? RemovalMethod::refused : RemovalMethod::deleted);
        EXPECT_EQ(entry.note.value_or(s("none")),
                  c.linked ? parent + s("/kept") + QString::fromUtf8(c.cleanerSays) : s("none"));
        EXPECT_EQ(exists(target + s("/kept/data")), c.linked);
    }
}

TEST_F(PerformTest, WhatTheScanCouldNotExamineOrWhatChangedModeIsNeverRemoved)
{
    const QString later = home.abs(s("Library/Caches/later"));
    const QString changed = home.file(s("Library/Caches/changed"), 100);
    // The identities are recorded while `later` does not yet exist and `changed` still has its
    // original mode.
    const CleanupItem item = pathFinding(s("system.x"), Classification::safe, {later, changed});
    home.file(s("Library/Caches/later"), 100); // appears only after the scan
    // A mode change alone is enough to make the path count as changed since the scan.
    home.chmod(s("Library/Caches/changed"), 0600);

    const ReceiptEntry entry = perform(item);
    EXPECT_EQ(entry.method, RemovalMethod::refused);
    EXPECT_EQ(entry.bytes, 0u);
    // When every path is refused, the lines are joined with "\n" in path order, with no count
    // header. pathFailures stays unset and the method is refused.
    EXPECT_EQ(entry.note,
              std::optional<QString>(later + s(": replaced or missing since scan\n") + changed
                                     + s(": replaced or missing since scan")));
    EXPECT_EQ(entry.pathFailures, std::nullopt);
    EXPECT_TRUE(exists(later));
    EXPECT_TRUE(exists(changed));
}

// A finding built in memory carries no identities (only the scan that measured its paths records
// them): however present and unchanged its paths are, none of them is removed.
TEST_F(PerformTest, AFindingWithoutRecordedIdentitiesRemovesNothing)
{
    const QString folder = home.dir(s("Library/Caches/tool"));
    const QString file = home.file(s("Library/Caches/tool/data"), 4000);
    const QString other = home.file(s("Library/Caches/other"), 100);
    for (const Classification classification : {Classification::safe, Classification::review}) {
        SCOPED_TRACE(rawValue(classification).toStdString());
        // Built directly, without withPathIdentities, so no identities are recorded. The ASSERT
        // below confirms this before anything is removed.
        const CleanupItem item(s("system.tool"), ModuleID::system, s("Title"), s("Detail"), measured(4242),
                               classification, Explanation(s("What"), s("Next"), std::nullopt, kWayBack),
                               RemovalStrategy::deletePaths({folder, other}));
        ASSERT_TRUE(item.pathIdentities.isEmpty());

        const ReceiptEntry entry = perform(item);
        EXPECT_EQ(entry.method, RemovalMethod::refused);
        EXPECT_EQ(entry.bytes, 0u);
        EXPECT_EQ(entry.note,
                  std::optional<QString>(folder + s(": replaced or missing since scan\n") + other
                                         + s(": replaced or missing since scan")));
        EXPECT_TRUE(exists(file));
        EXPECT_TRUE(exists(other));
    }
}

TEST_F(PerformTest, EveryPathRefusedByTheGuard)
{
    const QString documents = home.file(s("Documents/report"), 100);
    const QString git = home.file(s("Library/Caches/tool/.git/config"), 100);
    // One path lies under Documents. The other is a cache folder that holds a .git folder.
    const CleanupItem item =
        pathFinding(s("system.x"), Classification::safe, {documents, home.abs(s("Library/Caches/tool"))});

    const ReceiptEntry entry = perform(item);
    EXPECT_EQ(entry.method, RemovalMethod::refused);
    EXPECT_EQ(entry.bytes, 0u);
    // Each refusal gives the guard's own reason after its path. The Documents reason names the
    // protected folder, and the other names the protected content found inside.
    EXPECT_EQ(entry.note,
              std::optional<QString>(documents + s(": contains Documents, which is never removable\n")
                                     + home.abs(s("Library/Caches/tool"))
                                     + s(": The directory contains protected data: .git.")));
    EXPECT_EQ(entry.pathFailures, std::nullopt);
    EXPECT_TRUE(exists(documents));
    EXPECT_TRUE(exists(git));
}

TEST_F(PerformTest, AFileLinkedFromARefusedPathIsNeverCountedAsFreed)
{
    // Two paths share a large file through a hard link; one of them is refused. The shared file
    // stays on the disk through the refused path's link, so the deletion of the other path does
    // not free it, whichever of the two comes first. A move to the Trash counts what it moves,
    // and the refused path listed first keeps the shared file out of it.
    const struct {
        const char* what;
        Classification classification;
        bool refusedFirst;
        std::function<void(const TempHome&, const QString& refused)> refuse;
    } cases[] = {
        {"changed since the scan, listed first", Classification::safe, true,
         [](const TempHome& home, const QString& refused) { home.chmod(refused.mid(home.path().size() + 1), 0750); }},
        {"refused by the guard, listed first", Classification::safe, true,
         [](const TempHome& home, const QString& refused) {
             home.file(refused.mid(home.path().size() + 1) + s("/.git/config"), 10);
         }},
        {"changed since the scan, listed first, for the Trash", Classification::review, true,
         [](const TempHome& home, const QString& refused) { home.chmod(refused.mid(home.path().size() + 1), 0750); }},
        {"changed since the scan, listed second", Classification::safe, false,
         [](const TempHome& home, const QString& refused) { home.chmod(refused.mid(home.path().size() + 1), 0750); }},
        {"refused by the guard, listed second", Classification::safe, false,
         [](const TempHome& home, const QString& refused) {
             home.file(refused.mid(home.path().size() + 1) + s("/.git/config"), 10);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = s("Library/Caches/case%1").arg(&c - cases);
        const QString stays = home.dir(folder + s("/stays"));
        const QString goes = home.dir(folder + s("/goes"));
        // 4 << 20 = 4,194,304 bytes, large enough to stand out from the own files of 3000 and
        // 45000 bytes.
        home.file(folder + s("/stays/shared"), 4 << 20);
        home.file(folder + s("/stays/own"), 3000);
        home.hardlink(folder + s("/stays/shared"), folder + s("/goes/shared"));
        home.file(folder + s("/goes/own"), 45000);
        const quint64 sharedBytes = testkit::allocatedBytes(home.abs(folder + s("/goes/shared")));
        // Measured before the refusal and before perform. It still includes the 4 MiB shared file,
        // which the expected figure subtracts.
        const quint64 goesBytes = testkit::allocatedBytes(goes); // the shared file included
        // refusedFirst decides whether the refused folder comes before or after the removed one,
        // so both orders are checked.
        const QStringList paths = c.refusedFirst ? QStringList{stays, goes} : QStringList{goes, stays};
        const CleanupItem item = pathFinding(s("system.shared"), c.classification, paths);
        // The refusal is applied after pathFinding, so stays is refused either by its changed mode
        // (0750) or by the new .git folder, depending on the case.
        c.refuse(home, stays);

        const ReceiptEntry entry = perform(item);
        // One path went, so the method is deleted or trashed, following the classification, and
        // not refused. The refused path is the single entry in pathFailures.
        EXPECT_EQ(entry.method,
                  c.classification == Classification::safe ? RemovalMethod::deleted : RemovalMethod::trashed);
        // For example, if goes holds 45,056 allocated bytes of its own plus 4,194,304 shared, only
        // the 45,056 count as freed.
        EXPECT_EQ(entry.bytes, goesBytes - sharedBytes);
        ASSERT_TRUE(entry.pathFailures);
        EXPECT_EQ(entry.pathFailures->size(), 1);
        EXPECT_TRUE(exists(stays + s("/shared")));
        EXPECT_FALSE(exists(goes));
    }
}

TEST_F(PerformTest, AFileAlsoLinkedFromOutsideTheFindingIsNotCountedAsFreed)
{
    // The large file inside the cache is linked from a folder the finding leaves alone: deleting
    // the cache takes one of its links, and its space stays taken.
    home.file(s("Library/Caches/tool/own"), 45000);
    const QString large = home.file(s("Library/Caches/tool/blobs/large"), 10 << 20);
    // The second link lives in Projects, outside the finding, so the large file's space stays
    // taken after the cache goes.
    home.hardlink(s("Library/Caches/tool/blobs/large"), s("Projects/kept/large"));
    home.file(s("Library/Caches/tool/blobs/small"), 3000);
    const QString tool = home.abs(s("Library/Caches/tool"));
    const quint64 before = testkit::allocatedBytes(tool);
    const quint64 largeBytes = testkit::allocatedBytes(large);

    const ReceiptEntry entry = perform(pathFinding(s("system.tool"), Classification::safe, {tool}));
    EXPECT_EQ(entry.method, RemovalMethod::deleted);
    EXPECT_FALSE(exists(tool));
    EXPECT_TRUE(exists(home.abs(s("Projects/kept/large"))));
    EXPECT_EQ(entry.bytes, before - largeBytes);
    // The bound is far below the 10 MiB (10 << 20) file, so a count that included it would fail.
    EXPECT_LT(entry.bytes, 100000u);
}

TEST_F(PerformTest, ARefusedPathAndAFailedOneRemoveNothingAndReadAsRefused)
{
    // Every path the guard allows fails with EACCES.
    cleaner.deleter = std::make_shared<FailingDeleter>(EACCES);
    const QString documents = home.file(s("Documents/report"), 100);
    const QString cache = home.file(s("Library/Caches/x"), 100);
    // Documents is refused by the guard and the cache path fails. With nothing removed, the mix
    // reads as refused, not failed, and reports 0 bytes.
    const ReceiptEntry entry = perform(pathFinding(s("system.x"), Classification::safe, {documents, cache}));
    EXPECT_EQ(entry.method, RemovalMethod::refused);
    EXPECT_EQ(entry.bytes, 0u);
}

TEST_F(PerformTest, EveryPathFailingIsAFailureShownUnderTheHomeFolder)
{
    cleaner.deleter = std::make_shared<FailingDeleter>(EACCES);
    const QString a = home.file(s("Library/Caches/x/f"), 100);
    const QString b = home.file(s("Library/Caches/y"), 100);
    const ReceiptEntry entry =
        perform(pathFinding(s("system.x"), Classification::safe, {home.abs(s("Library/Caches/x")), b}));
    const QString reason = QString::fromStdString(std::generic_category().message(EACCES));
    EXPECT_EQ(entry.method, RemovalMethod::failed);
    EXPECT_EQ(entry.bytes, 0u);
    EXPECT_EQ(entry.note,
              std::optional<QString>(s("~/Library/Caches/x: ") + reason + s("\n~/Library/Caches/y: ") + reason));
    // Nothing went, so no pathFailures are recorded and the entry is a plain failure, not a
    // partial one.
    EXPECT_EQ(entry.pathFailures, std::nullopt);
    EXPECT_FALSE(entry.isPartialFailure());
    EXPECT_TRUE(exists(a));
}

TEST_F(PerformTest, ADeleteThatStopsPartWayRecordsWhatWentAndStaysDeleted)
{
    // Run as an unprivileged user, who may not empty a folder root owns.
    testkit::openUpFolders(home.path());
    home.file(s("Library/Caches/tool/gone/a"), 20000);
    home.file(s("Library/Caches/tool/gone/b"), 20000);
    home.file(s("Library/Caches/tool/locked/stays"), 8000);
    home.file(s("Library/Caches/other"), 3000);
    // Every entry is handed over except the folder tool/locked. The unprivileged user therefore
    // cannot unlink stays from it, and the walk of tool stops there.
    giveToNobody({"", "Library", "Library/Caches", "Library/Caches/tool", "Library/Caches/tool/gone",
                  "Library/Caches/tool/gone/a", "Library/Caches/tool/gone/b", "Library/Caches/other",
                  "Library/Caches/tool/locked/stays"});
    const QString tool = home.abs(s("Library/Caches/tool"));
    const quint64 toolBefore = testkit::allocatedBytes(tool);
    const quint64 otherBefore = testkit::allocatedBytes(home.abs(s("Library/Caches/other")));

    const std::optional<ReceiptEntry> removed = performUnprivileged({tool, home.abs(s("Library/Caches/other"))});
    ASSERT_TRUE(removed);
    const ReceiptEntry& entry = *removed;

    EXPECT_EQ(entry.method, RemovalMethod::deleted);
    // What went: everything but the folder itself and what its locked part still holds.
    EXPECT_EQ(entry.bytes, toolBefore - testkit::allocatedBytes(tool) + otherBefore);
    // gone/a and gone/b are 20000 bytes each, so anything at or below 40000 would mean they were
    // not counted.
    EXPECT_GT(entry.bytes, 40000u);
    ASSERT_TRUE(entry.pathFailures);
    ASSERT_EQ(entry.pathFailures->size(), 1);
    // The single failure line names the top path in "~/" form and, after it, the entry that could
    // not be removed.
    EXPECT_TRUE(entry.pathFailures->first().startsWith(s("~/Library/Caches/tool: ")))
        << entry.pathFailures->first().toStdString();
    EXPECT_TRUE(entry.pathFailures->first().contains(s("~/Library/Caches/tool/locked/stays")))
        << entry.pathFailures->first().toStdString();
    EXPECT_TRUE(entry.isPartialFailure());
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool/gone"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/other"))));
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/locked/stays"))));
}

TEST_F(PerformTest, AFileLeftBehindByAFailedPathIsNotFreedByALaterOne)
{
    // Run as an unprivileged user, who may not empty a folder root owns: the first path loses
    // what it can and keeps a file that the second path links as well.
    testkit::openUpFolders(home.path());
    home.file(s("Library/Caches/tool/gone/a"), 20000);
    home.file(s("Library/Caches/tool/locked/shared"), 4 << 20);
    home.hardlink(s("Library/Caches/tool/locked/shared"), s("Library/Caches/other/shared"));
    home.file(s("Library/Caches/other/own"), 45000);
    // tool/locked, with its shared file, stays with the owner running the test, while other and
    // its own file are handed over. The shared link under other can still be unlinked, but the
    // inode survives through locked.
    giveToNobody({"", "Library", "Library/Caches", "Library/Caches/tool", "Library/Caches/tool/gone",
                  "Library/Caches/tool/gone/a", "Library/Caches/other", "Library/Caches/other/own"});
    const QString tool = home.abs(s("Library/Caches/tool"));
    const QString other = home.abs(s("Library/Caches/other"));
    const quint64 toolBefore = testkit::allocatedBytes(tool);
    const quint64 otherBefore = testkit::allocatedBytes(other);
    const quint64 sharedBytes = testkit::allocatedBytes(home.abs(s("Library/Caches/other/shared")));

    const std::optional<ReceiptEntry> entry = performUnprivileged({tool, other});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->method, RemovalMethod::deleted);
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/locked/shared"))));
    EXPECT_FALSE(exists(other));
    // other is gone entirely, but its shared file's bytes are taken off, since tool still holds a
    // link to that file.
    EXPECT_EQ(entry->bytes, toolBefore - testkit::allocatedBytes(tool) + otherBefore - sharedBytes);
}

TEST_F(PerformTest, ADryRunTouchesNothing)
{
    const QString a = home.file(s("Library/Caches/a"), 100);
    const QString b = home.abs(s("Library/Caches/never-there"));
    // b was never on disk. A dry run reports it anyway, because nothing is checked or touched.
    const CleanupItem review = pathFinding(s("system.review"), Classification::review, {a, b}, 777);
    const ReceiptEntry entry = perform(review, true);
    expectFixedFields(entry, review);
    EXPECT_EQ(entry.method, RemovalMethod::trashed);
    EXPECT_EQ(entry.note, std::optional<QString>(s("dry run")));
    // A dry run reports the measured 777, not anything read from disk.
    EXPECT_EQ(entry.bytes, 777u);
    EXPECT_EQ(entry.paths, (QStringList{a, b}));
    EXPECT_TRUE(exists(a));
    // No Trash folder is even created.
    EXPECT_FALSE(exists(home.abs(s(".local/share/Trash"))));

    // A safe finding's dry run reads as deleted, mirroring a real run.
    EXPECT_EQ(perform(pathFinding(s("system.safe"), Classification::safe, {a}), true).method, RemovalMethod::deleted);

    const CleanupItem brew =
        commandFinding(s("/usr/bin/env"), {s("brew"), s("cleanup"), s("--prune=all")}, home.abs(s(".cache/Homebrew")));
    // A dry command reports the measured 4242 and no paths. The note is "dry run: " followed by
    // the full command line, and the tool is never started.
    const ReceiptEntry command = perform(brew, true);
    EXPECT_EQ(command.method, RemovalMethod::command);
    EXPECT_EQ(command.paths, QStringList{});
    EXPECT_EQ(command.bytes, 4242u);
    EXPECT_EQ(command.note, std::optional<QString>(s("dry run: /usr/bin/env brew cleanup --prune=all")));
    EXPECT_EQ(command.action, std::optional<QString>(s("/usr/bin/env brew cleanup --prune=all")));
    EXPECT_FALSE(tools.ran(s("brew")));
}

// ---------------------------------------------------------------------------------------------
// Commands, through fake tools on the search path the runner is given.

TEST_F(PerformTest, UvWaitingForItsCacheIsStoppedAndExplained)
{
    // After answering the location query, the script prints the in-use message to stderr and
    // sleeps. The receipt shows that the cleaner gave up on it and reports
    // Cleaner::uvCacheInUse().
    tools.add(s("uv"),
              answersWhere(s("uv"))
                  + s("echo 'Cache is currently in-use, waiting for other uv processes to finish' >&2\nsleep 30"));
    const QString place = home.abs(s(".cache/uv"));
    const QString cache = home.file(s(".cache/uv/data"), 1000);
    const ReceiptEntry entry =
        perform(commandFinding(s("/usr/bin/env"), {s("uv"), s("cache"), s("clean")}, place, place));
    // The clean call carries the held place as --cache-dir, followed by --no-config.
    EXPECT_EQ(tools.arguments(s("uv")),
              (QStringList{s("cache"), s("clean"), s("--cache-dir"), place, s("--no-config")}));
    EXPECT_EQ(entry.method, RemovalMethod::failed);
    EXPECT_EQ(entry.bytes, 0u);
    EXPECT_EQ(entry.note, std::optional<QString>(Cleaner::uvCacheInUse()));
    EXPECT_EQ(entry.paths, QStringList{});
    EXPECT_TRUE(exists(cache));
}

TEST_F(PerformTest, AFailedCommandWithoutErrorLinesIsExplainedByItsStatusAndOutput)
{
    const QString socket = home.abs(s(".docker/desktop/docker.sock"));
    // The output has a leading empty line, a padded "done" and a further line, and the status is
    // 1.
    tools.canned(s("docker"), "\n  done  \nmore\n", 1);
    const ReceiptEntry entry = perform(commandFinding(s("docker"), {s("builder"), s("prune"), s("-af")}, socket));
    EXPECT_EQ(entry.method, RemovalMethod::failed);
    // Without error lines, the note is the exit status followed by the first non-empty output
    // line, trimmed.
    EXPECT_EQ(entry.note, std::optional<QString>(s("Command exited with status 1. done")));
    EXPECT_EQ(entry.pathFailures, std::nullopt);

    // Of a warning line and two error lines, only "npm error code EACCES" becomes the note.
    tools.add(s("npm"),
              answersWhere(s("npm"))
                  + s("printf 'npm warn using --force\\nnpm error code EACCES\\nnpm error path /x\\n' >&2\nexit 243"));
    EXPECT_EQ(perform(commandFinding(s("npm"), {s("cache"), s("clean"), s("--force")}, home.abs(s(".npm")))).note,
              std::optional<QString>(s("npm error code EACCES")));
}

TEST_F(PerformTest, ACommandThatFailsAfterEmptyingPartOfItsLocationKeepsWhatWent)
{
    // Ten parts of 1000 bytes each. The script deletes six and then fails.
    for (int i = 0; i < 10; ++i)
        home.file(s(".npm/_cacache/part-") + QString::number(i), 1000);
    const QString location = home.abs(s(".npm/_cacache"));
    const quint64 before = testkit::allocatedBytes(location);
    tools.add(s("npm"),
              answersWhere(s("npm"))
                  + s("rm -f '%1'/part-0 '%1'/part-1 '%1'/part-2 '%1'/part-3 '%1'/part-4 '%1'/part-5\n"
                      "echo 'npm error could not finish' >&2\nexit 1")
                        .arg(location));
    const ReceiptEntry entry =
        perform(commandFinding(s("npm"), {s("cache"), s("clean"), s("--force")}, home.abs(s(".npm")), location));
    const quint64 after = testkit::allocatedBytes(location);
    ASSERT_LT(after, before);
    // Because the location lost bytes, the method is command, not failed. The error line becomes
    // both the note and the single path failure, so the entry reads as a partial failure.
    EXPECT_EQ(entry.method, RemovalMethod::command);
    EXPECT_EQ(entry.bytes, before - after);
    EXPECT_EQ(entry.note, std::optional<QString>(s("npm error could not finish")));
    EXPECT_EQ(entry.pathFailures, QStringList{s("npm error could not finish")});
    EXPECT_TRUE(entry.isPartialFailure());
}

TEST_F(PerformTest, ASuccessfulCommandFreesWhatItReportsOrWhatItsLocationLost)
{
    // The tool's own total of 0B is taken even though 9999 bytes were measured.
    tools.canned(s("docker"), "Deleted build cache objects:\nabc\n\nTotal reclaimed space: 0B\n");
    const ReceiptEntry reported =
        perform(commandFinding(s("docker"), {s("builder"), s("prune"), s("-af")},
                               home.abs(s(".docker/desktop/docker.sock")), std::nullopt, 9999));
    EXPECT_EQ(reported.method, RemovalMethod::command);
    EXPECT_EQ(reported.bytes, 0u);
    EXPECT_EQ(reported.note, std::nullopt);

    // Nothing reported, a location that grew meanwhile: nothing freed.
    const QString modules = home.abs(s("go/pkg/mod"));
    home.file(s("go/pkg/mod/cache/a"), 500);
    tools.add(s("go"),
              answersWhere(s("go")) + s("printf '%0200000d' 0 > '") + home.abs(s("go/pkg/mod/cache/b")) + s("'"));
    const ReceiptEntry grew = perform(commandFinding(s("go"), {s("clean"), s("-modcache")}, modules, modules));
    EXPECT_EQ(grew.method, RemovalMethod::command);
    EXPECT_EQ(grew.bytes, 0u);
    EXPECT_GT(testkit::allocatedBytes(modules), 100000u);

    // Nothing reported, a location that lost part of what it held: what it lost.
    for (int i = 0; i < 10; ++i)
        home.file(s(".npm/_cacache/part-") + QString::number(i), 8000);
    const QString cache = home.abs(s(".npm/_cacache"));
    const quint64 full = testkit::allocatedBytes(cache);
    tools.add(s("npm"), answersWhere(s("npm")) + s("rm -f '%1'/part-0 '%1'/part-1 '%1'/part-2 '%1'/part-3").arg(cache));
    const ReceiptEntry shrank =
        perform(commandFinding(s("npm"), {s("cache"), s("clean"), s("--force")}, home.abs(s(".npm")), cache, 9999));
    const quint64 left = testkit::allocatedBytes(cache);
    ASSERT_LT(left, full);
    EXPECT_EQ(shrank.method, RemovalMethod::command);
    EXPECT_EQ(shrank.bytes, full - left);
    EXPECT_GE(shrank.bytes, 32000u);

    // Nothing reported and no location: what the scan measured.
    tools.add(s("pnpm"), answersWhere(s("pnpm")) + s("echo 'Removed 12 packages'"));
    EXPECT_EQ(perform(commandFinding(s("pnpm"), {s("store"), s("prune")}, home.abs(s(".local/share/pnpm/store")),
                                     std::nullopt, 31337))
                  .bytes,
              31337u);
}

// A docker prune whose output names no total: what the engine, asked again under the same pin,
// shows gone since the scan; nothing, with a note, where asking again tells nothing. Never the
// scan's figure on trust.
TEST_F(PerformTest, APruneThatNamesNoTotalCountsWhatTheEngineShowsGone)
{
    // HOME points at the temporary home for the command and its re-query.
    const testkit::VariableScope homeVariable("HOME", PathCodec::encode(home.path()));
    const QString socket = home.abs(s(".docker/desktop/docker.sock"));
    const struct {
        const char* what;
        const char* reclaimable; // the build cache's, asked again
        int status;              // of that answer
        quint64 bytes;
        std::optional<QString> note;
    } cases[] = {
        {"part of it left", "300MB", 0, 500'000'000, std::nullopt},
        {"all of it gone", "0B (0%)", 0, 800'000'000, std::nullopt},
        {"more than the scan saw, since", "1GB", 0, 0, std::nullopt},
        {"asking again fails", "0B", 1, 0, s("docker did not say what it freed, and gave no answer when asked again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Positions $3 and $4 are tested because --host and the socket URL come first. The script
        // answers the report query with one JSON row and otherwise prints a deleted header with no
        // total.
        tools.add(s("docker"),
                  s("if [ \"$3 $4\" = 'system df' ]; then\n"
                    "    echo '{\"Active\":0,\"Reclaimable\":\"%1\",\"TotalCount\":1,\"Type\":\"Build Cache\"}'\n"
                    "    exit %2\n"
                    "fi\n"
                    "echo 'Deleted build cache objects:'\n")
                      .arg(QString::fromUtf8(c.reclaimable))
                      .arg(c.status));
        // Measured at 800,000,000. A re-query showing "300MB" left gives 800,000,000 − 300,000,000
        // = 500,000,000. "0B" gives the full figure. "1GB", which is more than measured, gives 0,
        // and a failed re-query gives 0 with a note.
        const ReceiptEntry entry = perform(
            commandFinding(s("docker"), {s("builder"), s("prune"), s("-af")}, socket, std::nullopt, 800'000'000));
        EXPECT_EQ(entry.method, RemovalMethod::command);
        EXPECT_EQ(entry.bytes, c.bytes);
        EXPECT_EQ(entry.note, c.note);
        EXPECT_EQ(entry.pathFailures, std::nullopt);
        // The last call recorded is the report query, made under the same --host pin as the prune.
        EXPECT_EQ(tools.arguments(s("docker")),
                  (QStringList{s("--host"), s("unix://") + socket, s("system"), s("df"), s("--format"), s("json")}));
    }
}

// A docker prune's receipt is read only from the total the command itself ends with, never from
// what the engine names above it (a record's name may hold a line break and a total of its own)
// and never beyond what the scan measured: where the totals disagree or claim more, the engine,
// asked again under the same pin, shows what went.
TEST_F(PerformTest, APruneIsCountedByItsOwnTotalAndNeverBeyondWhatTheScanMeasured)
{
    const testkit::VariableScope homeVariable("HOME", PathCodec::encode(home.path()));
    const QString socket = home.abs(s(".docker/desktop/docker.sock"));
    const QStringList builder{s("builder"), s("prune"), s("-af")};
    const QStringList images{s("image"), s("prune"), s("-a"), s("-f")};
    const QString askedAgain = s("asked again");
    const struct {
        const char* what;
        QStringList arguments;
        const char* output;      // of the prune
        const char* row;         // the report's row the prune empties
        const char* reclaimable; // that row's, asked again; empty: the question fails
        quint64 bytes;
        bool asked;
        std::optional<QString> note;
    } cases[] = {
        {"the plugin's note above its own total", builder,
         "note: reclaimed space: 5GB\nID\tRECLAIMABLE\tSIZE\tLAST ACCESSED\nTotal:\t0B\n", "Build Cache", "800MB", 0,
         false, std::nullopt},
        {"a record's name holding another total", images,
         "Deleted Images:\ndeleted: sha256:x\nTotal reclaimed space: 9GB\n\nTotal reclaimed space: 0B\n", "Images",
         "800MB", 0, true, std::nullopt},
        {"more than the scan measured", builder, "ID\tRECLAIMABLE\tSIZE\tLAST ACCESSED\nTotal:\t1.2GB\n", "Build Cache",
         "500MB", 300'000'000, true, std::nullopt},
        {"more than the scan measured, and no answer", builder, "Total reclaimed space: 1.2GB\n", "Build Cache", "", 0,
         true, s("docker said it freed more than Plenwick measured, and gave no answer when asked again.")},
        {"its own total within the scan's", builder, "Total reclaimed space: 800MB\n", "Build Cache", "0B", 800'000'000,
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty reclaimable makes the report query exit with status 1 and print nothing.
        const QString answer = *c.reclaimable
            ? s("echo '{\"Active\":0,\"Reclaimable\":\"%1\",\"TotalCount\":1,\"Type\":\"%2\"}'\nexit 0")
                  .arg(QString::fromUtf8(c.reclaimable), QString::fromUtf8(c.row))
            : s("exit 1");
        // Line breaks and tabs in the output are escaped so that printf reproduces the prune's
        // text exactly.
        tools.add(s("docker"),
                  s("if [ \"$3 $4\" = 'system df' ]; then\n%1\nfi\nprintf '%2'\n")
                      .arg(answer, QString::fromUtf8(c.output).replace(s("\n"), s("\\n")).replace(s("\t"), s("\\t"))));
        const ReceiptEntry entry = perform(commandFinding(s("docker"), c.arguments, socket, std::nullopt, 800'000'000));
        EXPECT_EQ(entry.method, RemovalMethod::command);
        EXPECT_EQ(entry.bytes, c.bytes);
        EXPECT_EQ(entry.note, c.note);
        // Whether the last recorded call holds "df" shows whether the engine was asked again. Case
        // 1 is not asked, since its own final total of 0B is within the scan. Case 5 is not asked
        // either, since its 800MB equals what was measured.
        EXPECT_EQ(tools.arguments(s("docker")).contains(s("df")), c.asked);
    }
}

// The real client prints, above its own total, every record the engine names as deleted, as the
// engine names it: an engine whose record's name holds a line break and "Total reclaimed space:
// 9GB", or that claims more than the scan measured, does not make the receipt claim what did not
// go. The engine's report, asked again, shows what went.
TEST_F(PerformTest, WhatTheEngineNamesCannotLeadTheRealClientsReceipt)
{
    // The test needs the real client. It is skipped where none is installed.
    const std::optional<QString> docker = testkit::installedDocker();
    if (!docker)
        GTEST_SKIP() << "the docker client is not installed here";
    const testkit::VariableScope homeVariable("HOME", PathCodec::encode(home.path()));
    // DOCKER_CONFIG under the temporary home keeps the client away from any user configuration.
    const testkit::VariableScope config("DOCKER_CONFIG", PathCodec::encode(home.abs(s(".docker"))));
    // Commands now run against the installed tools, not the scripted search path.
    cleaner.run = testkit::removalCommands(testkit::installedTools());
    const struct {
        const char* what;
        const char* record;
        quint64 claims;
        quint64 left; // in the build cache after the prune
        quint64 bytes;
    } cases[] = {
        {"a record's name holding another total", "x\nTotal reclaimed space: 9GB", 0, 800'000'000, 0},
        {"more than the scan measured", "layer0", 1'200'000'000, 500'000'000, 300'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::StandInEngine::Figures figures;
        figures.deletedRecord = s(c.record);
        figures.buildPruneClaims = c.claims;
        figures.buildCacheAfterPrune = c.left;
        // The engine serves on a socket under the temporary home, with the figures set above.
        const testkit::StandInEngine engine(home.abs(s(".colima/default/docker.sock")), figures);
        ASSERT_TRUE(engine.ok());
        const ReceiptEntry entry = perform(commandFinding(s("docker"), {s("builder"), s("prune"), s("-af")},
                                                          engine.socket(), std::nullopt, 800'000'000));
        EXPECT_EQ(entry.method, RemovalMethod::command) << entry.note.value_or(QString()).toStdString();
        // Case 2: the engine claims 1,200,000,000, more than the 800,000,000 measured, and leaves
        // 500,000,000, so 300,000,000 is counted. Case 1's record text makes no difference, and
        // with 800,000,000 left, 0 is counted.
        EXPECT_EQ(entry.bytes, c.bytes);
        EXPECT_TRUE(engine.requests().contains(s("POST /build/prune")));
        // The receipt was settled by a system report fetched after the prune.
        EXPECT_EQ(engine.requests().last(), s("GET /system/df"));
    }
}

TEST_F(PerformTest, NothingEscapesACommandRemoval)
{
    // brew is not on the test's search path, so the runner's not-found error becomes the note.
    const ReceiptEntry missing =
        perform(commandFinding(s("brew"), {s("autoremove")}, s("/home/linuxbrew/.linuxbrew/Cellar")));
    EXPECT_EQ(missing.method, RemovalMethod::failed);
    EXPECT_EQ(missing.note, std::optional<QString>(ProcessError::notFound(s("brew")).description()));

    // A thrown std::system_error becomes a failed receipt whose note is its errno message.
    cleaner.run = [](const QString&, const QStringList&, const QStringList&) -> ProcessResult {
        throw std::system_error(EMFILE, std::generic_category(), "spawn");
    };
    const QString socket = home.abs(s(".docker/desktop/docker.sock"));
    const ReceiptEntry refused = perform(commandFinding(s("docker"), {s("volume"), s("prune"), s("-f")}, socket));
    EXPECT_EQ(refused.method, RemovalMethod::failed);
    EXPECT_EQ(refused.note, std::optional<QString>(QString::fromStdString(std::generic_category().message(EMFILE))));

    // A thrown value that is not an exception still becomes a failed receipt instead of escaping
    // perform.
    cleaner.run = [](const QString&, const QStringList&, const QStringList&) -> ProcessResult { throw 42; };
    EXPECT_EQ(perform(commandFinding(s("docker"), {s("volume"), s("prune"), s("-f")}, socket)).method,
              RemovalMethod::failed);
}

} // namespace plenwick
