/*
 * Tests that the standard TreeDeleter removes a tree, a link or a file only while the entry at the
 * path still matches the PathIdentity it was given and lies below the home folder; otherwise it
 * leaves whatever is there and throws a RemovalError of kind replaced. The removeAs and removeNow
 * helpers turn that throwing call into an optional error, and removeNow reads the identity just
 * before removing. Table-driven cases cover mismatching identities, paths with parent steps, and a
 * folder swapped while a pausing deleter waits between its look and its open. Further tests cover
 * mounts, a tree 5000 levels deep, and unprivileged runs through a driver program, where the first
 * EACCES path is reported while everything else still goes.
 */
#include "Cleaning/TreeDeleter.h"

#include "Platform/RemovalError.h"
#include "Support/UniqueFd.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

using testkit::exists;
using testkit::s;
using testkit::TempHome;

namespace {

// Removes the entry at `path`, expected to be `identity`: nothing, or why it did not.
std::optional<RemovalError> removeAs(const QString& home, const QString& path, const PathIdentity& identity)
{
    // remove reports failure only by throwing RemovalError, so the try turns that into a value a
    // test can compare; any other exception still escapes and fails the test.
    try {
        TreeDeleter::standard()->remove(home, path, identity);
        return std::nullopt;
    } catch (const RemovalError& error) {
        return error;
    }
}

// Removes the entry at `path` as the cleaner does: with the identity it has now.
std::optional<RemovalError> removeNow(const TempHome& home, const QString& path)
{
    // With nothing at the path there is no identity, and the helper itself answers replaced
    // without calling the deleter, so the "gone altogether" check later tests this branch, not the
    // deleter.
    const std::optional<PathIdentity> identity = PathIdentity::read(path);
    if (!identity)
        return RemovalError::replaced(path);
    return removeAs(home.path(), path, *identity);
}

// Reduces an error to its kind so EXPECT_EQ can compare it with a Kind; no error gives nullopt,
// which compares unequal to every kind, so a removal that wrongly succeeds fails the check.
std::optional<RemovalError::Kind> kindOf(const std::optional<RemovalError>& error)
{
    return error ? std::optional<RemovalError::Kind>(error->kind()) : std::nullopt;
}

} // namespace

