// The tree deleter watched: what it counts as it goes, what it tells its watcher, and how it stops.
#include "Cleaning/TreeDeleter.h"

#include "Cleaning/SafetyGuard.h"
#include "Cleaning/TreeCensus.h"
#include "Platform/RemovalError.h"
#include "Sizing/DirectorySizer.h"
#include "Sizing/HardlinkTracker.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <unistd.h>

namespace plenwick {

using testkit::exists;
using testkit::s;
using testkit::TempHome;

namespace {

// Removes `path` with the identity it has now, watched by `watch`; the tally, or throws.
TreeDeleter::Tally removeWatched(const TempHome& home, const QString& path, const TreeDeleter::Watch& watch = {})
{
    TreeDeleter::Tally tally;
    TreeDeleter::standard()->removeWatched(home.path(), path, *PathIdentity::read(path), watch, tally);
    return tally;
}

// What the guard's walk of `path` saw, as the cleaner takes it right before the removal.
std::unique_ptr<TreeCensus> censusOf(const TempHome& home, const QString& path)
{
    auto census = std::make_unique<TreeCensus>();
    EXPECT_TRUE(SafetyGuard(home.path()).treeVerdict(path, census.get()).isAllowed());
    return census;
}

// `count` files of 5000 bytes spread over folders of 100.
QString cacheOf(const TempHome& home, const QString& name, int count)
{
    for (int i = 0; i < count; ++i)
        home.file(s("Library/Caches/%1/part-%2/file-%3").arg(name).arg(i / 100).arg(i), 5000);
    return home.abs(s("Library/Caches/") + name);
}

} // namespace

struct CountCase {
    const char* name;
    std::function<QString(const TempHome&)> make;
    // A file of the tree also linked from outside it: its space stays taken, and it is not
    // counted as freed.
    const char* linkedFromOutside = nullptr;
};

TEST(TreeDeleterWatchTests, WhatGoesIsCountedAsTheSizerMeasuresItButForFilesLinkedFromOutside)
{
    const CountCase cases[] = {
        {"a nested tree with empty folders and a link",
         [](const TempHome& home) {
             home.file(s("Library/Caches/t/a/b/c/big"), 70000);
             home.file(s("Library/Caches/t/a/small"), 10);
             home.file(s("Library/Caches/t/empty-file"), 0);
             home.dir(s("Library/Caches/t/empty/nested"));
             home.symlink(s("/"), s("Library/Caches/t/a/link"));
             return home.abs(s("Library/Caches/t"));
         }},
        {"one file", [](const TempHome& home) { return home.file(s("Library/Caches/one"), 12345); }},
        {"a sparse file, a mebibyte long with one page of data",
         [](const TempHome& home) {
             home.sparseFile(s("Library/Caches/t/image"), 1 << 20);
             home.file(s("Library/Caches/t/dense"), 9000);
             return home.abs(s("Library/Caches/t"));
         }},
        {"a file linked twice inside, and one linked from outside",
         [](const TempHome& home) {
             home.file(s("Library/Caches/t/twice"), 40000);
             home.hardlink(s("Library/Caches/t/twice"), s("Library/Caches/t/sub/again"));
             home.file(s("Library/Caches/outside"), 9000);
             home.hardlink(s("Library/Caches/outside"), s("Library/Caches/t/from-outside"));
             return home.abs(s("Library/Caches/t"));
         },
         "Library/Caches/outside"},
        {"a file linked three times inside, the last link deepest",
         [](const TempHome& home) {
             home.file(s("Library/Caches/t/thrice"), 40000);
             home.hardlink(s("Library/Caches/t/thrice"), s("Library/Caches/t/a/again"));
             home.hardlink(s("Library/Caches/t/thrice"), s("Library/Caches/t/a/b/c/once-more"));
             return home.abs(s("Library/Caches/t"));
         }},
        {"the finding's path is itself a file linked from outside",
         [](const TempHome& home) {
             home.file(s("Library/Caches/outside"), 30000);
             return home.hardlink(s("Library/Caches/outside"), s("Library/Caches/one"));
         },
         "Library/Caches/outside"},
    };
    // Each both ways: reading every file's status as it goes, and taking what the guard saw.
    for (const bool withCensus : {false, true}) {
        for (const CountCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withCensus ? ", with the guard's census" : ""));
            TempHome home;
            const QString path = c.make(home);
            HardlinkTracker measuring;
            const DirectoryMeasurement before = DirectorySizer().measure(path, &measuring);

            HardlinkTracker tracker;
            TreeDeleter::Watch watch;
            watch.hardlinks = &tracker;
            const std::unique_ptr<TreeCensus> census = withCensus ? censusOf(home, path) : nullptr;
            watch.census = census.get();
            const TreeDeleter::Tally tally = removeWatched(home, path, watch);
            EXPECT_FALSE(exists(path));
            EXPECT_FALSE(tally.stopped);
            const quint64 stays = c.linkedFromOutside ? testkit::allocatedBytes(home.abs(s(c.linkedFromOutside))) : 0;
            EXPECT_GE(before.allocatedBytes, stays);
            EXPECT_EQ(tally.bytes, before.allocatedBytes - stays);
            EXPECT_EQ(qint64(tally.directories), before.directoryCount);
        }
    }
}

