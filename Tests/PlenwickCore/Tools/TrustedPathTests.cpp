/*
 * Tests TrustedPath's verdicts on programs, folders and entries reached along a path, building
 * each scene inside a fresh temporary folder under the test kit's trusted scratch folder. The
 * fixture's helpers make folders, small shell scripts and symbolic links with a chosen mode and
 * owner, so each case sets exactly the permissions it judges. The table-driven tests run one
 * factory per case, then compare the verdict's standing and the path it blames against values
 * written relative to that root. The chmod and chown calls need the tests to run as root.
 */
#include "Tools/TrustedPath.h"

#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

using testkit::kNobody;

namespace {

// Turns a UTF-8 literal into a QString; every name and path in these tests goes through it.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// A folder in the trusted scratch folder, with programs and folders made to order inside it.
class TrustedPathTest : public ::testing::Test {
protected:
    // Makes a folder below the root and gives the last component the mode and owner asked for;
    // chown sets group and user to the same number.
    QString folder(const QString& relative, mode_t mode = 0755, uid_t owner = 0)
    {
        const QString path = root.path() + u'/' + relative;
        // mkpath makes every missing parent too, but only the last folder gets the mode and owner
        // below. Parents keep the process's default mode; an existing parent, such as a sticky "s"
        // before "s/bin", is left as it was.
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        ::chown(QFile::encodeName(path).constData(), owner, owner);
        return path;
    }
    // Writes a shell script header and then sets its mode and owner, so 0644 yields a file that is
    // there but not executable.
    QString program(const QString& relative, mode_t mode = 0755, uid_t owner = 0)
    {
        const QString path = root.path() + u'/' + relative;
        QFile file(path);
        // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        ::chown(QFile::encodeName(path).constData(), owner, owner);
        return path;
    }
    // The target is stored exactly as given, so a relative target resolves against the link's own
    // folder. For example, "../real/tool" placed at "k/bin/tool" leads to "k/real/tool". The link
    // belongs to the running account unless a case changes it with lchown.
    QString link(const QString& target, const QString& relative)
    {
        const QString path = root.path() + u'/' + relative;
        EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
        return path;
    }

    // The XXXXXX is replaced with a unique name, and the folder goes away with the fixture, so
    // each test starts empty.
    QTemporaryDir root{testkit::trustedScratchFolder() + s("/trust-XXXXXX")};
};

} // namespace

TEST_F(TrustedPathTest, ScratchFolderAndSystemProgramsPass)
{
    // Every later verdict depends on the scratch folder being trusted, so the test stops here if
    // there is none.
    ASSERT_FALSE(testkit::trustedScratchFolder().isEmpty()) << "no trusted folder for the tests' stand-in tools";
    EXPECT_TRUE(TrustedPath::folder(root.path()).isTrusted());
    EXPECT_TRUE(TrustedPath::program(s("/bin/sh")).isTrusted());
    EXPECT_TRUE(TrustedPath::folder(s("/usr/bin")).isTrusted());
}

