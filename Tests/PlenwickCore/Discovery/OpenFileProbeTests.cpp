/*
 * Tests the two ways of asking whether any process holds a file: an lsof probe run through a
 * ProcessRunner, and a process-table probe. Scripts added to a FakeTools folder run as lsof on the
 * runner's search path, so a test sets the exit status, output and timing the probe sees and can
 * read back the arguments it got. The tests that need the installed lsof check that both probes
 * give the same answers for real held files. They also check this from another user, through a
 * driver program.
 */
#include "Discovery/OpenFileProbe.h"

#include "Support/HeldOpen.h"
#include "Support/PathCodec.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

using namespace plenwick;
using namespace plenwick::testkit;

// Closed is answered only when lsof exits with status 1 and prints nothing on either stream.
// Output, a warning, a missing tool or a timeout all answer open. For example, "echo 4242; exit 1"
// has the right status but still reads as open because it printed something.
TEST(OpenFileProbe, LsofAnswersClosedOnlyForASilentStatusOne)
{
    struct Case {
        const char* what;
        QString body; // empty: no lsof at all
        bool closed;
    };
    const QList<Case> cases{
        {"silent exit 1", QStringLiteral("exit 1"), true},
        {"process ids", QStringLiteral("echo 4242\nexit 0"), false},
        {"a warning", QStringLiteral("echo 'lsof: WARNING: something' >&2\nexit 1"), false},
        {"missing", QString(), false},
        {"slower than the limit", QStringLiteral("sleep 5\nexit 1"), false},
        {"an output on status 1", QStringLiteral("echo 4242\nexit 1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTools tools;
        if (!c.body.isEmpty())
            tools.add(QStringLiteral("lsof"), c.body);
        // The 0.5 is the limit the "slower than the limit" case overruns with its five-second
        // sleep.
        const auto probe = OpenFileProbe::lsof(ProcessRunner(tools.searchPath()), 0.5);
        EXPECT_EQ(probe->isClosed(QStringLiteral("-leading dash"), neverCancelled()), c.closed);
        if (!c.body.isEmpty()) {
            // The "--" before the path keeps a path that starts with a dash, like the one probed
            // here, from being read as an option.
            EXPECT_EQ(tools.arguments(QStringLiteral("lsof")),
                      (QStringList{QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("--"),
                                   QStringLiteral("-leading dash")}));
        }
    }
}

// lsof's warnings about a mount it cannot examine (a FUSE or container mount) would make every
// file read as open: it is asked not to print them.
TEST(OpenFileProbe, LsofIsAskedToKeepItsWarnings)
{
    FakeTools tools;
    // The script prints the warning only when -w is absent, so a closed answer shows that -w was
    // passed.
    tools.add(QStringLiteral("lsof"),
              QStringLiteral("for a; do [ \"$a\" = -w ] && exit 1; done\n"
                             "echo \"lsof: WARNING: can't stat() fuse.portal file system /run/user/1000/doc\" >&2\n"
                             "exit 1"));
    EXPECT_TRUE(
        OpenFileProbe::lsof(ProcessRunner(tools.searchPath()))->isClosed(QStringLiteral("/x"), neverCancelled()));
}

TEST(OpenFileProbe, LsofAsksABatchInOneRunAndEachPathWhenThatRunSaysAnythingElse)
{
    const QStringList paths{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    FakeTools silent;
    // Each run appends a line to lsof.runs beside the script, so the file counts how many times
    // lsof was started.
    silent.add(QStringLiteral("lsof"), QStringLiteral("echo run >> \"$0.runs\"\nexit 1"));
    EXPECT_EQ(OpenFileProbe::lsof(ProcessRunner(silent.searchPath()))->closed(paths, neverCancelled()),
              (QList<bool>{true, true, true}));
    // One line: all three paths were settled by a single silent batch run.
    EXPECT_EQ(readBytes(silent.path() + QStringLiteral("/lsof.runs")), QByteArray("run\n"));

    FakeTools oneOpen; // "/b" is open
    oneOpen.add(QStringLiteral("lsof"),
                QStringLiteral("echo run >> \"$0.runs\"\n"
                               "for a; do [ \"$a\" = /b ] && { echo 77; exit 0; }; done\nexit 1"));
    EXPECT_EQ(OpenFileProbe::lsof(ProcessRunner(oneOpen.searchPath()))->closed(paths, neverCancelled()),
              (QList<bool>{true, false, true}));
    // Four runs: the batch run plus one for each of the three paths.
    EXPECT_EQ(readBytes(oneOpen.path() + QStringLiteral("/lsof.runs")), QByteArray("run\nrun\nrun\nrun\n"));
}

// Both ways of asking give the same answer for a file held by a descriptor, a memory map, as the
// running program, and for a file nobody holds.
TEST(OpenFileProbe, TheProcessTableAndLsofAgree)
{
    if (!ProcessRunner::locate(QStringLiteral("lsof")))
        GTEST_SKIP() << "lsof is not installed";
    TempHome home;
    const QString data = home.write(QStringLiteral("data.bin"), QByteArray(8192, 'd'));
    const QString program = home.path() + QStringLiteral("/sleeper");
    // A private copy in the temporary home gives the executable case a file that no other process
    // runs.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    ::chmod(PathCodec::encode(program).constData(), 0755);
    const auto table = OpenFileProbe::processTable();
    const auto lsof = OpenFileProbe::lsof();

    EXPECT_TRUE(table->isClosed(data, neverCancelled()));
    EXPECT_TRUE(lsof->isClosed(data, neverCancelled()));
    // A path that does not exist reads as open with both probes.
    EXPECT_FALSE(table->isClosed(home.abs(QStringLiteral("missing")), neverCancelled()));
    EXPECT_FALSE(lsof->isClosed(home.abs(QStringLiteral("missing")), neverCancelled()));
    for (const auto& [how, path] :
         {std::pair{HeldOpen::How::descriptor, data}, std::pair{HeldOpen::How::memoryMap, data},
          std::pair{HeldOpen::How::executable, program}}) {
        SCOPED_TRACE(int(how));
        HeldOpen held(path, how);
        ASSERT_TRUE(held.ok());
        EXPECT_FALSE(table->isClosed(path, neverCancelled()));
        EXPECT_FALSE(lsof->isClosed(path, neverCancelled()));
    }
    // Once the held object is gone at the end of each loop pass, the data file reads as closed
    // again.
    EXPECT_TRUE(table->isClosed(data, neverCancelled()));
    // A cancelled look answers nothing.
    EXPECT_FALSE(table->isClosed(data, [] { return true; }));
}

// As another user: a file whose folder may not be searched cannot be examined (open), a file
// that may not be read is still examined, and a process of another user is passed over.
TEST(OpenFileProbe, AsAnUnprivilegedUserBothAgree)
{
    if (!ProcessRunner::locate(QStringLiteral("lsof")))
        GTEST_SKIP() << "lsof is not installed";
    TempHome home;
    // The file needs no read permission, because only its folder's search permission decides
    // whether it can be examined.
    openUpFolders(home.path());
    const QString unreadable = home.write(QStringLiteral("open/unreadable.bin"), "x");
    home.chmod(QStringLiteral("open/unreadable.bin"), 0);
    const QString hidden = home.write(QStringLiteral("closed/inside.bin"), "x");
    home.chmod(QStringLiteral("open"), 0755);
    // Mode 0700 keeps the other user from searching this folder, so inside.bin is expected as
    // open.
    home.chmod(QStringLiteral("closed"), 0700);
    const QString heldByRoot = home.write(QStringLiteral("open/held.bin"), "x");
    // This file is held by the test's own process, which the unprivileged driver passes over, so
    // the file is expected as closed.
    HeldOpen held(heldByRoot, HeldOpen::How::descriptor);
    ASSERT_TRUE(held.ok());
    for (const char* probe : {"proc", "lsof"}) {
        SCOPED_TRACE(probe);
        const ProgramOutput output =
            runDriverUnprivileged({QStringLiteral("is-closed"), QLatin1String(probe), unreadable, hidden, heldByRoot});
        // The answers come in argument order: unreadable, hidden, heldByRoot.
        EXPECT_EQ(output.out, QByteArray("closed\nopen\nclosed\n")) << output.err.toStdString();
    }
}
