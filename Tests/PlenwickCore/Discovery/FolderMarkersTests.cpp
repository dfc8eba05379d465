// The move's test of the folders above a copy: the same projects as a listing finds, told as the
// folder stands at each question, without a long folder listed at each.
#include "Discovery/FolderMarkers.h"

#include "DuplicateFixture.h"
#include "Discovery/DuplicateScanner.h"
#include "Support/NamesNearMarkers.h"
#include "Support/PathCodec.h"
#include "Support/UniqueFd.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenwick;
using namespace plenwick::testkit;

namespace {

// "f" in a temporary home, holding `entries` notes.
QString folderOfNotes(const TempHome& home, int entries)
{
    for (int i = 0; i < entries; ++i)
        home.write(QStringLiteral("f/notes-%1.txt").arg(i), "notes");
    return home.dir(QStringLiteral("f"));
}

bool renamedAt(const QString& folder, const char* from, const char* to, unsigned flags = 0)
{
    const UniqueFd fd(::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return ::renameat2(fd.get(), from, fd.get(), to, flags) == 0;
}

bool removedAt(const QString& folder, const char* name)
{
    return ::unlink(PathCodec::encode(folder + u'/' + QLatin1String(name)).constData()) == 0;
}

// One change to a folder, then what the next question answers and how many listings were read
// so far.
struct Step {
    const char* what;
    std::function<bool()> change; // none: nothing changes
    bool project;
    int reads;
};

// Makes each step's change and asks about the folder at `path` after it.
void askThrough(FolderMarkers& markers, const QString& path, FolderReads& reads, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            ASSERT_TRUE(step.change());
        }
        EXPECT_EQ(markers.isProject(path), step.project);
        EXPECT_EQ(reads.count(), step.reads);
    }
}

} // namespace

TEST(FolderMarkers, AFolderIsAProjectByTheSameEntriesAsItsListingTells)
{
    using Make = std::function<void(const TempHome&)>;
    const auto file = [](const char* name) -> Make {
        return [name](const TempHome& home) { home.write(QStringLiteral("f/") + QLatin1String(name), ""); };
    };
    const auto folder = [](const char* name) -> Make {
        return [name](const TempHome& home) { home.dir(QStringLiteral("f/") + QLatin1String(name)); };
    };
    struct Case {
        const char* what;
        Make make;
        bool project;
    };
    const Case cases[] = {
        {"nothing but notes", nullptr, false},
        {"a .git folder", folder(".git"), true},
        {"a .git file", file(".git"), true},
        {"package.json", file("package.json"), true},
        {"Cargo.toml, a link to nothing",
         [](const TempHome& home) { home.symlink(home.abs("nowhere"), QStringLiteral("f/Cargo.toml")); }, true},
        {"a folder named go.mod", folder("go.mod"), true},
        {"build.gradle.kts", file("build.gradle.kts"), true},
        {"an .xcodeproj folder", folder("App.xcodeproj"), true},
        {"an .xcworkspace folder", folder("App.xcworkspace"), true},
        {"a .tf file", file("main.tf"), true},
        {"a name that is only an ending", file(".tf"), true},
        {"package.json in another case", file("Package.json"), false},
        {"an ending inside a name", file("main.tf.bak"), false},
        {".gitignore", file(".gitignore"), false},
        {"a marker one folder further down", file("sub/package.json"), false},
    };
    for (const int notes : {3, 100}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (notes > 3 ? ", a long folder" : ""));
            TempHome home;
            const QString path = folderOfNotes(home, notes);
            if (c.make)
                c.make(home);
            EXPECT_EQ(DuplicateScanner::isProject(path), c.project);
            FolderMarkers markers;
            // The first answer, the one as its watch begins, and the watch's own.
            for (int question = 0; question < 3; ++question)
                EXPECT_EQ(markers.isProject(path), c.project) << "question " << question;
        }
    }
    // What cannot be listed is a project.
    TempHome home;
    home.write(QStringLiteral("file"), "x");
    FolderMarkers markers;
    EXPECT_TRUE(markers.isProject(home.abs("missing")));
    EXPECT_TRUE(markers.isProject(home.abs("file")));
}