// Root runs the tests: root's own files, and those of the account asked about, pass; anything
// another account owns, or a group or anyone else may write to, does not, wherever on the way
// it is. A program behind a link is judged where the link leads, and the folders on the way
// there as well.
TEST_F(TrustedPathTest, OwnersAndWritersAlongTheWayDecide)
{
    // make builds a case's scene and returns the path to judge; user is the account
    // TrustedPath::program is asked about.
    const struct Case {
        const char* what;
        std::function<QString()> make;
        uid_t user;
        TrustedPath::Standing expected;
        const char* offender; // relative to the root; empty when none
    } cases[] = {
        {"a root-owned program in a closed folder",
         [&] {
             folder(s("a"));
             return program(s("a/tool"));
         },
         0, TrustedPath::Standing::trusted, ""},
        {"a folder of another account",
         [&] {
             // Only the folder belongs to nobody, while the tool stays root's, so the folder is
             // the one blamed.
             folder(s("b"), 0755, kNobody);
             return program(s("b/tool"));
         },
         0, TrustedPath::Standing::untrusted, "b"},
        {"the same folder, asked for that account",
         [&] {
             // Asked for nobody, that account's own folder and program pass, as root's do.
             folder(s("c"), 0755, kNobody);
             return program(s("c/tool"), 0755, kNobody);
         },
         kNobody, TrustedPath::Standing::trusted, ""},
        {"a group-writable folder",
         [&] {
             folder(s("d"), 0775);
             return program(s("d/tool"));
         },
         0, TrustedPath::Standing::untrusted, "d"},
        {"a sticky folder everyone may write to",
         [&] {
             folder(s("e"), 01777);
             return program(s("e/tool"));
         },
         0, TrustedPath::Standing::untrusted, "e"},
        {"a closed folder of root's inside a sticky one",
         [&] {
             // A sticky folder open to all may be passed through: the closed, root-owned bin below
             // it is what holds the tool.
             folder(s("s"), 01777);
             folder(s("s/bin"));
             return program(s("s/bin/tool"));
         },
         0, TrustedPath::Standing::trusted, ""},
        {"a folder of another account inside a sticky one",
         [&] {
             folder(s("t"), 01777);
             folder(s("t/bin"), 0755, kNobody);
             return program(s("t/bin/tool"));
         },
         0, TrustedPath::Standing::untrusted, "t/bin"},
        {"a link of another account inside a sticky one",
         [&] {
             folder(s("u/real"));
             program(s("u/real/tool"));
             folder(s("v"), 01777);
             // lchown changes the owner of the link itself, not of what it points to. The link
             // inside the sticky folder is therefore blamed by its own path, not by its target's.
             const QString to = link(root.path() + s("/u/real"), s("v/bin"));
             ::lchown(QFile::encodeName(to).constData(), kNobody, kNobody);
             return to + s("/tool");
         },
         0, TrustedPath::Standing::untrusted, "v/bin"},
        {"a sticky folder of another account",
         [&] {
             // Sticky or not, a folder another account owns fails, even though everything below it
             // is root's.
             folder(s("w"), 01777, kNobody);
             folder(s("w/bin"));
             return program(s("w/bin/tool"));
         },
         0, TrustedPath::Standing::untrusted, "w"},
        {"a sticky folder reached again through ..",
         [&] {
             folder(s("x"), 01777);
             folder(s("x/bin"));
             program(s("x/tool"));
             // The path climbs back out of bin through "..", so the tool sits directly in the
             // sticky x. This matches case "e", and x is blamed.
             return root.path() + s("/x/bin/../tool");
         },
         0, TrustedPath::Standing::untrusted, "x"},
        {"a group-writable folder further up",
         [&] {
             folder(s("f"), 0775);
             folder(s("f/bin"));
             return program(s("f/bin/tool"));
         },
         0, TrustedPath::Standing::untrusted, "f"},
        {"a program others may write to",
         [&] {
             folder(s("g"));
             // 0757 leaves the folder closed but lets others write the program, so the program
             // itself is blamed.
             return program(s("g/tool"), 0757);
         },
         0, TrustedPath::Standing::untrusted, "g/tool"},
        {"a program of another account",
         [&] {
             folder(s("h"));
             return program(s("h/tool"), 0755, kNobody);
         },
         0, TrustedPath::Standing::untrusted, "h/tool"},
        {"a link into a folder of another account",
         [&] {
             folder(s("i"), 0755, kNobody);
             program(s("i/tool"));
             folder(s("j"));
             // The link lies in a closed folder, but its target is in nobody's folder "i", and "i"
             // is what is blamed.
             return link(root.path() + s("/i/tool"), s("j/tool"));
         },
         0, TrustedPath::Standing::untrusted, "i"},
        {"a relative link into a closed folder",
         [&] {
             folder(s("k/real"));
             program(s("k/real/tool"));
             folder(s("k/bin"));
             return link(s("../real/tool"), s("k/bin/tool"));
         },
         0, TrustedPath::Standing::trusted, ""},
        {"a trusted folder reached through a linked folder",
         [&] {
             folder(s("l"));
             program(s("l/tool"));
             // The relative target "l" resolves next to the link, giving root/l/tool.
             return link(s("l"), s("m")) + s("/tool");
         },
         0, TrustedPath::Standing::trusted, ""},
        {"a file that is not executable",
         [&] {
             folder(s("n"));
             // A file that cannot run counts as missing, with nothing blamed, rather than as
             // untrusted.
             return program(s("n/tool"), 0644);
         },
         0, TrustedPath::Standing::missing, ""},
        {"nothing there", [&] { return root.path() + s("/none/tool"); }, 0, TrustedPath::Standing::missing, ""},
        {"a folder in place of the program", [&] { return folder(s("o/tool")); }, 0, TrustedPath::Standing::missing,
         ""},
        {"a link that loops",
         [&] {
             // A link to itself can never be resolved, and it is judged untrusted with the link
             // blamed, not missing.
             link(s("p"), s("p"));
             return root.path() + s("/p");
         },
         0, TrustedPath::Standing::untrusted, "p"},
    };
    for (const Case& c : cases) {
        const QString path = c.make();
        const TrustedPath::Verdict verdict = TrustedPath::program(path, c.user);
        EXPECT_EQ(verdict.standing, c.expected) << c.what;
        // An empty offender in the table means the verdict must carry a null QString.
        const QString offender = *c.offender ? root.path() + u'/' + s(c.offender) : QString();
        EXPECT_EQ(verdict.offender, offender) << c.what;
    }
}

