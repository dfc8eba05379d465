// The move's test of the folders above a copy: the same projects as a listing finds, told as the
// folder stands at each question, without a long folder listed at each.
#include "Discovery/FolderMarkers.h"

#include "DuplicateFixture.h"
#include "Discovery/DuplicateScanner.h"
#include "Support/PathCodec.h"
#include "Support/UniqueFd.h"
#include "Support/TestKit.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <stdio.h>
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

// A long folder is listed once, and once more as its watch begins; from then on it is listed
// again only when a marker's name was made, removed or renamed in it, and its answer follows.
TEST(FolderMarkers, AWatchedFolderIsListedAgainOnlyWhenAMarkersNameChanges)
{
    TempHome home;
    const QString path = folderOfNotes(home, 100);
    FolderMarkers markers;
    FolderReads reads(path);
    struct Step {
        const char* what;
        std::function<bool()> change;
        bool project;
        int reads; // listings so far
    };
    const Step steps[] = {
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
        {"main.tf made", [&] { return !home.write(QStringLiteral("f/main.tf"), "").isEmpty(); }, true, 3},
        {"asked again", nullptr, true, 3},
        {"main.tf exchanged with a note", [&] { return renamedAt(path, "main.tf", "notes-3.txt", RENAME_EXCHANGE); },
         true, 4},
        {"main.tf removed",
         [&] { return ::unlink(PathCodec::encode(path + QStringLiteral("/main.tf")).constData()) == 0; }, false, 5},
        {"a note renamed to an .xcodeproj", [&] { return renamedAt(path, "notes-4.txt", "Build.xcodeproj"); }, true, 6},
        {"and back", [&] { return renamedAt(path, "Build.xcodeproj", "notes-4.txt"); }, false, 7},
        {"package.json made", [&] { return !home.write(QStringLiteral("f/package.json"), "{}").isEmpty(); }, true, 8},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            ASSERT_TRUE(step.change());
        }
        EXPECT_EQ(markers.isProject(path), step.project);
        EXPECT_EQ(reads.count(), step.reads);
    }

    // Another folder put in its place is asked about as itself.
    ASSERT_TRUE(::rename(PathCodec::encode(path).constData(), PathCodec::encode(home.abs("f-before")).constData())
                == 0);
    home.write(QStringLiteral("f/notes.txt"), "");
    EXPECT_FALSE(markers.isProject(path));
    home.write(QStringLiteral("f/pyproject.toml"), "");
    EXPECT_TRUE(markers.isProject(path));
    EXPECT_TRUE(markers.isProject(home.abs("f-before")));
}

// More changes than the system keeps notices of between two questions: the notices lost, every
// folder is asked about anew, and answers as it stands, then as it changes once watched again.
TEST(FolderMarkers, NoticesLostInTheirThousandsLeaveNoAnswerBehind)
{
    TempHome home;
    const QString path = folderOfNotes(home, 100);
    FolderMarkers markers;
    ASSERT_FALSE(markers.isProject(path));
    ASSERT_FALSE(markers.isProject(path)) << "watched from here";
    int queued = 16384;
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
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