TEST(TreeDeleterWatchTests, WhatChangedSinceTheGuardLookedIsReadAfresh)
{
    // Each change lands between the guard's walk and the removal; what goes is counted as it is
    // then, not as the guard saw it, and a file linked twice by then still counts once. A
    // folder's own files go before its subfolders are entered.
    const auto moveOver = [](const TempHome& home, const char* from, const char* to) {
        ASSERT_EQ(::rename(QFile::encodeName(home.abs(s(from))).constData(),
                           QFile::encodeName(home.abs(s(to))).constData()),
                  0);
    };
    const auto unlinked = [](const TempHome& home, const char* relative) {
        ASSERT_EQ(::unlink(QFile::encodeName(home.abs(s(relative))).constData()), 0);
    };
    const struct {
        const char* name;
        std::function<void(const TempHome&)> change;
    } cases[] = {
        {"a file replaced by a larger one",
         [&](const TempHome& home) {
             home.file(s("Library/Caches/t/new"), 90000);
             moveOver(home, "Library/Caches/t/new", "Library/Caches/t/a/small");
         }},
        {"a file added", [](const TempHome& home) { home.file(s("Library/Caches/t/a/added"), 30000); }},
        {"a file removed", [&](const TempHome& home) { unlinked(home, "Library/Caches/t/a/b/big"); }},
        // Where the file system hands the freed inode to the new file, only the folder's change
        // time tells them apart.
        {"a file removed and written again under its name, smaller",
         [&](const TempHome& home) {
             unlinked(home, "Library/Caches/t/a/b/big");
             home.file(s("Library/Caches/t/a/b/big"), 100);
         }},
        {"a file linked again from a folder that goes after it",
         [](const TempHome& home) { home.hardlink(s("Library/Caches/t/top"), s("Library/Caches/t/a/b/again")); }},
        {"a file linked again from a folder that goes before it",
         [](const TempHome& home) { home.hardlink(s("Library/Caches/t/a/b/big"), s("Library/Caches/t/again")); }},
        {"a folder replaced by a file",
         [&](const TempHome& home) {
             unlinked(home, "Library/Caches/t/c/only");
             ASSERT_EQ(::rmdir(QFile::encodeName(home.abs(s("Library/Caches/t/c"))).constData()), 0);
             home.file(s("Library/Caches/t/c"), 20000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        home.file(s("Library/Caches/t/top"), 6000);
        home.file(s("Library/Caches/t/a/small"), 10);
        home.file(s("Library/Caches/t/a/b/big"), 70000);
        home.file(s("Library/Caches/t/c/only"), 5000);
        const QString path = home.abs(s("Library/Caches/t"));
        const std::unique_ptr<TreeCensus> census = censusOf(home, path);
        c.change(home);
        HardlinkTracker measuring;
        const DirectoryMeasurement before = DirectorySizer().measure(path, &measuring);

        HardlinkTracker tracker;
        TreeDeleter::Watch watch;
        watch.hardlinks = &tracker;
        watch.census = census.get();
        const TreeDeleter::Tally tally = removeWatched(home, path, watch);
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(tally.bytes, before.allocatedBytes);
    }
}

TEST(TreeDeleterWatchTests, AFileWrittenInPlaceCountsWhatTheGuardSawOfIt)
{
    // The guard's walk read every file's status moments before; the removal does not read it
    // again, so a file grown in place since (its folder unchanged) counts what it held then.
    TempHome home;
    const QString grown = home.file(s("Library/Caches/t/a/grown"), 4096);
    home.file(s("Library/Caches/t/a/other"), 8192);
    const QString path = home.abs(s("Library/Caches/t"));
    const DirectoryMeasurement seen = DirectorySizer().measure(path);
    const std::unique_ptr<TreeCensus> census = censusOf(home, path);
    QFile file(grown);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(QByteArray(1 << 20, 'y')), 1 << 20);
    file.close();
    ASSERT_GT(DirectorySizer().measure(path).allocatedBytes, seen.allocatedBytes);

    TreeDeleter::Watch watch;
    watch.census = census.get();
    EXPECT_EQ(removeWatched(home, path, watch).bytes, seen.allocatedBytes);
}

TEST(TreeDeleterWatchTests, AFileLinkedFromTwoPathsOfAFindingCountsOnce)
{
    // Paths a and b go one after the other, as the cleaner removes a finding's paths. The link
    // left in b reads as a single one once a's is gone: it is still not counted again.
    const struct {
        const char* name;
        bool withCensus;
        bool linkedAfterTheGuardLookedAtA;
    } cases[] = {
        {"every status read as it goes", false, false},
        {"with the guard's census", true, false},
        {"with the guard's census, linked into b after the guard looked at a", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        home.file(s("Library/Caches/a/shared"), 60000);
        home.file(s("Library/Caches/a/own"), 3000);
        home.file(s("Library/Caches/b/own"), 3000);
        const QString a = home.abs(s("Library/Caches/a"));
        const QString b = home.abs(s("Library/Caches/b"));
        const auto link = [&] { home.hardlink(s("Library/Caches/a/shared"), s("Library/Caches/b/shared")); };
        if (!c.linkedAfterTheGuardLookedAtA)
            link();
        const std::unique_ptr<TreeCensus> censusOfA = c.withCensus ? censusOf(home, a) : nullptr;
        if (c.linkedAfterTheGuardLookedAtA)
            link();
        HardlinkTracker measuring;
        const quint64 expected = DirectorySizer().measure(a, &measuring).allocatedBytes
            + DirectorySizer().measure(b, &measuring).allocatedBytes;
        const quint64 twice = DirectorySizer().measure(a).allocatedBytes + DirectorySizer().measure(b).allocatedBytes;
        ASSERT_GT(twice, expected);

        HardlinkTracker tracker;
        TreeDeleter::Watch watch;
        watch.hardlinks = &tracker;
        watch.census = censusOfA.get();
        watch.laterPathsFollow = true;
        quint64 freed = removeWatched(home, a, watch).bytes;
        const std::unique_ptr<TreeCensus> censusOfB = c.withCensus ? censusOf(home, b) : nullptr;
        watch.census = censusOfB.get();
        watch.laterPathsFollow = false;
        freed += removeWatched(home, b, watch).bytes;
        EXPECT_EQ(freed, expected);
    }
}

TEST(TreeDeleterWatchTests, AStopComesBetweenTwoEntriesAndWhatWentIsCounted)
{
    TempHome home;
    const QString path = cacheOf(home, s("tool"), 500);
    const DirectoryMeasurement before = DirectorySizer().measure(path);

    int asked = 0;
    TreeDeleter::Watch watch;
    watch.isCancelled = [&] { return ++asked > 180; };
    const TreeDeleter::Tally tally = removeWatched(home, path, watch);

    EXPECT_TRUE(tally.stopped);
    ASSERT_TRUE(exists(path));
    const DirectoryMeasurement after = DirectorySizer().measure(path);
    EXPECT_GT(tally.files, 0u);
    EXPECT_GT(after.fileCount, 0);
    EXPECT_EQ(tally.bytes, before.allocatedBytes - after.allocatedBytes);
    EXPECT_EQ(qint64(tally.files), before.fileCount - after.fileCount);
    // Nothing is left half-removed: every file still there is whole.
    EXPECT_EQ(after.logicalBytes, quint64(after.fileCount) * 5000);

    // Asked to stop before it starts, it touches nothing.
    TreeDeleter::Watch stopped;
    stopped.isCancelled = [] { return true; };
    const TreeDeleter::Tally untouched = removeWatched(home, path, stopped);
    EXPECT_TRUE(untouched.stopped);
    EXPECT_EQ(untouched.files + untouched.directories, 0u);
    EXPECT_EQ(DirectorySizer().measure(path), after);
}

TEST(TreeDeleterWatchTests, TheWatcherHearsWhatWentAsItGoes)
{
    TempHome home;
    QList<TreeDeleter::Tally> heard;
    TreeDeleter::Watch watch;
    watch.interval = std::chrono::milliseconds(0);
    watch.onProgress = [&](const TreeDeleter::Tally& soFar) { heard.append(soFar); };
    const TreeDeleter::Tally tally = removeWatched(home, cacheOf(home, s("tool"), 300), watch);

    // With no interval between reports, one every few entries: 300 files and 4 folders.
    ASSERT_GE(heard.size(), 4);
    for (qsizetype i = 1; i < heard.size(); ++i) {
        EXPECT_GT(heard[i].bytes, heard[i - 1].bytes);
        EXPECT_GT(heard[i].files, heard[i - 1].files);
    }
    EXPECT_LE(heard.last().bytes, tally.bytes);

    // Within the interval, nothing is said.
    heard.clear();
    watch.interval = std::chrono::hours(1);
    removeWatched(home, cacheOf(home, s("other"), 300), watch);
    EXPECT_TRUE(heard.isEmpty());
}

TEST(TreeDeleterWatchTests, ADeleterThatCannotCountIsMeasuredAroundItsRemoval)
{
    // A deleter of its own (a test's stand-in) is counted by the measurement taken before it.
    class Plain final : public TreeDeleter {
    public:
        void remove(const QString& home, const QString& path, const PathIdentity& identity) const override
        {
            TreeDeleter::standard()->remove(home, path, identity);
        }
    };
    TempHome home;
    const QString path = cacheOf(home, s("tool"), 20);
    const DirectoryMeasurement before = DirectorySizer().measure(path);
    TreeDeleter::Tally tally;
    Plain().removeWatched(home.path(), path, *PathIdentity::read(path), {}, tally);
    EXPECT_EQ(tally.bytes, before.allocatedBytes);
    EXPECT_EQ(qint64(tally.files), before.fileCount);
    EXPECT_FALSE(exists(path));
}

// Stopped by an error part-way, a deleter that cannot count is counted by what the very entry it
// was given lost: the freed figure a receipt shows after a partial failure. Nothing is counted
// for an entry that something else took the place of meanwhile: what it lost is not ours.
TEST(TreeDeleterWatchTests, ADeleterThatCannotCountAndFailsPartWayIsCountedByWhatTheEntryLost)
{
    // Removes the first of the entry's folders, lets `meanwhile` happen, then fails.
    class PartWay final : public TreeDeleter {
    public:
        explicit PartWay(std::function<void(const QString& path)> meanwhile) : m_meanwhile(std::move(meanwhile)) {}
        void remove(const QString& home, const QString& path, const PathIdentity&) const override
        {
            const QString first = path + s("/part-0");
            TreeDeleter::standard()->remove(home, first, *PathIdentity::read(first));
            m_meanwhile(path);
            throw RemovalError::system(EACCES, path, path + s("/part-1"));
        }

    private:
        std::function<void(const QString& path)> m_meanwhile;
    };
    const struct {
        const char* name;
        std::function<void(const QString& path)> meanwhile;
        bool counted;
    } cases[] = {
        {"the entry stays", [](const QString&) {}, true},
        {"the entry was replaced",
         [](const QString& path) {
             ASSERT_TRUE(QDir().rename(path, path + s(".moved")));
             ASSERT_TRUE(QDir().mkpath(path + s("/part-1")));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = cacheOf(home, s("tool"), 300);
        const DirectoryMeasurement before = DirectorySizer().measure(path);
        const DirectoryMeasurement firstPart = DirectorySizer().measure(path + s("/part-0"));
        ASSERT_GT(firstPart.allocatedBytes, 0u);

        TreeDeleter::Tally tally;
        EXPECT_THROW(PartWay(c.meanwhile).removeWatched(home.path(), path, *PathIdentity::read(path), {}, tally),
                     RemovalError);
        if (c.counted) {
            const DirectoryMeasurement after = DirectorySizer().measure(path);
            EXPECT_EQ(tally.bytes, before.allocatedBytes - after.allocatedBytes);
            EXPECT_EQ(tally.bytes, firstPart.allocatedBytes);
            EXPECT_EQ(qint64(tally.files), before.fileCount - after.fileCount);
        } else {
            EXPECT_EQ(tally.bytes, 0u);
            EXPECT_EQ(tally.files, 0u);
        }
    }
}

} // namespace plenwick