TEST_F(TrustedPathTest, TheSystemTemporaryFolderHoldsNoToolsButMayBePassedThrough)
{
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir::tempPath()).constData(), &st), 0);
    // The test only means something where the temporary folder is root's, sticky and writable by
    // others; elsewhere it is skipped.
    if ((st.st_mode & S_IWOTH) == 0 || (st.st_mode & S_ISVTX) == 0 || st.st_uid != 0)
        GTEST_SKIP() << "this machine's temporary folder is not root's sticky folder open to all";
    // Anyone may add a program of any name to it, or make the folder a search would look in.
    QTemporaryFile loose(QDir::tempPath() + s("/plenwick-tool-XXXXXX"));
    ASSERT_TRUE(loose.open());
    loose.close();
    ::chmod(QFile::encodeName(loose.fileName()).constData(), 0755);
    // A program directly in that folder fails even though the running account owns it, and so does
    // the folder when judged as a folder.
    EXPECT_EQ(TrustedPath::program(loose.fileName()).standing, TrustedPath::Standing::untrusted);
    EXPECT_EQ(TrustedPath::folder(QDir::tempPath()).standing, TrustedPath::Standing::untrusted);
    // A closed folder of the user's in it is theirs alone: nobody else can rename or remove it.
    QTemporaryDir closed(QDir::tempPath() + s("/plenwick-closed-XXXXXX"));
    QFile file(closed.path() + s("/tool"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::chmod(QFile::encodeName(file.fileName()).constData(), 0755);
    // One closed level in between is enough for both the program and its folder to pass.
    EXPECT_TRUE(TrustedPath::program(file.fileName()).isTrusted());
    EXPECT_TRUE(TrustedPath::folder(closed.path()).isTrusted());
    // Unless another account made it.
    ::chown(QFile::encodeName(closed.path()).constData(), kNobody, kNobody);
    // The same file fails once the folder it sits in belongs to nobody.
    EXPECT_EQ(TrustedPath::program(file.fileName()).standing, TrustedPath::Standing::untrusted);
}

TEST_F(TrustedPathTest, FoldersFollowTheSameRule)
{
    EXPECT_TRUE(TrustedPath::folder(folder(s("q/bin"))).isTrusted());
    // 0770 lets the group write, which fails just as for a program's folder.
    EXPECT_EQ(TrustedPath::folder(folder(s("r"), 0770)).standing, TrustedPath::Standing::untrusted);
    EXPECT_EQ(TrustedPath::folder(root.path() + s("/none")).standing, TrustedPath::Standing::missing);
    // TrustedPath::folder treats a relative path as missing, whereas TrustedPath::reach calls one
    // untrusted (see the last case of the next test).
    EXPECT_EQ(TrustedPath::folder(s("relative/bin")).standing, TrustedPath::Standing::missing);
}

// For what a caller judges itself (an engine's socket, a configuration file): the way there is
// held to the same rule, link by link and folder by folder, the end is found wherever the links
// lead, and nothing there counts only where nobody else could put something.
TEST_F(TrustedPathTest, TheWayToAnEntryIsHeldToTheRuleAndItsEndIsTheCallers)
{
    // resolved is where the links finally lead, written relative to the root, and is checked only
    // for trusted cases.
    const struct Case {
        const char* what;
        std::function<QString()> make;
        TrustedPath::Standing expected;
        const char* offender; // relative to the root; empty when none
        const char* resolved; // relative to the root, for what is there
    } cases[] = {
        {"a file of another account in a closed folder",
         [&] {
             folder(s("a"));
             // The way there is closed, so an entry owned by another account still passes; the
             // caller judges the end itself.
             return program(s("a/entry"), 0600, kNobody);
         },
         TrustedPath::Standing::trusted, "", "a/entry"},
        {"a link in a closed folder, to a closed folder",
         [&] {
             folder(s("b/real"));
             program(s("b/real/entry"), 0600);
             folder(s("b/way"));
             return link(root.path() + s("/b/real/entry"), s("b/way/entry"));
         },
         TrustedPath::Standing::trusted, "", "b/real/entry"},
        {"a chain whose middle link lies in a folder of another account",
         [&] {
             folder(s("c/real"));
             program(s("c/real/entry"), 0600);
             folder(s("c/other"), 0755, kNobody);
             // The middle hop lies in nobody's folder, so the chain fails there even though both
             // of its ends are in closed folders.
             link(root.path() + s("/c/real/entry"), s("c/other/hop"));
             folder(s("c/way"));
             return link(root.path() + s("/c/other/hop"), s("c/way/entry"));
         },
         TrustedPath::Standing::untrusted, "c/other", ""},
        {"a folder further up that everyone may write to, without the sticky bit",
         [&] {
             // 0777 without the sticky bit lets anyone rename or replace "home", so "d" is blamed.
             folder(s("d"), 0777);
             folder(s("d/home"));
             return program(s("d/home/entry"), 0600);
         },
         TrustedPath::Standing::untrusted, "d", ""},
        {"nothing there, in a closed folder", [&] { return folder(s("e")) + s("/entry"); },
         TrustedPath::Standing::missing, "", ""},
        {"nothing there, below a folder that is not there either, in a closed one",
         [&] { return folder(s("f")) + s("/none/entry"); }, TrustedPath::Standing::missing, "", ""},
        {"nothing there, in a sticky folder", [&] { return folder(s("g"), 01777) + s("/entry"); },
         TrustedPath::Standing::untrusted, "g", ""},
        {"root's entry in a sticky folder",
         [&] {
             // A sticky folder is allowed to hold an entry when the account asked about owns it.
             folder(s("h"), 01777);
             return program(s("h/entry"), 0600);
         },
         TrustedPath::Standing::trusted, "", "h/entry"},
        {"another account's entry in a sticky folder",
         [&] {
             folder(s("i"), 01777);
             // In a sticky folder, an entry of another account is itself blamed; in a closed
             // folder it would pass.
             return program(s("i/entry"), 0600, kNobody);
         },
         TrustedPath::Standing::untrusted, "i/entry", ""},
        {"a relative path", [&] { return s("relative/entry"); }, TrustedPath::Standing::untrusted, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.make();
        QString resolved;
        struct stat status {};
        // Asked for root, reach also fills in where the path ended up and that end's stat.
        const TrustedPath::Verdict verdict = TrustedPath::reach(path, 0, &resolved, &status);
        EXPECT_EQ(verdict.standing, c.expected);
        // The offender is checked only where the table names one; the relative-path case is
        // untrusted with nothing blamed.
        if (c.expected == TrustedPath::Standing::untrusted && *c.offender)
            EXPECT_EQ(verdict.offender, root.path() + u'/' + s(c.offender));
        if (c.expected == TrustedPath::Standing::trusted) {
            EXPECT_EQ(resolved, root.path() + u'/' + s(c.resolved));
            // S_ISREG shows that the stat describes the file at the end, not a link on the way to
            // it.
            EXPECT_TRUE(S_ISREG(status.st_mode));
        }
    }
}

} // namespace plenwick