// Each name near the marker rules answers alike whichever way the folder is told: listed (a short
// folder, or a long one at its first question), watched, marked, or asked by name with its
// endings from a listing its stamps still hold; made before the questions or between them.
TEST(FolderMarkers, NamesNearTheMarkerRulesMakeAProjectOnlyAsTheRuleSays)
{
    struct Telling {
        const char* what;
        StagedNotices::Refuse refuse;
        bool marks;
    };
    const Telling tellings[] = {
        {"an inotify watch", StagedNotices::Refuse::nothing, false},
        {"a fanotify mark", StagedNotices::Refuse::watch, true},
        {"neither: by name and stamps", StagedNotices::Refuse::watch, false},
    };
    for (const NameNearMarkers& near : namesNearMarkers()) {
        for (const Telling& telling : tellings) {
            for (const int notes : {3, 100}) {
                for (const bool between : {false, true}) {
                    SCOPED_TRACE(describe(near) + ", " + telling.what + (notes > 3 ? ", a long folder" : "")
                                 + (between ? ", made between questions" : ""));
                    TempHome home;
                    const QString path = folderOfNotes(home, notes);
                    const auto notices = std::make_shared<StagedNotices>(telling.refuse, telling.marks);
                    notices->ahead = 10 * StagedNotices::second;
                    FolderMarkers markers(notices);
                    if (between) {
                        // Listed, then watched, marked or stamped, before the name comes.
                        EXPECT_FALSE(markers.isProject(path));
                        EXPECT_FALSE(markers.isProject(path));
                    }
                    makeNear(home, QStringLiteral("f"), near);
                    for (int question = 0; question < 3; ++question)
                        EXPECT_EQ(markers.isProject(path), near.project) << "question " << question;
                }
            }
        }
    }
}

