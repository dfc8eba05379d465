/*
 * Tests DuplicateScanner's scan through DuplicateFixture: which roots it refuses outright, which
 * folders and files its walk passes over, which files become candidates, and how identical ones
 * are grouped and ordered. Each test builds its own fixture home, writes files into it, and may
 * set the scanner's pathLimit, open-file probe or cancellation test before calling scan. A refused
 * scan is compared whole against refused(root). An accepted scan is checked field by field: root,
 * skipped paths, groups and the cancelled flag.
 */
#include "DuplicateFixture.h"
#include "Support/HeldOpen.h"

#include <gtest/gtest.h>

#include "Support/NamesNearMarkers.h"
#include "Support/PathCodec.h"

#include <QDir>
#include <functional>

using namespace plenwick;
using namespace plenwick::testkit;

namespace {

// Shared content for twins, so both files of each pair match in size and bytes and can only group
// with each other.
const QByteArray kSame = "identical export bytes";

// Two identical files in `folder` (relative), so an accepted and walked root yields a group.
void twins(const DuplicateFixture& f, const QString& folder)
{
    f.write(folder + QStringLiteral("/one.bin"), kSame);
    f.write(folder + QStringLiteral("/two.bin"), kSame);
}

// The report expected for a refused root: the root as the report names it, no groups, that root as
// the only skipped path, and not cancelled.
DuplicateReport refused(const QString& root)
{
    return DuplicateReport{root, {}, {root}, false};
}

} // namespace

TEST(DuplicateScan, AcceptsOnlyAPlainFolderInsideHomeOnItsVolume)
{
    DuplicateFixture f;
    const QString h = f.home.path();
    twins(f, QStringLiteral("plain"));
    twins(f, QStringLiteral(".hidden-parent/inner"));
    twins(f, QStringLiteral("proj/sub"));
    f.write(QStringLiteral("proj/package.json"), "{}");
    twins(f, QStringLiteral("vendor/x"));
    twins(f, QStringLiteral(".cache/x"));
    twins(f, QStringLiteral("node_modules/x"));
    twins(f, QStringLiteral("app/inner"));
    f.home.dir(QStringLiteral("app/My.xcodeproj"));
    twins(f, QStringLiteral("Library"));
    twins(f, QStringLiteral(".hidden"));
    twins(f, QStringLiteral("crate"));
    f.write(QStringLiteral("crate/Cargo.toml"), "");
    f.write(QStringLiteral("file.bin"), kSame);
    f.home.symlink(h + QStringLiteral("/plain"), QStringLiteral("link"));
    f.home.dir(QStringLiteral("real/sub"));
    twins(f, QStringLiteral("real/sub"));
    f.home.symlink(h + QStringLiteral("/real"), QStringLiteral("via"));
    const QString outside = QDir::tempPath();

    // expectedRoot is the root as the report names it. "~/plain", a trailing slash and "." or ".."
    // segments all resolve to h/plain, while a relative "plain" is refused and kept as given.
    struct Case {
        QString root;
        QString expectedRoot;
        bool accepted;
        QStringList skipped; // for an accepted root
        int groups;
    };
    // Refused roots include the home itself, a folder outside it, the sibling "h" + "x" that only
    // shares a prefix, a relative path, folders below proj (which holds package.json) or below app
    // (which holds My.xcodeproj), vendor, .cache, node_modules, a file, a link, a path through a
    // link, and a missing folder. Library, .hidden and crate are accepted but list the root itself
    // as skipped and give no group. A hidden parent above the root does not refuse it.
    const QList<Case> cases{
        {h, h, false, {}, 0},
        {h + u'/', h, false, {}, 0},
        {outside, outside, false, {}, 0},
        {h + QStringLiteral("x"), h + QStringLiteral("x"), false, {}, 0},
        {QStringLiteral("plain"), QStringLiteral("plain"), false, {}, 0},
        {QStringLiteral("~/plain"), h + QStringLiteral("/plain"), true, {}, 1},
        {h + QStringLiteral("/plain/"), h + QStringLiteral("/plain"), true, {}, 1},
        {h + QStringLiteral("/./plain/../plain"), h + QStringLiteral("/plain"), true, {}, 1},
        {h + QStringLiteral("/proj/sub"), h + QStringLiteral("/proj/sub"), false, {}, 0},
        {h + QStringLiteral("/vendor/x"), h + QStringLiteral("/vendor/x"), false, {}, 0},
        {h + QStringLiteral("/.cache/x"), h + QStringLiteral("/.cache/x"), false, {}, 0},
        {h + QStringLiteral("/node_modules/x"), h + QStringLiteral("/node_modules/x"), false, {}, 0},
        {h + QStringLiteral("/app/inner"), h + QStringLiteral("/app/inner"), false, {}, 0},
        {h + QStringLiteral("/file.bin"), h + QStringLiteral("/file.bin"), false, {}, 0},
        {h + QStringLiteral("/link"), h + QStringLiteral("/link"), false, {}, 0},
        {h + QStringLiteral("/via/sub"), h + QStringLiteral("/via/sub"), false, {}, 0},
        {h + QStringLiteral("/missing"), h + QStringLiteral("/missing"), false, {}, 0},
        {h + QStringLiteral("/Library"), h + QStringLiteral("/Library"), true, {h + QStringLiteral("/Library")}, 0},
        {h + QStringLiteral("/.hidden"), h + QStringLiteral("/.hidden"), true, {h + QStringLiteral("/.hidden")}, 0},
        {h + QStringLiteral("/crate"), h + QStringLiteral("/crate"), true, {h + QStringLiteral("/crate")}, 0},
        {h + QStringLiteral("/.hidden-parent/inner"), h + QStringLiteral("/.hidden-parent/inner"), true, {}, 1},
    };
    // Each case gets a fresh scan of the same fixture; SCOPED_TRACE names the root on any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        const DuplicateReport report = f.scan(c.root);
        if (!c.accepted) {
            EXPECT_EQ(report, refused(c.expectedRoot));
            continue;
        }
        EXPECT_EQ(report.root, c.expectedRoot);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.groups.size(), c.groups);
        EXPECT_FALSE(report.cancelled);
    }
}