TEST(TreeDeleterTests, RemovesATreeAndLinksAsThemselves)
{
    TempHome home;
    QTemporaryDir outside;
    home.file(s("Library/Caches/tool/a/b/c/file"), 5000);
    home.file(s("Library/Caches/tool/top"), 10);
    home.dir(s("Library/Caches/tool/empty/nested"));
    // The name holds a control character and ends in a newline, so the removal must pass raw bytes
    // through without trimming or parsing the name.
    home.write(s("Library/Caches/tool/odd \x01 name\n"), "x");
    QFile(outside.path() + s("/precious")).open(QIODevice::WriteOnly);
    home.symlink(outside.path(), s("Library/Caches/tool/a/link-out"));
    home.symlink(outside.path() + s("/precious"), s("Library/Caches/tool/file-link"));

    // An empty optional means the removal threw nothing.
    EXPECT_FALSE(removeNow(home, home.abs(s("Library/Caches/tool"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool"))));
    EXPECT_TRUE(exists(outside.path() + s("/precious")));

    // The entry itself a link: the link goes, its target stays.
    home.symlink(outside.path(), s("Library/Caches/alias"));
    EXPECT_FALSE(removeNow(home, home.abs(s("Library/Caches/alias"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/alias"))));
    EXPECT_TRUE(exists(outside.path() + s("/precious")));

    // A plain file.
    home.file(s("Library/Caches/one"), 3);
    EXPECT_FALSE(removeNow(home, home.abs(s("Library/Caches/one"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/one"))));
}

TEST(TreeDeleterTests, AnEntryThatIsNotTheVerifiedOneStays)
{
    TempHome home;
    const QString path = home.dir(s("Library/Caches/tool"));
    home.file(s("Library/Caches/tool/f"), 10);
    // The identity is taken before the rename, so the new folder made at the same path no longer
    // matches it, even though the path and name are unchanged.
    const PathIdentity before = *PathIdentity::read(path);
    // Replaced by another folder of the same name.
    QDir().rename(path, home.abs(s("Library/Caches/old")));
    home.file(s("Library/Caches/tool/g"), 10);
    EXPECT_EQ(kindOf(removeAs(home.path(), path, before)), RemovalError::Kind::replaced);
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/g"))));

    // Gone altogether.
    EXPECT_EQ(removeNow(home, home.abs(s("Library/Caches/none")))->kind(), RemovalError::Kind::replaced);
    // Not below the home folder.
    EXPECT_EQ(kindOf(removeAs(home.abs(s("Library")), home.abs(s("Library")), before)), RemovalError::Kind::replaced);
}

namespace {

// Entries that are not the one verified, though a path leads to it: whatever is at the path
// stays.
struct NotVerified {
    const char* what;
    // Makes the entry, returns the path to remove and the identity the removal is given.
    std::function<std::pair<QString, PathIdentity>(const TempHome&)> make;
    // Checked after each case: the entry must still exist, showing the refused removal touched
    // nothing.
    const char* stays; // relative to the home folder
};

// Each case gives the deleter a path that does reach a real entry, yet every one must be refused
// as replaced.
const NotVerified kNotVerified[] = {
    {"its permission bits changed",
     [](const TempHome& home) {
         const QString path = home.dir(s("Library/Caches/tool"));
         home.file(s("Library/Caches/tool/data"), 10);
         const PathIdentity identity = *PathIdentity::read(path);
         // The identity is read at the old mode and the mode is changed afterwards, so a change of
         // permission bits alone must make the entry count as a different one.
         home.chmod(s("Library/Caches/tool"), 0700);
         return std::make_pair(path, identity);
     },
     "Library/Caches/tool/data"},
    {"a parent step inside the home folder",
     [](const TempHome& home) {
         home.dir(s("Library/Caches/other"));
         const QString path = home.file(s("Library/Caches/tool/data"), 10);
         // The ".." step resolves to the very file whose identity is passed, so only the path's
         // form is wrong; the deleter must refuse any path with a parent step, even one that stays
         // inside the home folder.
         return std::make_pair(home.abs(s("Library/Caches/other/../tool/data")), *PathIdentity::read(path));
     },
     "Library/Caches/tool/data"},
    {"a parent step out of the home folder",
     [](const TempHome& home) {
         // The home folder is "inside"; the entry lies beside it.
         home.dir(s("inside"));
         const QString path = home.file(s("beside/data"), 10);
         return std::make_pair(home.abs(s("inside/../beside/data")), *PathIdentity::read(path));
     },
     "beside/data"},
};

} // namespace

TEST(TreeDeleterTests, AnEntryThatIsNotExactlyTheVerifiedOneStays)
{
    for (const NotVerified& c : kNotVerified) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const auto [path, identity] = c.make(home);
        // Chooses the home folder from the case's description: only the "out of" case uses
        // "inside", which puts "beside/data" outside the home folder.
        const QString homeFolder = QString(c.what).contains(s("out of")) ? home.abs(s("inside")) : home.path();
        EXPECT_EQ(kindOf(removeAs(homeFolder, path, identity)), RemovalError::Kind::replaced);
        EXPECT_TRUE(exists(home.abs(s(c.stays))));
    }
}

namespace {

// What happens to a folder after the deleter looked at it and before it opens it.
struct FolderChange {
    const char* what;
    std::function<void(const TempHome&, const QString& path)> change;
};

} // namespace

TEST(TreeDeleterTests, AFolderChangedBetweenTheLookAndTheOpenIsLeftAsReplaced)
{
    // Each change runs inside the pausing deleter's callback, after its check of the folder and
    // before it opens it.
    const FolderChange changes[] = {
        {"another folder of that name",
         [](const TempHome& home, const QString& path) {
             QDir().rename(path, home.abs(s("Library/Caches/moved")));
             home.file(s("Library/Caches/tool/new"), 10);
         }},
        {"a link to it",
         [](const TempHome& home, const QString& path) {
             QDir().rename(path, home.abs(s("Library/Caches/moved")));
             home.symlink(home.abs(s("Library/Caches/moved")), s("Library/Caches/tool"));
         }},
        {"a file",
         [](const TempHome& home, const QString& path) {
             QDir().rename(path, home.abs(s("Library/Caches/moved")));
             home.write(s("Library/Caches/tool"), "x");
         }},
        {"gone",
         [](const TempHome& home, const QString& path) { QDir().rename(path, home.abs(s("Library/Caches/moved"))); }},
    };
    for (const FolderChange& c : changes) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const QString path = home.dir(s("Library/Caches/tool"));
        home.file(s("Library/Caches/tool/data"), 10);
        const PathIdentity identity = *PathIdentity::read(path);
        // The callback captures home and path by reference, and both outlive the pausing deleter
        // within this iteration.
        const auto pausing = TreeDeleter::standardPausing([&] { c.change(home, path); });
        std::optional<RemovalError> error;
        try {
            pausing->remove(home.path(), path, identity);
        } catch (const RemovalError& thrown) {
            error = thrown;
        }
        EXPECT_EQ(kindOf(error), RemovalError::Kind::replaced);
        // The original folder, moved aside by every case, must keep its contents: nothing was
        // removed through the swapped path.
        EXPECT_TRUE(exists(home.abs(s("Library/Caches/moved/data"))));
        // In the "gone" case nothing is made at the path again, so there is nothing there to
        // check.
        if (QString(c.what) != QLatin1String("gone")) {
            EXPECT_TRUE(exists(path));
        }
        if (QString(c.what).startsWith(s("another"))) {
            EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/new"))));
        }
    }
}

TEST(TreeDeleterTests, AParentSwappedForALinkCannotRedirectTheDelete)
{
    TempHome home;
    const QString path = home.file(s("Library/Caches/tool/data"), 100);
    const QString tool = home.abs(s("Library/Caches/tool"));
    const PathIdentity identity = *PathIdentity::read(path);
    // After the checks, the folder holding the entry is moved away and a link put in its place:
    // the very same entry, but now only reachable through a link.
    ASSERT_TRUE(QDir().rename(tool, home.abs(s("Library/Caches/moved"))));
    home.symlink(home.abs(s("Library/Caches/moved")), s("Library/Caches/tool"));
    // Through the link, the entry still reads as the same identity, so the identity check alone
    // cannot catch this; the deleter must refuse to reach the entry through a link in its parents.
    ASSERT_EQ(PathIdentity::read(path), identity);

    EXPECT_EQ(kindOf(removeAs(home.path(), path, identity)), RemovalError::Kind::replaced);
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/moved/data"))));
}

TEST(TreeDeleterTests, AMountPutOverTheEntryAfterTheChecksIsNotEntered)
{
    TempHome home;
    home.file(s("Library/Caches/tool/data"), 100);
    const QString tool = home.abs(s("Library/Caches/tool"));
    const PathIdentity identity = *PathIdentity::read(tool);
    // Mounting may not be possible where the test runs, and the test is then skipped with the
    // mount's stated reason.
    testkit::TmpfsMount over(tool);
    if (!over.ok())
        GTEST_SKIP() << over.reason().toStdString();
    home.file(s("Library/Caches/tool/mounted"), 10);
    EXPECT_EQ(kindOf(removeAs(home.path(), tool, identity)), RemovalError::Kind::replaced);
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/mounted"))));
    EXPECT_NE(PathIdentity::read(tool), std::optional<PathIdentity>(identity));
}

TEST(TreeDeleterTests, NeverEntersAnotherMountAndGoesOnPastIt)
{
    TempHome home;
    home.file(s("Library/Caches/tool/before/f"), 100);
    home.file(s("Library/Caches/tool/zafter/f"), 100);
    testkit::TmpfsMount volume(home.abs(s("Library/Caches/tool/m/volume")));
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    home.file(s("Library/Caches/tool/m/volume/kept"), 10);
    QTemporaryDir outside;
    home.dir(s("Library/Caches/tool/bound"));
    QFile(outside.path() + s("/precious")).open(QIODevice::WriteOnly);
    testkit::BindMount bound(outside.path(), home.abs(s("Library/Caches/tool/bound/here")));
    ASSERT_TRUE(bound.ok());

    const std::optional<RemovalError> error = removeNow(home, home.abs(s("Library/Caches/tool")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), RemovalError::Kind::system);
    EXPECT_EQ(error->errorNumber(), EXDEV);
    EXPECT_TRUE(error->where() == volume.path() || error->where() == bound.path()) << error->where().toStdString();
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/m/volume/kept"))));
    EXPECT_TRUE(exists(outside.path() + s("/precious")));
    // Both "before" and "zafter" must go, showing the walk keeps removing past a mount instead of
    // stopping there.
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool/before"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool/zafter"))));
    // The tree's root stays, because the mount points inside it cannot be removed.
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool"))));
}

TEST(TreeDeleterTests, ATreeFiveThousandLevelsDeepGoesWhole)
{
    TempHome home;
    // In memory where the machine allows: ten thousand folder operations on a busy disk are slow.
    testkit::TmpfsMount memory(home.abs(s("Library/Caches")));
    const QString root = home.dir(s("Library/Caches/deep"));
    // Built relative to each level: the full path is far longer than a path may be.
    {
        // Each level is opened relative to the descriptor held for the level above, so no call
        // ever needs the full path.
        UniqueFd level(::open(PathCodec::encode(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int i = 0; i < 5000 && level.get() >= 0; ++i) {
            ::mkdirat(level.get(), "level", 0755);
            const int fd = ::openat(level.get(), "level/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // Files are made at levels 0, 1000, 2000, 3000 and 4000, plus "bottom" at the deepest
            // level: six files in all.
            if (i % 1000 == 0)
                ::close(::openat(level.get(), "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            level.reset(fd);
        }
        // The loop stops early if any open fails and leaves a negative descriptor, which this
        // assertion reports.
        ASSERT_GE(level.get(), 0);
        ::close(::openat(level.get(), "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    // All 5000 levels and their files must go in a single removal, with no error.
    EXPECT_FALSE(removeNow(home, root));
    EXPECT_FALSE(exists(root));
}

TEST(TreeDeleterTests, AFolderThatCannotBeRemovedOnTheWayUpIsReported)
{
    // Run as an unprivileged user, who may empty "locked/empty" (there is nothing in it) but not
    // take it out of "locked", which root owns: the only failure is on the way back up.
    TempHome home;
    testkit::openUpFolders(home.path());
    home.dir(s("Library/Caches/tool/locked/empty"));
    home.file(s("Library/Caches/tool/other/f"), 100);
    const QString tool = home.abs(s("Library/Caches/tool"));
    // Everything except "locked" is given to nobody; "locked" is left to root, so nobody can empty
    // "locked/empty" but cannot take it out of "locked".
    for (const char* relative : {"", "Library", "Library/Caches", "Library/Caches/tool", "Library/Caches/tool/other",
                                 "Library/Caches/tool/other/f", "Library/Caches/tool/locked/empty"})
        ASSERT_EQ(::lchown(PathCodec::encode(home.abs(s(relative))).constData(), testkit::kNobody, testkit::kNobody),
                  0);
    home.chmod(s("Library/Caches/tool/locked"), 0755);

    // The removal runs in a separate unprivileged process; status 0 means the driver ran, and its
    // output line carries the removal's result.
    const testkit::ProgramOutput run = testkit::runDriverUnprivileged({s("delete-tree"), home.path(), tool});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The expected line has the form "error system", the errno, then the encoded path.
    EXPECT_EQ(run.out.trimmed(),
              "error system " + QByteArray::number(EACCES) + ' '
                  + PathCodec::encode(home.abs(s("Library/Caches/tool/locked/empty"))));
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/locked/empty"))));
    // "other" still goes, even though removing "locked/empty" fails on the way back up.
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool/other"))));
}

TEST(TreeDeleterTests, GoesOnPastWhatItMayNotRemoveAndReportsTheFirst)
{
    TempHome home;
    testkit::openUpFolders(home.path());
    home.file(s("Library/Caches/tool/a-first/f"), 100);
    home.file(s("Library/Caches/tool/locked/stays"), 100);
    home.file(s("Library/Caches/tool/z-last/f"), 100);
    const QString tool = home.abs(s("Library/Caches/tool"));
    // The home folder is owned by nobody here, unlike the first-level entries of "locked", which
    // is handed back to root further down.
    ASSERT_EQ(::chown(PathCodec::encode(home.path()).constData(), testkit::kNobody, testkit::kNobody), 0);
    for (const char* relative : {"Library", "Library/Caches", "Library/Caches/tool", "Library/Caches/tool/a-first",
                                 "Library/Caches/tool/a-first/f", "Library/Caches/tool/z-last",
                                 "Library/Caches/tool/z-last/f", "Library/Caches/tool/locked"})
        ASSERT_EQ(::lchown(PathCodec::encode(home.abs(s(relative))).constData(), testkit::kNobody, testkit::kNobody),
                  0);
    // Owned by root and not writable: its file cannot be unlinked by the user.
    ASSERT_EQ(::chown(PathCodec::encode(home.abs(s("Library/Caches/tool/locked"))).constData(), 0, 0), 0);
    home.chmod(s("Library/Caches/tool/locked"), 0755);

    const testkit::ProgramOutput run = testkit::runDriverUnprivileged({s("delete-tree"), home.path(), tool});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Only the first failure, the root-owned folder's file, is reported, while "a-first" and
    // "z-last" on either side of it are both removed.
    EXPECT_EQ(run.out.trimmed(),
              "error system " + QByteArray::number(EACCES) + ' '
                  + PathCodec::encode(home.abs(s("Library/Caches/tool/locked/stays"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool/a-first"))));
    EXPECT_FALSE(exists(home.abs(s("Library/Caches/tool/z-last"))));
    EXPECT_TRUE(exists(home.abs(s("Library/Caches/tool/locked/stays"))));
}

} // namespace plenwick