// A long folder is listed once, and once more as its watch begins; from then on it is listed
// again only when a marker's name was made, removed or renamed in it, and its answer follows:
// watched by inotify, or by fanotify where inotify gives no watch.
TEST(FolderMarkers, AWatchedFolderIsListedAgainOnlyWhenAMarkersNameChanges)
{
    // With an inotify watch; and where inotify gives none, a fanotify mark.
    struct Watching {
        const char* what;
        std::shared_ptr<const FolderNotices> notices;
    };
    const Watching kinds[] = {
        {"an inotify watch", FolderNotices::system()},
        {"no inotify instance, a fanotify mark",
         std::make_shared<StagedNotices>(StagedNotices::Refuse::instance, true)},
        {"no room for an inotify watch, a fanotify mark",
         std::make_shared<StagedNotices>(StagedNotices::Refuse::watch, true)},
    };
    for (const Watching& watching : kinds) {
        SCOPED_TRACE(watching.what);
        TempHome home;
        const QString path = folderOfNotes(home, 100);
        FolderMarkers markers(watching.notices);
        FolderReads reads(path);
        askThrough(markers, path, reads,
                   {
                       {"first", nullptr, false, 1},
                       {"as the watch begins", nullptr, false, 2},
                       {"watched", nullptr, false, 2},
                       {"notes made, removed and renamed",
                        [&] {
                            home.write(QStringLiteral("f/new.txt"), "");
                            return ::unlink(PathCodec::encode(path + QStringLiteral("/notes-1.txt")).constData()) == 0
                                && renamedAt(path, "notes-2.txt", "notes-2.md");
                        },
                        false, 2},
                       {"main.tf made", [&] { return !home.write(QStringLiteral("f/main.tf"), "").isEmpty(); }, true,
                        3},
                       {"asked again", nullptr, true, 3},
                       {"main.tf exchanged with a note",
                        [&] { return renamedAt(path, "main.tf", "notes-3.txt", RENAME_EXCHANGE); }, true, 4},
                       {"main.tf removed",
                        [&] { return ::unlink(PathCodec::encode(path + QStringLiteral("/main.tf")).constData()) == 0; },
                        false, 5},
                       {"a note renamed to an .xcodeproj",
                        [&] { return renamedAt(path, "notes-4.txt", "Build.xcodeproj"); }, true, 6},
                       {"and back", [&] { return renamedAt(path, "Build.xcodeproj", "notes-4.txt"); }, false, 7},
                       {"package.json made",
                        [&] { return !home.write(QStringLiteral("f/package.json"), "{}").isEmpty(); }, true, 8},
                   });

        // Another folder put in its place is asked about as itself.
        ASSERT_TRUE(::rename(PathCodec::encode(path).constData(), PathCodec::encode(home.abs("f-before")).constData())
                    == 0);
        home.write(QStringLiteral("f/notes.txt"), "");
        EXPECT_FALSE(markers.isProject(path));
        home.write(QStringLiteral("f/pyproject.toml"), "");
        EXPECT_TRUE(markers.isProject(path));
        EXPECT_TRUE(markers.isProject(home.abs("f-before")));
    }
}
// More changes than the system keeps notices of between two questions: the notices lost, every
// folder is asked about anew, and answers as it stands, then as it changes once watched again;
// by inotify, and by fanotify where inotify gives no watch.
TEST(FolderMarkers, NoticesLostInTheirThousandsLeaveNoAnswerBehind)
{
    struct Watching {
        const char* what;
        StagedNotices::Refuse refuse;
        const char* queueLimit;
    };
    const Watching kinds[] = {
        {"an inotify watch", StagedNotices::Refuse::nothing, "/proc/sys/fs/inotify/max_queued_events"},
        {"a fanotify mark", StagedNotices::Refuse::watch, "/proc/sys/fs/fanotify/max_queued_events"},
    };
    for (const Watching& watching : kinds) {
        SCOPED_TRACE(watching.what);
        TempHome home;
        const QString path = folderOfNotes(home, 100);
        FolderMarkers markers(std::make_shared<StagedNotices>(watching.refuse, true));
        ASSERT_FALSE(markers.isProject(path));
        ASSERT_FALSE(markers.isProject(path)) << "watched from here";
        int queued = 16384;
        QFile limit(QLatin1String(watching.queueLimit));
        if (limit.open(QIODevice::ReadOnly))
            queued = limit.readAll().trimmed().toInt();
        if (queued <= 0 || queued > 100'000)
            GTEST_SKIP() << "this system keeps " << queued << " notices";
        const QByteArray folder = PathCodec::encode(path);
        for (int i = 0; i <= queued; ++i) {
            const QByteArray name = folder + "/many-" + QByteArray::number(i);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        home.write(QStringLiteral("f/main.tf"), "");
        EXPECT_TRUE(markers.isProject(path)) << "the marker made as the notices ran over";
        ASSERT_EQ(::unlink(PathCodec::encode(path + QStringLiteral("/main.tf")).constData()), 0);
        EXPECT_FALSE(markers.isProject(path));
        EXPECT_FALSE(markers.isProject(path));
        home.write(QStringLiteral("f/package.json"), "{}");
        EXPECT_TRUE(markers.isProject(path)) << "watched again";
    }
}

// Where the system gives no watch (no inotify instance, or no room for another watch), a long
// folder answers every question as it stands: each whole name asked for by its name, the endings
// from its last listing only while its stamps say no name in it changed since. It is listed
// again only after a change, however many questions come between.
TEST(FolderMarkers, WithoutAWatchAFolderAnswersAsItStandsAndIsListedOnlyAfterAChange)
{
    for (const StagedNotices::Refuse refuse : {StagedNotices::Refuse::instance, StagedNotices::Refuse::watch}) {
        SCOPED_TRACE(refuse == StagedNotices::Refuse::instance ? "no inotify instance" : "no room for a watch");
        TempHome home;
        const QString path = folderOfNotes(home, 100);
        const auto notices = std::make_shared<StagedNotices>(refuse);
        // Every listing here began well after the folder's last change.
        notices->ahead = 10 * StagedNotices::second;
        FolderMarkers markers(notices);
        FolderReads reads(path);
        askThrough(
            markers, path, reads,
            {
                {"first", nullptr, false, 1},
                {"asked again", nullptr, false, 1},
                {"and again", nullptr, false, 1},
                {"a note made", [&] { return !home.write(QStringLiteral("f/new.txt"), "").isEmpty(); }, false, 2},
                {"asked again after it", nullptr, false, 2},
                {"main.tf made", [&] { return !home.write(QStringLiteral("f/main.tf"), "").isEmpty(); }, true, 3},
                {"main.tf exchanged with a note",
                 [&] { return renamedAt(path, "main.tf", "notes-3.txt", RENAME_EXCHANGE); }, true, 4},
                {"main.tf removed", [&] { return removedAt(path, "main.tf"); }, false, 5},
                {"a note renamed to an .xcodeproj", [&] { return renamedAt(path, "notes-4.txt", "Build.xcodeproj"); },
                 true, 6},
                {"and back", [&] { return renamedAt(path, "Build.xcodeproj", "notes-4.txt"); }, false, 7},
                {"a note linked as infra.tf",
                 [&] {
                     return !home.hardlink(QStringLiteral("f/notes-5.txt"), QStringLiteral("f/infra.tf")).isEmpty();
                 },
                 true, 8},
                {"infra.tf removed", [&] { return removedAt(path, "infra.tf"); }, false, 9},
                // A whole name is asked for by its name: no listing tells it.
                {"package.json made", [&] { return !home.write(QStringLiteral("f/package.json"), "{}").isEmpty(); },
                 true, 9},
                {"package.json removed", [&] { return removedAt(path, "package.json"); }, false, 10},
                {"a .git folder made", [&] { return !home.dir(QStringLiteral("f/.git")).isEmpty(); }, true, 10},
                {"and removed",
                 [&] { return ::rmdir(PathCodec::encode(path + QStringLiteral("/.git")).constData()) == 0; }, false,
                 11},
                {"Cargo.toml, a link to nothing",
                 [&] { return !home.symlink(home.abs("nowhere"), QStringLiteral("f/Cargo.toml")).isEmpty(); }, true,
                 11},
            });
        EXPECT_EQ(notices->opened, 1);
        EXPECT_EQ(notices->watches, refuse == StagedNotices::Refuse::watch ? 1 : 0) << "one try, not one a question";

        // Another folder put in its place is asked about as itself.
        ASSERT_TRUE(::rename(PathCodec::encode(path).constData(), PathCodec::encode(home.abs("f-before")).constData())
                    == 0);
        folderOfNotes(home, 100);
        EXPECT_FALSE(markers.isProject(path));
        EXPECT_FALSE(markers.isProject(path));
        home.write(QStringLiteral("f/variables.tf"), "");
        EXPECT_TRUE(markers.isProject(path));
        EXPECT_TRUE(markers.isProject(home.abs("f-before")));
    }
}

// The stamps tell only what their coarse clock can: a listing that began within a tick of the
// folder's last change (a change in that tick may leave its stamps as they were), or a real-time
// clock set back since a listing, makes the folder listed again at the next question.
TEST(FolderMarkers, WithoutAWatchAListingTellsLaterQuestionsOnlyOnStampsThatCanTell)
{
    struct Case {
        const char* what;
        qint64 ahead;     // the real-time clock's lead as the folder is listed
        qint64 thenAhead; // and as it is asked again
        int reads;        // listings of four questions
    };
    const Case cases[] = {
        {"listed long after its last change", 10 * StagedNotices::second, 10 * StagedNotices::second, 1},
        {"listed as it changed", -10 * StagedNotices::second, -10 * StagedNotices::second, 4},
        {"the clock set back after the listing", 10 * StagedNotices::second, 9 * StagedNotices::second, 2},
        {"the clock set forward after the listing", 10 * StagedNotices::second, 20 * StagedNotices::second, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const QString path = folderOfNotes(home, 100);
        const auto notices = std::make_shared<StagedNotices>(StagedNotices::Refuse::watch);
        notices->ahead = c.ahead;
        FolderMarkers markers(notices);
        FolderReads reads(path);
        EXPECT_FALSE(markers.isProject(path));
        notices->ahead = c.thenAhead;
        for (int question = 1; question < 4; ++question)
            EXPECT_FALSE(markers.isProject(path));
        EXPECT_EQ(reads.count(), c.reads);
    }
}

// A marker made after the last listing and before the watch begins is found: the watch is in
// place before the listing that follows it.
TEST(FolderMarkers, AMarkerMadeBetweenTheListingAndTheWatchIsFound)
{
    for (const StagedNotices::Refuse refuse : {StagedNotices::Refuse::nothing, StagedNotices::Refuse::watch}) {
        SCOPED_TRACE(refuse == StagedNotices::Refuse::nothing ? "an inotify watch" : "a fanotify mark");
        TempHome home;
        const QString path = folderOfNotes(home, 100);
        const auto notices = std::make_shared<StagedNotices>(refuse, true);
        FolderMarkers markers(notices);
        EXPECT_FALSE(markers.isProject(path));
        notices->beforeWatch = [&] { home.write(QStringLiteral("f/main.tf"), ""); };
        EXPECT_TRUE(markers.isProject(path)) << "as the watch begins";
        EXPECT_EQ(notices->watches, 1);
        EXPECT_EQ(notices->marked, refuse == StagedNotices::Refuse::watch ? 1 : 0);
        notices->beforeWatch = nullptr;
        EXPECT_TRUE(markers.isProject(path)) << "watched";
        ASSERT_TRUE(removedAt(path, "main.tf"));
        EXPECT_FALSE(markers.isProject(path));
    }
}

// A watched folder removed, and another made where its inode is the same: the watch went with the
// first, and the second is asked about as itself, watched from its own second question.
TEST(FolderMarkers, AFolderMadeWithTheInodeOfAWatchedOneGoneIsAskedAboutAsItself)
{
    for (const StagedNotices::Refuse refuse : {StagedNotices::Refuse::nothing, StagedNotices::Refuse::watch}) {
        SCOPED_TRACE(refuse == StagedNotices::Refuse::nothing ? "an inotify watch" : "a fanotify mark");
        TempHome home;
        FolderMarkers markers(std::make_shared<StagedNotices>(refuse, true));
        bool reused = false;
        for (int attempt = 0; attempt < 50 && !reused; ++attempt) {
            const QString path = folderOfNotes(home, 100);
            struct stat before {};
            ASSERT_EQ(::stat(PathCodec::encode(path).constData(), &before), 0);
            ASSERT_FALSE(markers.isProject(path));
            ASSERT_FALSE(markers.isProject(path)) << "watched from here";
            ASSERT_TRUE(QDir(path).removeRecursively());
            ASSERT_EQ(::mkdir(PathCodec::encode(path).constData(), 0755), 0);
            struct stat after {};
            ASSERT_EQ(::stat(PathCodec::encode(path).constData(), &after), 0);
            reused = after.st_ino == before.st_ino;
            if (!reused) {
                ASSERT_TRUE(QDir(path).removeRecursively());
                continue;
            }
            folderOfNotes(home, 100);
            EXPECT_FALSE(markers.isProject(path));
            EXPECT_FALSE(markers.isProject(path)) << "watched from here";
            home.write(QStringLiteral("f/main.tf"), "");
            EXPECT_TRUE(markers.isProject(path)) << "a marker made in the new folder";
        }
        if (!reused)
            GTEST_SKIP() << "this file system gave a removed folder's inode to none of 50 new ones";
    }
}

namespace {

// A ramfs mounted on a new folder: a file system this system runs, yet not on the list of those
// whose notices and stamps are trusted.
class RamfsMount : public MountPoint {
public:
    explicit RamfsMount(const QString& where) : MountPoint(where, "plenwick-test", "ramfs", 0, nullptr, "ramfs") {}
};

} // namespace

// A folder on a file system off the list of those whose changes all go through this system is
// trusted neither with a watch nor with its stamps: it is listed at every question.
TEST(FolderMarkers, AFolderOnAFileSystemOffTheListIsListedAtEveryQuestion)
{
    for (const StagedNotices::Refuse refuse : {StagedNotices::Refuse::nothing, StagedNotices::Refuse::watch}) {
        SCOPED_TRACE(refuse == StagedNotices::Refuse::nothing ? "watches allowed" : "no room for a watch");
        TempHome home;
        RamfsMount mount(home.abs("f"));
        if (!mount.ok())
            GTEST_SKIP() << mount.reason().toStdString();
        const QString path = folderOfNotes(home, 100);
        const auto notices = std::make_shared<StagedNotices>(refuse);
        notices->ahead = 10 * StagedNotices::second;
        FolderMarkers markers(notices);
        FolderReads reads(path);
        for (int question = 1; question <= 4; ++question) {
            EXPECT_FALSE(markers.isProject(path));
            EXPECT_EQ(reads.count(), question);
        }
        home.write(QStringLiteral("f/main.tf"), "");
        EXPECT_TRUE(markers.isProject(path));
        EXPECT_EQ(notices->watches, 0);
    }
}

namespace {

qint64 realNow()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * StagedNotices::second + now.tv_nsec;
}

// Waits until the real-time clock is between `from` and `to` nanoseconds past a whole second.
void waitUntilPastASecond(qint64 from, qint64 to)
{
    for (;;) {
        const qint64 into = realNow() % StagedNotices::second;
        if (into >= from && into < to)
            return;
        const qint64 wait = into < from ? from - into : StagedNotices::second - into + from;
        const struct timespec pause {
            0, long(wait)
        };
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

// A file system that keeps whole seconds (ext4 with inodes of 128 bytes) stamps every change of a
// second alike: a listing taken in the second of the folder's last change tells no later
// question, since a marker made just after it in that second leaves the folder's stamps as they
// were. Where the system gives no watch, the next question lists the folder again and finds it.
TEST(FolderMarkers, OnAFileSystemOfWholeSecondsAListingInTheSecondOfTheLastChangeTellsNothingLater)
{
    TempHome home;
    LoopImageMount mount(home.abs("ext4.img"), home.abs("whole"), "ext4",
                         {QStringLiteral("-I"), QStringLiteral("128")});
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    int inOneSecond = 0;
    for (int attempt = 0; attempt < 10 && inOneSecond < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const QString path = home.abs(QStringLiteral("whole/f-%1").arg(attempt));
        for (int i = 0; i < 100; ++i)
            home.write(QStringLiteral("whole/f-%1/notes-%2.txt").arg(attempt).arg(i), "notes");
        struct stat folder {};
        ASSERT_EQ(::stat(PathCodec::encode(path).constData(), &folder), 0);
        if (folder.st_ctim.tv_nsec != 0 || folder.st_mtim.tv_nsec != 0)
            GTEST_SKIP() << "this ext4 keeps parts of a second in inodes of 128 bytes";
        // No watch, no mark: the folder's stamps tell whether its last listing still holds.
        FolderMarkers markers(std::make_shared<StagedNotices>(StagedNotices::Refuse::watch));

        // The folder's last change early in a second, its listing well after it (more than a tick
        // later) and a marker made just after the listing, all in that second.
        waitUntilPastASecond(20'000'000, 100'000'000);
        home.write(QStringLiteral("whole/f-%1/last.txt").arg(attempt), "notes");
        const struct timespec pause {
            0, 300'000'000
        };
        ::nanosleep(&pause, nullptr);
        ASSERT_EQ(::stat(PathCodec::encode(path).constData(), &folder), 0);
        EXPECT_FALSE(markers.isProject(path));
        home.write(QStringLiteral("whole/f-%1/main.tf").arg(attempt), "");
        struct stat marked {};
        ASSERT_EQ(::stat(PathCodec::encode(path).constData(), &marked), 0);
        const bool sameStamps =
            marked.st_ctim.tv_sec == folder.st_ctim.tv_sec && marked.st_mtim.tv_sec == folder.st_mtim.tv_sec;
        EXPECT_TRUE(markers.isProject(path)) << (sameStamps ? "made in the listing's second" : "made a second later");
        inOneSecond += sameStamps ? 1 : 0;
    }
    if (inOneSecond == 0)
        GTEST_SKIP() << "no marker was made within the second of its folder's listing on this loaded machine";
}