// Home rules are checked with a plain folder that would otherwise be accepted.
TEST(DuplicateScan, HomeRulesRefuseEveryRootOfAProjectHomeOrAHomeWithATrailingSlash)
{
    DuplicateFixture f;
    twins(f, QStringLiteral("plain"));
    const QString root = f.abs(QStringLiteral("plain"));
    // Passing the home with a trailing slash as scan's second argument refuses the plain folder.
    EXPECT_EQ(f.scanner.scan(root, f.home.path() + u'/', neverCancelled()), refused(root));
    // A .git folder directly in the home makes the home a project, so every root below it is
    // refused.
    f.home.dir(QStringLiteral(".git"));
    EXPECT_EQ(f.scan(root), refused(root));
}

// A folder holding one name near the marker rules is passed over by the walk, and refuses every
// root inside it, exactly when the rule makes it a project; so does a home folder holding it (a
// bare clone "~/dotfiles.git" refuses nothing).
TEST(DuplicateScan, NamesNearTheMarkerRulesMakeAProjectOnlyAsTheRuleSays)
{
    // Each named case puts one name near the marker rules in r/p, and the expectations depend only
    // on its project and folder flags.
    for (const NameNearMarkers& near : namesNearMarkers()) {
        SCOPED_TRACE(describe(near));
        DuplicateFixture f;
        twins(f, QStringLiteral("r/p/sub"));
        // makeNear returns the path of the entry it made, which is the path expected in skipped
        // for a hidden folder.
        const QString entry = makeNear(f.home, QStringLiteral("r/p"), near);
        const QString project = f.abs(QStringLiteral("r/p"));
        EXPECT_EQ(DuplicateScanner::isProject(project), near.project);

        const DuplicateReport walked = f.scan(f.abs(QStringLiteral("r")));
        QStringList skipped;
        // A project folder is listed as skipped itself. A hidden folder that is no project is
        // listed under its own path. Any other name leaves skipped empty.
        if (near.project)
            skipped = {project};
        else if (near.folder && near.name[0] == '.')
            skipped = {entry}; // a hidden folder
        EXPECT_EQ(walked.skipped, skipped);
        // The twins lie in r/p/sub, below r/p, so a skipped project hides them and no group forms.
        EXPECT_EQ(walked.groups.size(), near.project ? 0 : 1);

        // A root below a project is refused; any other is compared.
        const auto expectRefusedBelowAProject = [&near](const DuplicateFixture& fixture, const QString& root) {
            const DuplicateReport report = fixture.scan(root);
            if (near.project) {
                EXPECT_EQ(report, refused(root));
            } else {
                EXPECT_EQ(report.groups.size(), 1);
            }
        };
        expectRefusedBelowAProject(f, f.abs(QStringLiteral("r/p/sub")));
        DuplicateFixture inHome;
        twins(inHome, QStringLiteral("r"));
        // An empty relative folder makes the name directly in the home, so the home itself becomes
        // the possible project.
        makeNear(inHome.home, QString(), near);
        expectRefusedBelowAProject(inHome, inHome.abs(QStringLiteral("r")));
    }
}

// A home reached through a link is the user's home all the same; a link below it still refuses.
TEST(DuplicateScan, AHomeReachedThroughALinkIsCompared)
{
    DuplicateFixture f;
    twins(f, QStringLiteral("var/home/al/plain"));
    // "home" links to var/home, so home/al reaches al through a link on its parent. al-link points
    // at al directly, and shortcut is a link inside al to plain.
    f.home.symlink(f.abs(QStringLiteral("var/home")), QStringLiteral("home"));
    f.home.symlink(f.abs(QStringLiteral("var/home/al")), QStringLiteral("al-link"));
    f.home.symlink(f.abs(QStringLiteral("var/home/al/plain")), QStringLiteral("var/home/al/shortcut"));
    for (const QString& home : {f.abs(QStringLiteral("home/al")), f.abs(QStringLiteral("al-link"))}) {
        SCOPED_TRACE(home.toStdString());
        // The home is passed in as reached through its link. The report keeps the linked spelling
        // in root and in each file path rather than resolving it.
        const DuplicateReport report = f.scanner.scan(home + QStringLiteral("/plain"), home, neverCancelled());
        EXPECT_EQ(report.root, home + QStringLiteral("/plain"));
        EXPECT_TRUE(report.skipped.isEmpty());
        ASSERT_EQ(report.groups.size(), 1);
        EXPECT_EQ(pathsOf(report.groups.first()),
                  (QStringList{home + QStringLiteral("/plain/one.bin"), home + QStringLiteral("/plain/two.bin")}));
        const QString viaLink = home + QStringLiteral("/shortcut");
        // The link lies below the home, so it is refused even though the home itself was reached
        // through a link.
        EXPECT_EQ(f.scanner.scan(viaLink, home, neverCancelled()), refused(viaLink));
    }
}

TEST(DuplicateScan, ARootOnAnotherVolumeIsRefusedAndAMountBelowTheRootIsSkipped)
{
    DuplicateFixture f;
    twins(f, QStringLiteral("plain"));
    // The mount gives plain/mnt a separate filesystem. The test is skipped when the mount cannot
    // be made, with the reason it reports.
    TmpfsMount mount(f.abs(QStringLiteral("plain/mnt")));
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    f.write(QStringLiteral("plain/mnt/inner/a.bin"), kSame);
    // A root on the mounted filesystem is refused like one outside the home's volume.
    EXPECT_EQ(f.scan(f.abs(QStringLiteral("plain/mnt/inner"))), refused(f.abs(QStringLiteral("plain/mnt/inner"))));
    const DuplicateReport report = f.scan(f.abs(QStringLiteral("plain")));
    // The mount point is listed as skipped and nothing below it is walked. a.bin under it would
    // otherwise match the pair in plain and make a group of 3 instead of 2.
    EXPECT_EQ(report.skipped, QStringList{f.abs(QStringLiteral("plain/mnt"))});
    ASSERT_EQ(report.groups.size(), 1);
    EXPECT_EQ(report.groups.first().files.size(), 2);
}

TEST(DuplicateScan, WalkPassesOverExcludedHiddenAndProjectFoldersAndStopsAtThePathLimit)
{
    DuplicateFixture f;
    twins(f, QStringLiteral("root"));
    // build is excluded by name, .secret is hidden, and tool becomes a project through go.mod. All
    // three are skipped even though each holds its own pair.
    twins(f, QStringLiteral("root/build"));
    twins(f, QStringLiteral("root/.secret"));
    twins(f, QStringLiteral("root/tool"));
    f.write(QStringLiteral("root/tool/go.mod"), "module x");
    // A hidden file is neither listed as skipped nor grouped, even with matching content.
    f.write(QStringLiteral("root/.dotfile"), kSame);
    const DuplicateReport report = f.scan(f.abs(QStringLiteral("root")));
    QStringList skipped = report.skipped;
    // Sorted because the walk order of skipped folders is not part of what is checked.
    skipped.sort();
    EXPECT_EQ(skipped,
              (QStringList{f.abs(QStringLiteral("root/.secret")), f.abs(QStringLiteral("root/build")),
                           f.abs(QStringLiteral("root/tool"))}));
    ASSERT_EQ(report.groups.size(), 1);
    EXPECT_EQ(pathsOf(report.groups.first()),
              (QStringList{f.abs(QStringLiteral("root/one.bin")), f.abs(QStringLiteral("root/two.bin"))}));

    DuplicateFixture flat;
    for (int i = 0; i < 5; ++i)
        flat.write(QStringLiteral("root/f%1.bin").arg(i), kSame);
    // With 5 files and a limit of 3, the root and two files are counted. The walk stops without
    // cancelling and lists the other three files as skipped.
    flat.scanner.pathLimit = 3; // the root and two files
    const DuplicateReport limited = flat.scan(flat.abs(QStringLiteral("root")));
    EXPECT_FALSE(limited.cancelled);
    ASSERT_EQ(limited.skipped.size(), 3);
    ASSERT_EQ(limited.groups.size(), 1);
    // The skipped files and the grouped files together must be all five: each file is either
    // compared or reported, never both and never lost.
    QStringList seen = limited.skipped + pathsOf(limited.groups.first());
    seen.sort();
    QStringList all;
    for (int i = 0; i < 5; ++i)
        all.append(flat.abs(QStringLiteral("root/f%1.bin").arg(i)));
    EXPECT_EQ(seen, all);
}

// A file becomes a candidate only when its modification time is more than 600 seconds before the
// fixture clock.
TEST(DuplicateScan, OnlySettledFilesAreCandidates)
{
    DuplicateFixture f;
    const qint64 now = f.clock.toSecsSinceEpoch();
    struct Case {
        const char* name;
        qint64 age;
        bool compared;
    };
    // exactly600 sits on the boundary and is left out. future (10 seconds ahead) is also left out.
    // Only after601 qualifies.
    const QList<Case> cases{{"exactly600", 600, false}, {"after601", 601, true}, {"future", -10, false}};
    for (const Case& c : cases) {
        for (const char* copy : {"a", "b"}) {
            const QString relative = QStringLiteral("root/%1-%2.bin").arg(QLatin1String(c.name), QLatin1String(copy));
            // Each case's pair holds its own name as content, so pairs can only group within a
            // case.
            f.write(relative, QByteArray(c.name));
            f.home.touch(relative, QDateTime::fromSecsSinceEpoch(now - c.age, Qt::UTC));
        }
    }
    const DuplicateReport report = f.scan(f.abs(QStringLiteral("root")));
    ASSERT_EQ(report.groups.size(), 1);
    // Only the after601 pair forms a group, and its first file is the -a copy.
    EXPECT_EQ(report.groups.first().files.first().path, f.abs(QStringLiteral("root/after601-a.bin")));
    EXPECT_EQ(report.groups.first().files.first().modified, QDateTime::fromSecsSinceEpoch(now - 601, Qt::UTC));
    // Files that are not yet settled are passed over silently, not listed as skipped.
    EXPECT_TRUE(report.skipped.isEmpty());
}

TEST(DuplicateScan, CandidatesAndGroupsFollowTheFileRules)
{
    DuplicateFixture f;
    struct Case {
        const char* what;
        std::function<void(const DuplicateFixture&)> make;
        QStringList group; // relative to root; empty: no group
    };
    // Case outcomes: 1-byte files group; empty files never group; .json files are left out in
    // either case; names without an extension, with a leading dash, a newline or raw undecodable
    // bytes still group.
    const QList<Case> cases{
        {"1-byte twins",
         [](const DuplicateFixture& x) {
             x.write("r/a", "x");
             x.write("r/b", "x");
         },
         {"a", "b"}},
        {"empty twins",
         [](const DuplicateFixture& x) {
             x.write("r/a", "");
             x.write("r/b", "");
         },
         {}},
        {"json in both cases",
         [](const DuplicateFixture& x) {
             x.write("r/a.json", kSame);
             x.write("r/b.JSON", kSame);
         },
         {}},
        {"no extension and odd names",
         [](const DuplicateFixture& x) {
             x.write("r/-leading", kSame);
             x.write("r/new\nline", kSame);
             // The name is built with PathCodec::decode from raw bytes and written through the
             // home directly, bypassing the fixture's write.
             x.home.write(QStringLiteral("r/") + PathCodec::decode(QByteArray("bad\xff\xfe")), kSame);
         },
         {"-leading", PathCodec::decode(QByteArray("bad\xff\xfe")), "new\nline"}},
        {"hard link and its copy",
         [](const DuplicateFixture& x) {
             x.write("r/a", kSame);
             // The hard-linked copies a and a2 share one file, and neither appears in a group. In
             // this case only b is left, so no group forms. In the next case b and c group alone.
             x.home.hardlink("r/a", "r/a2");
             x.write("r/b", kSame);
         },
         {}},
        {"hard link and two copies",
         [](const DuplicateFixture& x) {
             x.write("r/a", kSame);
             x.home.hardlink("r/a", "r/a2");
             x.write("r/b", kSame);
             x.write("r/c", kSame);
         },
         {"b", "c"}},
        {"symbolic link",
         [](const DuplicateFixture& x) {
             x.write("r/a", kSame);
             // A symbolic link is not followed, so a alone is left and no group forms.
             x.home.symlink(x.abs("r/a"), "r/b");
         },
         {}},
        {"same size, other content",
         [](const DuplicateFixture& x) {
             x.write("r/a", "aaaa");
             x.write("r/b", "bbbb");
         },
         {}},
        {"case order",
         [](const DuplicateFixture& x) {
             x.write("r/b.bin", kSame);
             // Expected order is by raw code unit, so "B.bin" comes before "a.bin" and "b.bin".
             x.write("r/B.bin", kSame);
             x.write("r/a.bin", kSame);
         },
         {"B.bin", "a.bin", "b.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DuplicateFixture x;
        c.make(x);
        const DuplicateReport report = x.scan(x.abs(QStringLiteral("r")));
        EXPECT_TRUE(report.skipped.isEmpty());
        if (c.group.isEmpty()) {
            EXPECT_TRUE(report.groups.isEmpty());
            continue;
        }
        ASSERT_EQ(report.groups.size(), 1);
        QStringList expected;
        for (const QString& name : c.group)
            expected.append(x.abs(QStringLiteral("r/") + name));
        EXPECT_EQ(pathsOf(report.groups.first()), expected);
        const DuplicateFile& first = report.groups.first().files.first();
        // The first file's recorded size, times and identity must match a fresh read of that path
        // by DuplicateFixture::record.
        EXPECT_EQ(first, DuplicateFixture::record(first.path));
    }
}

TEST(DuplicateScan, GroupsComeLargestFirstThenByDigest)
{
    DuplicateFixture f;
    const QByteArray small(10, 's');
    const QByteArray big1(500, '1');
    const QByteArray big2(500, '2');
    // Two large copies form a group. largeOther shares their ends but differs at offset 10000, so
    // only the whole-file hash separates it.
    const QByteArray large(20000, 'L'); // hashed whole after its ends were compared
    QByteArray largeOther = large;
    largeOther[10000] = 'M'; // same ends, other middle: read whole, no group
    for (const char* copy : {"x", "y"}) {
        f.write(QStringLiteral("r/small-%1").arg(QLatin1String(copy)), small);
        f.write(QStringLiteral("r/big1-%1").arg(QLatin1String(copy)), big1);
        f.write(QStringLiteral("r/big2-%1").arg(QLatin1String(copy)), big2);
        f.write(QStringLiteral("r/large-%1").arg(QLatin1String(copy)), large);
    }
    f.write(QStringLiteral("r/large-z"), largeOther);
    const DuplicateReport report = f.scan(f.abs(QStringLiteral("r")));
    // Expected order: 20000 bytes, then the two 500-byte groups in ascending hash, then 10 bytes.
    ASSERT_EQ(report.groups.size(), 4);
    EXPECT_EQ(report.groups[0].files.first().logicalBytes, 20000u);
    // large-z matched the others by size and by its ends but not by its whole hash, so group 0
    // holds only x and y.
    EXPECT_EQ(report.groups[0].files.size(), 2);
    EXPECT_EQ(report.groups[1].files.first().logicalBytes, 500u);
    EXPECT_EQ(report.groups[2].files.first().logicalBytes, 500u);
    EXPECT_LT(report.groups[1].hash, report.groups[2].hash);
    EXPECT_EQ(report.groups[3].files.first().logicalBytes, 10u);
    // A group's hash equals DuplicateScanner::hash computed over any one of its records.
    EXPECT_EQ(report.groups[0].hash,
              DuplicateScanner::hash(DuplicateFixture::record(f.abs("r/large-x")), neverCancelled()));
    EXPECT_TRUE(report.skipped.isEmpty());
}

TEST(DuplicateScan, AFileAnotherProcessHoldsOpenIsSkipped)
{
    DuplicateFixture f;
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        f.write(QStringLiteral("r/") + QLatin1String(name), kSame);
    // Another process holds b.bin open through a descriptor, so b.bin is skipped and only a and c
    // group.
    HeldOpen held(f.abs(QStringLiteral("r/b.bin")), HeldOpen::How::descriptor);
    ASSERT_TRUE(held.ok());
    const DuplicateReport report = f.scan(f.abs(QStringLiteral("r")));
    EXPECT_EQ(report.skipped, QStringList{f.abs(QStringLiteral("r/b.bin"))});
    ASSERT_EQ(report.groups.size(), 1);
    EXPECT_EQ(pathsOf(report.groups.first()), (QStringList{f.abs("r/a.bin"), f.abs("r/c.bin")}));

    // Where there is no process table, lsof answers (here a stand-in that sees "b.bin" open).
    FakeTools tools;
    // This lsof script prints a process id and exits 0 when any argument ends in /b.bin, and exits
    // 1 otherwise.
    tools.add(QStringLiteral("lsof"),
              QStringLiteral("for a; do case \"$a\" in */b.bin) echo 4242; exit 0;; esac; done\nexit 1"));
    f.scanner.openFiles = OpenFileProbe::lsof(ProcessRunner(tools.searchPath()));
    // Answers from lsof must give exactly the same report as the process table did.
    EXPECT_EQ(f.scan(f.abs(QStringLiteral("r"))), report);
}

TEST(DuplicateScan, CancellationStopsTheWalkAndMarksThePartialReport)
{
    DuplicateFixture f;
    twins(f, QStringLiteral("r/deep"));
    // A test that answers cancelled at once ends the walk before anything is found: no groups, no
    // skipped paths, and cancelled is true.
    const DuplicateReport stopped = f.scan(f.abs(QStringLiteral("r")), [] { return true; });
    EXPECT_EQ(stopped, (DuplicateReport{f.abs(QStringLiteral("r")), {}, {}, true}));

    // Cancelled while the open-file test looks, once the walk is over: its answers count for
    // nothing, the buckets stay untested and nothing is skipped.
    struct CancellingProbe final : OpenFileProbe {
        // The probe cancels its own flag when first asked and answers every path as closed, so
        // cancellation arrives only after the walk has finished.
        std::shared_ptr<CancellationFlag> flag = CancellationFlag::make();
        QList<bool> closed(const QStringList& paths, const CancellationTest&) const override
        {
            flag->cancel();
            return QList<bool>(paths.size(), true);
        }
    };
    const auto probe = std::make_shared<CancellingProbe>();
    f.scanner.openFiles = probe;
    // checker ties the scan's cancellation test to the probe's flag. The probe's closed answers
    // are discarded, so late.skipped stays empty.
    const DuplicateReport late = f.scan(f.abs(QStringLiteral("r")), probe->flag->checker());
    EXPECT_TRUE(late.cancelled);
    EXPECT_TRUE(late.groups.isEmpty());
    EXPECT_TRUE(late.skipped.isEmpty());
}
