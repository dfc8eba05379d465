/*
 * Tests GitInspector in three ways: on parsed text; through a scripted run function that answers
 * from a table; and against real and fake git programs in temporary home folders. The pure cases
 * feed status, remote, count and worktree listings straight to the static parsers. The worktree
 * cases put a ScriptedRun in place of git, so each reading is a table lookup and every call is
 * logged for later checks. The repository fixtures build real checkouts with GitRepository and
 * compare GitInspector's readings with what git holds. FakeGit replaces git with a shell script
 * that answers from files, stalls on demand and records its arguments, so memory use, time limits
 * and call counts can be measured.
 */
#include "Projects/GitInspector.h"
#include "Projects/ProjectCleanup.h"
#include "Projects/ProjectDetector.h"

#include "Support/GitRepository.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <map>
#include <ostream>

namespace plenwick {

using testkit::GitRepository;
using testkit::TempHome;

namespace {
using testkit::s;

// A run function answering from a table keyed by "directory|arguments"; records every call. An
// answer is handed over line by line (field by field for "-z"), as git's output would be, empty
// lines included; a missing one is a failed reading. The status readings of checkouts without
// submodules answer alike: "noSubmodules" adds the empty submodule listing to a folder.
struct ScriptedRun {
    // Keyed by the folder, a bar, then the arguments joined by single spaces, e.g. "/p/wt|worktree
    // list --porcelain -z". A nullopt value and a missing key both make the run report failure.
    std::map<QString, std::optional<QString>> answers;
    // Held through a shared pointer so the log outlives the copy captured by function(); the test
    // reads the same list after the run has been used.
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();

    // An empty answer succeeds but hands over no lines, since splitting "" yields one empty piece
    // that the trailing-separator rule removes.
    void noSubmodules(const QString& folder) { answers[folder + s("|ls-files --stage -z")] = QString(); }

    // Builds the run that GitInspector is given in place of starting git. It answers only from the
    // table, so nothing on disk is read.
    GitInspector::Run function() const
    {
        // Copies the table when function() is called: answers added after this call do not reach
        // the returned run. The call log is shared, not copied.
        auto table = answers;
        auto log = calls;
        return
            [table, log](const QString& directory, const QStringList& arguments, const GitInspector::LineSink& onLine) {
                // Arguments {"status","-z"} in folder "/p" give the key "/p|status -z", which is
                // also the text appended to the log.
                const QString key = directory + u'|' + arguments.join(u' ');
                log->append(key);
                const auto found = table.find(key);
                // A missing key and a stored nullopt both count as a failed reading, which the
                // worktree tests use for git failing or not being present.
                if (found == table.end() || !found->second)
                    return false;
                // An answer is split on NUL only when "-z" is among the arguments, as that is how
                // git separates fields then; any other answer is split on line feeds.
                const QChar separator = arguments.contains(s("-z")) ? QChar(u'\0') : QChar(u'\n');
                QStringList lines = found->second->split(separator);
                // With "a\0b\0" the split gives "a", "b", "": dropping the final empty piece
                // leaves two fields. Empty pieces in the middle stay, so a blank line between
                // entries still reaches the parser.
                if (lines.last().isEmpty())
                    lines.removeLast(); // what ends in a separator has no line after it
                // Each line goes through PathCodec::encode before reaching the sink, the form the
                // sink receives from a real run.
                for (const QString& line : lines)
                    onLine(PathCodec::encode(line));
                return true;
            };
    }
};
// The worktree listing as "-z" prints it: every field, and so every line of `lines`, ends in a NUL.
QString zListing(QString lines)
{
    // "worktree /p/a\n\nworktree /p/b\n" becomes "worktree /p/a\0\0worktree /p/b\0"; the doubled
    // NUL is the empty field that ends an entry.
    return lines.replace(u'\n', QChar(u'\0'));
}

// Starts with the bar so that appending it to a folder forms the ScriptedRun key for the worktree
// listing.
const QString kWorktreeListing = QStringLiteral("|worktree list --porcelain -z");
} // namespace

// ---- status parsing -------------------------------------------------------------------------

struct StatusCase {
    // Names the case in gtest output through the operator<< below.
    const char* what;
    // Raw `git status --porcelain=v2` text given to GitInspector::parse.
    const char* text;
    // Expected branch; nullopt where no usable head line exists or the head is detached.
    std::optional<const char*> branch;
    std::optional<const char*> upstream;
    // Expected ahead count, taken from the "+" piece of a branch.ab line.
    qint64 unpushed;
    // Expected count of changed tracked entries.
    qint64 modified;
    // Expected count of untracked entries.
    qint64 untracked;
};

// Gives gtest a readable description of each parameter instead of a byte dump of the struct.
std::ostream& operator<<(std::ostream& out, const StatusCase& c)
{
    return out << c.what;
}

class StatusParsing : public ::testing::TestWithParam<StatusCase> {};

// Each case is parsed with one remote and the stash flag set, and both are expected back
// unchanged. The counts come only from the text.
TEST_P(StatusParsing, ReadsBranchFieldsAndCounts)
{
    const StatusCase c = GetParam();
    // The remote list and the stash flag are inputs here, not read from the text, so every case
    // checks that parse passes them through.
    const GitState state = GitInspector::parse(s(c.text), {s("origin")}, true);
    EXPECT_TRUE(state.isRepository);
    EXPECT_EQ(state.remotes, QStringList{s("origin")});
    EXPECT_TRUE(state.hasStashes);
    EXPECT_EQ(state.branch, c.branch ? std::optional<QString>(s(*c.branch)) : std::nullopt);
    EXPECT_EQ(state.upstream, c.upstream ? std::optional<QString>(s(*c.upstream)) : std::nullopt);
    EXPECT_EQ(state.unpushedCommits, c.unpushed);
    EXPECT_EQ(state.modifiedFiles, c.modified);
    EXPECT_EQ(state.untrackedFiles, c.untracked);
    // The fields a status text cannot tell keep their defaults.
    EXPECT_TRUE(state.localBranches.isEmpty());
    EXPECT_EQ(state.localOnlyCommits, 0);
    EXPECT_TRUE(state.inspectionComplete);
    EXPECT_TRUE(state.worktrees.isEmpty());
    EXPECT_EQ(state.mainWorktreePath, std::nullopt);
}

// "first piece without plus" has a second branch.ab line whose first piece is "5" with no "+"; it
// is skipped, so the count stays 2 from the line before. In "entries", the "1", "2" and "u" lines
// give modified = 3, the two "?" lines give untracked = 2, and the "!" line and the stash header
// change neither count. A "+" alone or "+x" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusParsing,
    ::testing::Values(
        StatusCase{"tracking branch ahead and behind",
                   "# branch.oid abc\n# branch.head main\n# branch.upstream origin/main\n# branch.ab +3 -1\n", "main",
                   "origin/main", 3, 0, 0},
        StatusCase{"ahead zero", "# branch.head main\n# branch.upstream origin/main\n# branch.ab +0 -0\n", "main",
                   "origin/main", 0, 0, 0},
        StatusCase{"ahead not a number", "# branch.head main\n# branch.ab +x -0\n", "main", std::nullopt, 0, 0, 0},
        StatusCase{"bare plus sign", "# branch.head main\n# branch.ab + -0\n", "main", std::nullopt, 0, 0, 0},
        StatusCase{"first piece without plus keeps the count", "# branch.ab +2 -0\n# branch.ab 5 -0\n", std::nullopt,
                   std::nullopt, 2, 0, 0},
        StatusCase{"detached", "# branch.oid abc\n# branch.head (detached)\n", std::nullopt, std::nullopt, 0, 0, 0},
        StatusCase{"later head wins", "# branch.head one\n# branch.head two\n", "two", std::nullopt, 0, 0, 0},
        StatusCase{"entries",
                   "1 .M N... 100644 100644 100644 a b f\n2 R. N... 100644 100644 100644 a b R100 n\to\n"
                   "u UU N... 1 2 3 4 a b c f\n? new\n? other\n! ignored\n# stash 2\n",
                   std::nullopt, std::nullopt, 0, 3, 2},
        StatusCase{"windows line ends are not expected but harmless", "1 .M x\r\n", std::nullopt, std::nullopt, 0, 1,
                   0},
        StatusCase{"empty", "", std::nullopt, std::nullopt, 0, 0, 0}));

// Remote lines have the shape "name<whitespace>url (fetch|push)". Names and URLs are each
// deduplicated and keep the order of first appearance.
TEST(GitInspectorParsing, RemoteNamesAndURLsKeepFirstOccurrences)
{
    const QStringList sameURL{s("origin\tgit@host:a.git (fetch)"), s("origin\tgit@host:a.git (push)")};
    EXPECT_EQ(GitInspector::remoteNames(sameURL), QStringList{s("origin")});
    EXPECT_EQ(GitInspector::remoteURLs(sameURL), QStringList{s("git@host:a.git")});

    const QStringList otherPush{s("origin\thttps://host/a (fetch)"), s("origin\tssh://host/a (push)")};
    EXPECT_EQ(GitInspector::remoteURLs(otherPush), (QStringList{s("https://host/a"), s("ssh://host/a")}));

    // Any run of spaces and tabs splits name from URL. The whitespace-only line adds nothing, and
    // the shared URL "/srv/x" is listed once though two remotes use it.
    const QStringList shared{s("a  /srv/x (fetch)"), s("a /srv/x (push)"), s("b\t \t/srv/x (fetch)"),
                             s("b /srv/x (push)"), s("   ")};
    EXPECT_EQ(GitInspector::remoteNames(shared), (QStringList{s("a"), s("b")}));
    EXPECT_EQ(GitInspector::remoteURLs(shared), QStringList{s("/srv/x")});

    // A line with a name but no URL gives a name and no address.
    EXPECT_EQ(GitInspector::remoteURLs({s("lonely")}), QStringList{});
    EXPECT_EQ(GitInspector::remoteNames({s("lonely")}), QStringList{s("lonely")});
}

TEST(GitInspectorParsing, PushAddressesByRemoteName)
{
    const QStringList lines{s("origin\thttps://host/a (fetch)"),
                            s("origin\tssh://host/a (push)"),
                            s("local\t/srv/my repo (fetch)"),
                            s("local\t/srv/my repo (push)"),
                            s("origin\tssh://later (push)"),
                            s("odd\tno-marker"),
                            s("   ")};
    const QHash<QString, QString> expected{{s("origin"), s("ssh://host/a")}, {s("local"), s("/srv/my repo")}};
    EXPECT_EQ(GitInspector::remotePushURLs(lines), expected);
}

// Leading and trailing whitespace is trimmed and a sign is accepted. Anything else gives 0:
// several numbers, a fraction, a sign alone, or a value beyond qint64 (the 23-digit case, larger
// than about 9.2e18).
TEST(GitInspectorParsing, CountsAreWholeNumbersOrZero)
{
    const std::vector<std::pair<const char*, qint64>> cases{{"3\n", 3}, {" 12 \n", 12},
                                                            {"+4", 4},  {"-2", -2},
                                                            {"", 0},    {"x", 0},
                                                            {"3 4", 0}, {"1.5", 0},
                                                            {"+", 0},   {"99999999999999999999999", 0}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(GitInspector::parseCount(s(text)), expected) << text;
}

// ---- worktree listing -----------------------------------------------------------------------

TEST(GitInspectorParsing, WorktreeListingEntries)
{
    // Six entries, built to test the field rules: "refs/heads/" is stripped from branches and
    // other refs stay whole; "locked" with or without a reason marks a lock; a prunable reason is
    // trimmed; a bare "prunable" gets the stock reason; a path keeps its inner space; repeated
    // blank lines make no empty entries.
    const QString listing = s("worktree /p/main\nHEAD abc\nbranch refs/heads/main\n\n"
                              "worktree /p/feature\nHEAD def\nbranch refs/heads/team/feature/x\nlocked\n"
                              "worktree /p/detached\nHEAD 123\ndetached\nlocked because I said so\n\n"
                              "worktree /p/gone\nHEAD 456\nbranch refs/remotes/origin/x\nprunable gitdir file points "
                              "to non-existent location \n\n"
                              "worktree /p/bare prune\nbare\nprunable   \n\n\nworktree /p/tab\nprunable\tx\n\n");
    // A "worktree" line opens a new entry even without a blank line before it, which is how the
    // "feature" entry ends and "detached" begins.
    const QList<Worktree> entries = GitInspector::parseWorktrees(listing);
    ASSERT_EQ(entries.size(), 6);

    EXPECT_EQ(entries[0].path, s("/p/main"));
    EXPECT_EQ(entries[0].branch, s("main"));
    EXPECT_FALSE(entries[0].isLocked);
    EXPECT_EQ(entries[0].prunableReason, std::nullopt);

    EXPECT_EQ(entries[1].branch, s("team/feature/x"));
    EXPECT_TRUE(entries[1].isLocked);

    EXPECT_EQ(entries[2].branch, std::nullopt);
    EXPECT_TRUE(entries[2].isLocked);

    // Only the "refs/heads/" prefix is removed; a remote ref is kept whole.
    EXPECT_EQ(entries[3].branch, s("refs/remotes/origin/x"));
    EXPECT_EQ(entries[3].prunableReason, s("gitdir file points to non-existent location"));

    // With the default line-feed separator, the path is everything after "worktree ", spaces
    // included.
    EXPECT_EQ(entries[4].path, s("/p/bare prune"));
    EXPECT_EQ(entries[4].prunableReason, s("git reports this entry as prunable"));
    // Only "prunable" alone or followed by a space marks an entry.
    EXPECT_EQ(entries[5].prunableReason, std::nullopt);

    for (const Worktree& w : entries) {
        EXPECT_EQ(w.lastUsed, std::nullopt);
        EXPECT_EQ(w.modifiedFiles, 0);
        EXPECT_EQ(w.untrackedFiles, 0);
        EXPECT_EQ(w.localOnlyCommits, 0);
        EXPECT_TRUE(w.inspectionComplete);
    }
}

// Fields before the first "worktree" line have no entry to attach to and are dropped. A listing of
// only blank lines, or an empty one, gives no entries.
TEST(GitInspectorParsing, LinesBeforeAnyEntryHaveNoEffect)
{
    const QList<Worktree> entries =
        GitInspector::parseWorktrees(s("branch refs/heads/x\nlocked\nprunable\nworktree /a\n"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].branch, std::nullopt);
    EXPECT_FALSE(entries[0].isLocked);
    EXPECT_EQ(entries[0].prunableReason, std::nullopt);
    EXPECT_TRUE(GitInspector::parseWorktrees(s("\n\n")).isEmpty());
    EXPECT_TRUE(GitInspector::parseWorktrees(QString()).isEmpty());
}

TEST(GitInspectorParsing, WorktreeFieldsEndInNul)
{
    // A folder name may hold a line feed: only the NUL ends a field, so the name stays one path
    // and what follows its line feed starts no entry of its own.
    const QString listing =
        s("worktree /p/main|branch refs/heads/main||worktree /p/wt\nworktree /etc|branch refs/heads/nl|"
          "locked why\nprunable||worktree /p/-dash|")
            .replace(u'|', QChar(u'\0'));
    // With NUL as separator, "locked why\nprunable" is a single field: it begins with "locked", so
    // entry 1 is locked, and the "prunable" inside it marks nothing.
    const QList<Worktree> entries = GitInspector::parseWorktrees(listing, u'\0');
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].path, s("/p/wt\nworktree /etc"));
    EXPECT_EQ(entries[1].branch, s("nl"));
    EXPECT_TRUE(entries[1].isLocked);
    EXPECT_EQ(entries[1].prunableReason, std::nullopt);
    EXPECT_EQ(entries[2].path, s("/p/-dash"));
}

// git prints the resolved path while the inspected folder is reached through a symbolic link, so
// the two are compared as resolved folders. Only then is the first entry taken to be the inspected
// folder itself.
TEST(GitInspectorWorktrees, FolderReachedThroughALinkIsStillTheMainWorktree)
{
    TempHome home;
    home.dir(s("real/repo"));
    // "link" points at "real", so "link/repo" and "real/repo" name one folder through two paths.
    home.symlink(home.abs(s("real")), s("link"));
    const QString viaLink = home.abs(s("link/repo"));
    const QString resolvedPath = home.abs(s("real/repo"));
    const QString linked = home.dir(s("wt"));

    ScriptedRun run;
    // The listing names the main worktree by its resolved path, the way git prints it, not by the
    // linked path the inspection was given.
    run.answers[viaLink + kWorktreeListing] =
        zListing(s("worktree ") + resolvedPath + s("\nbranch refs/heads/main\n\nworktree ") + linked
                 + s("\nbranch refs/heads/topic\n\n"));
    run.answers[linked + s("|status --porcelain=v2 --untracked-files=normal --ignore-submodules=dirty")] =
        s("1 .M x\n? y\n? z\n");
    run.noSubmodules(linked);
    run.answers[linked + s("|rev-list --count HEAD --not --remotes")] = s("4\n");

    const GitInspector::WorktreeListing listing = GitInspector::worktrees(viaLink, run.function());
    // Inspected from the main folder itself: there is no other main path to report, and the linked
    // worktree is inspected instead.
    EXPECT_EQ(listing.mainPath, std::nullopt);
    ASSERT_EQ(listing.linked.size(), 1);
    const Worktree& w = listing.linked.first();
    EXPECT_EQ(w.path, linked);
    EXPECT_EQ(w.branch, s("topic"));
    EXPECT_EQ(w.modifiedFiles, 1);
    EXPECT_EQ(w.untrackedFiles, 2);
    EXPECT_EQ(w.localOnlyCommits, 4);
    EXPECT_TRUE(w.inspectionComplete);
    // The linked folder exists on disk, so a last-used time is found; compare "/p/half" in the
    // prunable test, which does not exist and gets none.
    EXPECT_TRUE(w.lastUsed.has_value());
}

// Inspected from a linked folder, the first listed entry is its main worktree. No other entry is
// inspected, so the log holds the listing call alone.
TEST(GitInspectorWorktrees, LinkedFolderReportsOnlyItsMainWorktree)
{
    ScriptedRun run;
    run.answers[s("/p/wt") + kWorktreeListing] =
        zListing(s("worktree /p/main\n\nworktree /p/wt\n\nworktree /p/other\n"));
    const auto listing = GitInspector::worktrees(s("/p/wt"), run.function());
    EXPECT_TRUE(listing.linked.isEmpty());
    EXPECT_EQ(listing.mainPath, s("/p/main"));
    EXPECT_EQ(run.calls->size(), 1);
}

// Three outcomes without linked worktrees. A listing of the main folder only, and an empty
// listing, both equal the default listing. A failed listing (no answer in the table) differs.
TEST(GitInspectorWorktrees, OnlyMainOrFailedListingGivesNothing)
{
    ScriptedRun onlyMain;
    onlyMain.answers[s("/p/main") + kWorktreeListing] =
        zListing(s("worktree /p/main\nHEAD 1\nbranch refs/heads/main\n\n"));
    // A listing whose only entry is the inspected folder itself is reported like an empty one.
    EXPECT_EQ(GitInspector::worktrees(s("/p/main"), onlyMain.function()), GitInspector::WorktreeListing{});

    // A failed listing lists nothing, and says so: no worktrees would prove nothing.
    ScriptedRun failed;
    // The third member, false here, is what sets a failed listing apart from the
    // default-constructed listing the other two cases are compared with.
    EXPECT_EQ(GitInspector::worktrees(s("/p/main"), failed.function()),
              (GitInspector::WorktreeListing{{}, std::nullopt, false}));

    ScriptedRun empty;
    empty.answers[s("/p/main") + kWorktreeListing] = QString();
    EXPECT_EQ(GitInspector::worktrees(s("/p/main"), empty.function()), GitInspector::WorktreeListing{});
}

// "/p/gone" is prunable, and the test checks that no call goes to it. "/p/half" answers status and
// the submodule listing but not the local-commit count, so it keeps the untracked count it did
// read yet is marked incomplete.
TEST(GitInspectorWorktrees, PrunableEntriesRunNothingAndFailedReadingsAreIncomplete)
{
    ScriptedRun run;
    run.answers[s("/p/main") + kWorktreeListing] =
        zListing(s("worktree /p/main\n\nworktree /p/gone\nprunable gitdir missing\n\nworktree /p/half\nlocked\n"));
    run.answers[s("/p/half|status --porcelain=v2 --untracked-files=normal --ignore-submodules=dirty")] = s("? a\n");
    run.noSubmodules(s("/p/half"));
    const auto listing = GitInspector::worktrees(s("/p/main"), run.function());
    ASSERT_EQ(listing.linked.size(), 2);
    EXPECT_EQ(listing.linked[0].prunableReason, s("gitdir missing"));
    EXPECT_EQ(listing.linked[1].untrackedFiles, 1);
    EXPECT_EQ(listing.linked[1].localOnlyCommits, 0);
    // The rev-list reading has no answer, so the entry makes no claim, though its status reading
    // succeeded.
    EXPECT_FALSE(listing.linked[1].inspectionComplete);
    EXPECT_TRUE(listing.linked[1].isLocked);
    EXPECT_EQ(listing.linked[1].lastUsed, std::nullopt); // "/p/half" does not exist
    for (const QString& call : *run.calls)
        EXPECT_FALSE(call.startsWith(s("/p/gone"))) << call.toStdString();
}

// ---- real repositories ----------------------------------------------------------------------

class GitInspectorRepository : public ::testing::Test {
protected:
    // Each test gets a fresh home; the fixture and the inspector work inside it.
    TempHome home;
    GitRepository fixture{home.path()};
    // A default inspector, which runs git from the normal search path.
    GitInspector inspector;

    // A project cloned from a bare remote, one commit pushed.
    QString makeTrackedProject()
    {
        // The bare repository serves as the remote. After the push its main is the upstream of the
        // project's main, so the project starts with nothing unpushed.
        const QString remote = home.abs(s("remote.git"));
        fixture.initBare(remote);
        const QString project = home.abs(s("Projects/app"));
        fixture.init(project);
        home.write(s("Projects/app/README.md"), "hello\n");
        home.write(s("Projects/app/.gitignore"), "node_modules/\n");
        fixture.commitAll(project, s("first"));
        fixture.git(project, {s("remote"), s("add"), s("origin"), remote});
        fixture.git(project, {s("push"), s("-q"), s("-u"), s("origin"), s("main")});
        return project;
    }
};

// A plain folder with no ".git" gives exactly the not-a-repository state.
TEST_F(GitInspectorRepository, FolderWithoutGitIsNotARepository)
{
    EXPECT_EQ(inspector.inspect(home.dir(s("plain"))), GitState::notARepository());
}

// A ".git" folder is present, so the project is a repository, but nothing could be read. Every
// other field keeps its default, and the worktrees are marked as not listed.
TEST_F(GitInspectorRepository, MissingGitOrCancellationLeavesTheInspectionIncomplete)
{
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/new.txt"), "n\n");
    GitInspector withoutGit;
    // The search path holds only an empty folder, so no git program can be found.
    withoutGit.runner = ProcessRunner(QStringList{home.dir(s("empty-bin"))});
    GitState expected;
    expected.isRepository = true;
    expected.inspectionComplete = false;
    expected.worktreesListed = false;
    // The untracked "new.txt" is not counted: without git no reading is made, so the defaults
    // stand.
    EXPECT_EQ(withoutGit.inspect(project), expected);
    EXPECT_TRUE(withoutGit.ignoredPaths({project + s("/node_modules")}, project).isEmpty());

    // A cancelled scan reads nothing either, and says so.
    const auto flag = CancellationFlag::make();
    flag->cancel();
    EXPECT_EQ(inspector.inspect(project, flag->checker()), expected);
}

// A clean checkout with one pushed branch, no stash and no local-only commits is the one case
// expected to report itself fully backed up.
TEST_F(GitInspectorRepository, CleanTrackedProjectIsFullyBackedUp)
{
    const QString project = makeTrackedProject();
    const GitState state = inspector.inspect(project);
    EXPECT_TRUE(state.isRepository);
    EXPECT_TRUE(state.inspectionComplete);
    EXPECT_EQ(state.remotes, QStringList{s("origin")});
    EXPECT_EQ(state.remoteURLs, QStringList{home.abs(s("remote.git"))});
    EXPECT_EQ(state.remotePushURLs, (QHash<QString, QString>{{s("origin"), home.abs(s("remote.git"))}}));
    EXPECT_TRUE(state.worktreesListed);
    EXPECT_EQ(state.branch, s("main"));
    EXPECT_EQ(state.upstream, s("origin/main"));
    EXPECT_EQ(state.localBranches, QStringList{s("main")});
    EXPECT_EQ(state.unpushedCommits, 0);
    EXPECT_EQ(state.localOnlyCommits, 0);
    EXPECT_FALSE(state.hasStashes);
    EXPECT_TRUE(state.isFullyBackedUp());
}

// Unpushed is 1: main has one commit that origin/main lacks. Local-only is 2: that commit plus the
// one on "side", which no remote holds. The stash sets hasStashes; README is the one modified
// file. Untracked is 2: new1.txt, plus newdir/ counted as one entry.
TEST_F(GitInspectorRepository, ReadsLocalWorkThatNoRemoteHolds)
{
    const QString project = makeTrackedProject();
    // A stash, an unpushed commit, a local-only branch, a change, untracked and ignored entries.
    home.write(s("Projects/app/README.md"), "stashed\n");
    fixture.git(project, {s("stash"), s("-q")});
    home.write(s("Projects/app/a.txt"), "a\n");
    fixture.commitAll(project, s("unpushed"));
    fixture.git(project, {s("branch"), s("side")});
    fixture.git(project, {s("checkout"), s("-q"), s("side")});
    home.write(s("Projects/app/b.txt"), "b\n");
    fixture.commitAll(project, s("side only"));
    fixture.git(project, {s("checkout"), s("-q"), s("main")});
    home.write(s("Projects/app/README.md"), "changed\n");
    home.write(s("Projects/app/new1.txt"), "n\n");
    home.write(s("Projects/app/newdir/new2.txt"), "n\n");
    home.write(s("Projects/app/node_modules/x.js"), "x\n");

    const GitState state = inspector.inspect(project);
    EXPECT_TRUE(state.inspectionComplete);
    EXPECT_TRUE(state.hasStashes);
    EXPECT_EQ(state.unpushedCommits, 1);
    EXPECT_EQ(state.localOnlyCommits, 2);
    EXPECT_EQ(state.modifiedFiles, 1);
    EXPECT_EQ(state.untrackedFiles, 2); // new1.txt and newdir/; the ignored folder is not counted
    EXPECT_EQ(state.localBranches, (QStringList{s("main"), s("side")}));
    EXPECT_FALSE(state.isFullyBackedUp());
}

TEST_F(GitInspectorRepository, DetachedHeadHasNoBranch)
{
    const QString project = makeTrackedProject();
    fixture.git(project, {s("checkout"), s("-q"), s("--detach")});
    const GitState state = inspector.inspect(project);
    EXPECT_EQ(state.branch, std::nullopt);
    EXPECT_EQ(state.upstream, std::nullopt);
    EXPECT_TRUE(state.inspectionComplete);
}

// Three untracked names and one staged name each hold a character git quotes or escapes when
// printing. The counts must stay 1 modified and 3 untracked. A repository without commits still
// reports its branch, but no upstream and no local branches.
TEST_F(GitInspectorRepository, RepositoryWithoutCommitsCountsOddlyNamedEntriesOnce)
{
    // No commit yet, nothing pushed anywhere; names with a space, a line feed and bytes that are
    // not UTF-8 each count as one entry, whatever git does to print them.
    const QString project = home.abs(s("Projects/fresh"));
    fixture.init(project);
    home.write(s("Projects/fresh/with space.txt"), "a\n");
    home.write(s("Projects/fresh/line\nfeed.txt"), "b\n");
    // The name is assembled as bytes and created with open(2), so the single non-UTF-8 byte
    // reaches the file system as it is, without passing through a QString.
    const QByteArray odd = QFile::encodeName(project) + QByteArray("/latin\xe9.txt");
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The staged file is the one modified entry. Its line feed must not split it into two counts.
    home.write(s("Projects/fresh/staged\nname.txt"), "c\n");
    fixture.git(project, {s("add"), s("staged\nname.txt")});

    const GitState state = inspector.inspect(project);
    EXPECT_TRUE(state.inspectionComplete);
    EXPECT_EQ(state.branch, s("main"));
    EXPECT_EQ(state.upstream, std::nullopt);
    EXPECT_EQ(state.unpushedCommits, 0);
    EXPECT_EQ(state.localOnlyCommits, 0);
    EXPECT_EQ(state.modifiedFiles, 1);
    EXPECT_EQ(state.untrackedFiles, 3);
    EXPECT_TRUE(state.localBranches.isEmpty());
    EXPECT_FALSE(state.isFullyBackedUp());
}

// With 3000 untracked files the status output is large, and the count must still match exactly,
// not stop early.
TEST_F(GitInspectorRepository, LongUntrackedListIsCountedWhole)
{
    const QString project = makeTrackedProject();
    for (int i = 0; i < 3000; ++i)
        home.write(s("Projects/app/loose-%1.txt").arg(i), "x");
    const GitState state = inspector.inspect(project);
    EXPECT_TRUE(state.inspectionComplete);
    EXPECT_EQ(state.untrackedFiles, 3000);
    EXPECT_FALSE(state.isFullyBackedUp());
}

// From the main folder, the topic worktree is inspected: wip.txt is its one untracked file and its
// one commit is local-only, so it carries work. From the linked folder, no worktrees are listed
// and the main folder is reported instead.
TEST_F(GitInspectorRepository, LinkedWorktreesAreListedFromTheMainFolderOnly)
{
    const QString project = makeTrackedProject();
    const QString linked = home.abs(s("Projects/app-topic"));
    fixture.git(project, {s("worktree"), s("add"), s("-q"), s("-b"), s("topic"), linked});
    home.write(s("Projects/app-topic/wip.txt"), "w\n");
    home.write(s("Projects/app-topic/c.txt"), "c\n");
    fixture.git(linked, {s("add"), s("c.txt")});
    fixture.git(linked, {s("commit"), s("-q"), s("-m"), s("topic work")});

    // The main checkout itself is clean and pushed; only its linked worktree holds work.
    const GitState main = inspector.inspect(project);
    ASSERT_EQ(main.worktrees.size(), 1);
    const Worktree& w = main.worktrees.first();
    EXPECT_EQ(w.path, linked);
    EXPECT_EQ(w.branch, s("topic"));
    EXPECT_EQ(w.untrackedFiles, 1);
    EXPECT_EQ(w.localOnlyCommits, 1);
    EXPECT_TRUE(w.inspectionComplete);
    EXPECT_TRUE(w.carriesWork());
    EXPECT_EQ(main.mainWorktreePath, std::nullopt);

    // The linked folder's ".git" is a file; it is inspected like any repository.
    const GitState fromLinked = inspector.inspect(linked);
    EXPECT_TRUE(fromLinked.isRepository);
    EXPECT_TRUE(fromLinked.worktrees.isEmpty());
    EXPECT_EQ(fromLinked.mainWorktreePath, project);
}

// Two worktrees are made through real git: one whose path holds a line feed followed by text
// shaped like another "worktree" field, and one whose folder name starts with a dash. Each must
// list once and be inspected at its own path.
TEST_F(GitInspectorRepository, WorktreePathsWithALineFeedOrALeadingDashNameOneWorktreeEach)
{
    // Read line by line, the first would list as two worktrees: "app-topic", which does not
    // exist, and the folder after its line feed, which is no worktree at all.
    const QString project = makeTrackedProject();
    const QString elsewhere = home.dir(s("elsewhere"));
    // The folder name holds "\nworktree " followed by another absolute path, the text a line-based
    // reading would take as a second entry.
    const QString withLineFeed = home.abs(s("Projects/app-topic\nworktree ")) + elsewhere;
    const QString withDash = home.abs(s("Projects/-dash"));
    fixture.git(project, {s("worktree"), s("add"), s("-q"), s("-b"), s("feed"), withLineFeed});
    fixture.git(project, {s("worktree"), s("add"), s("-q"), s("-b"), s("dash"), withDash});
    home.write(s("Projects/app-topic\nworktree ") + elsewhere + s("/wip.txt"), "w\n");
    home.write(s("Projects/-dash/wip.txt"), "w\n");
    home.write(s("Projects/-dash/more.txt"), "m\n");

    const GitState main = inspector.inspect(project);
    EXPECT_TRUE(main.worktreesListed);
    ASSERT_EQ(main.worktrees.size(), 2);
    // The two entries are told apart by path, so the test does not depend on the order git lists
    // them.
    const Worktree& fed = main.worktrees[0].path == withLineFeed ? main.worktrees[0] : main.worktrees[1];
    const Worktree& dashed = main.worktrees[0].path == withLineFeed ? main.worktrees[1] : main.worktrees[0];
    EXPECT_EQ(fed.path, withLineFeed);
    EXPECT_EQ(fed.branch, s("feed"));
    EXPECT_TRUE(fed.inspectionComplete);
    EXPECT_EQ(fed.untrackedFiles, 1);
    EXPECT_EQ(dashed.path, withDash);
    EXPECT_EQ(dashed.branch, s("dash"));
    EXPECT_TRUE(dashed.inspectionComplete);
    EXPECT_EQ(dashed.untrackedFiles, 2);

    // From the linked folder, the main worktree is the one listed first, whatever follows.
    EXPECT_EQ(inspector.inspect(withLineFeed).mainWorktreePath, project);
}

// The linked worktree's status is made to hang past the time limit. The project's own verdict and
// the cleanup offer must then match the run without the stall, and the ignore check must still run
// after the stalled reading.
TEST_F(GitInspectorRepository, AWorktreeThatStallsLeavesTheIgnoreCheckAndTheOfferAsTheyWere)
{
    // A dormant project, pushed, its installed packages ignored and pinned by a lockfile, with a
    // linked worktree beside it: a certain project and a safe offer.
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/package-lock.json"), "{}\n");
    fixture.commitAll(project, s("lockfile"));
    fixture.git(project, {s("push"), s("-q")});
    home.file(s("Projects/app/node_modules/pkg/index.js"), 20000);
    const QString linked = home.abs(s("Projects/app-topic"));
    fixture.git(project, {s("worktree"), s("add"), s("-q"), s("-b"), s("topic"), linked});

    // The same git, except that its status never answers in the linked worktree.
    testkit::FakeTools tools;
    const QString log = tools.path() + s("/calls");
    // The wrapper logs its arguments, then sleeps 30 seconds only when the fifth argument is the
    // linked folder and the sixth is "status". Every other call is passed to the real git.
    tools.add(s("git"),
              s("echo \"$*\" >> '%1'\n"
                "if [ \"$5\" = '%2' ] && [ \"$6\" = status ]; then sleep 30; fi\n"
                "exec /usr/bin/git \"$@\"")
                  .arg(log, linked));
    GitInspector stalling;
    stalling.runner = ProcessRunner(tools.searchPath());
    // Two seconds against a 30-second sleep, so the stalled reading must be cut off for the test
    // to finish in time.
    stalling.timeLimitSeconds = 2;

    // The clock is fixed 200 days ahead so that the detector sees the project as idle, as the
    // dormant setup needs.
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(200);
    const auto measure = [&](const GitInspector& git) {
        ProjectDetector detector;
        detector.git = git;
        detector.clock = CalendarClock::fixed(later);
        return detector.inspect(project);
    };
    // The baseline uses the normal inspector: the project must come out certain, with one item
    // offered as safe.
    const std::optional<Project> asItWas = measure(inspector);
    ASSERT_TRUE(asItWas && asItWas->safety);
    ASSERT_EQ(asItWas->safety->confidence, ProjectSafety::Confidence::certain);
    const QList<CleanupItem> offered = ProjectCleanup::items({*asItWas}, later);
    ASSERT_EQ(offered.size(), 1);
    ASSERT_EQ(offered.first().classification, Classification::safe);

    const std::optional<Project> stalled = measure(stalling);
    ASSERT_TRUE(stalled && stalled->safety);
    const GitState& git = stalled->safety->git;
    ASSERT_EQ(git.worktrees.size(), 1);
    EXPECT_FALSE(git.worktrees.first().inspectionComplete); // it makes no claim
    // The stalled worktree is marked incomplete, while the project's own reading still counts as
    // complete.
    EXPECT_TRUE(git.inspectionComplete);
    EXPECT_EQ(stalled->safety->signals, asItWas->safety->signals);
    EXPECT_EQ(stalled->safety->confidence, ProjectSafety::Confidence::certain);
    EXPECT_EQ(ProjectCleanup::items({*stalled}, later), offered);
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    // The log is read for " check-ignore ", which shows the ignore check still ran after the
    // stalled reading.
    EXPECT_TRUE(calls.readAll().contains(" check-ignore ")) << "the ignore check did not run";
}

// core.fsmonitor names a hook that creates a marker file. A plain status first shows the hook
// runs. The inspection and the ignore check must then leave the marker absent while still reading
// the untracked file.
TEST_F(GitInspectorRepository, RepositoryConfigurationRunsNoCommand)
{
    const QString project = makeTrackedProject();
    const QString marker = home.abs(s("fsmonitor-ran"));
    // The hook only creates the marker; finding the file afterwards proves that git started it.
    const QString hook = home.write(s("hook.sh"), QByteArray("#!/bin/sh\ntouch '") + QFile::encodeName(marker) + "'\n");
    ::chmod(QFile::encodeName(hook).constData(), 0755);
    fixture.git(project, {s("config"), s("core.fsmonitor"), hook});
    home.write(s("Projects/app/dirty.txt"), "d\n");

    // The premise: a plain status in this repository starts the hook.
    fixture.status(project, {s("status"), s("--porcelain=v2")});
    ASSERT_TRUE(QFile::exists(marker)) << "git did not start the fsmonitor hook; the test would prove nothing";
    QFile::remove(marker);

    // The status is still read: dirty.txt counts as untracked, though the configured hook is not
    // run.
    const GitState state = inspector.inspect(project);
    EXPECT_TRUE(state.inspectionComplete);
    EXPECT_EQ(state.untrackedFiles, 1);
    inspector.ignoredPaths({project + s("/node_modules")}, project);
    EXPECT_FALSE(QFile::exists(marker));
}

// GIT_DIR points at a different repository while the inspection runs. The origin remote and its
// upstream can only come from the project's own repository, as "other" has no remote.
TEST_F(GitInspectorRepository, InheritedGitVariablesDoNotRedirectTheInspection)
{
    const QString project = makeTrackedProject();
    const QString other = home.abs(s("other"));
    fixture.init(other);
    fixture.commitAll(other, s("elsewhere"));

    GitState state;
    {
        // The variable is set for this block only; VariableScope restores it when the block ends,
        // before the results are checked.
        const testkit::VariableScope redirect("GIT_DIR", QFile::encodeName(other + s("/.git")));
        state = inspector.inspect(project);
    }

    EXPECT_EQ(state.remotes, QStringList{s("origin")});
    EXPECT_EQ(state.upstream, s("origin/main"));
}

// The home is a pushed repository whose ".gitignore" ignores everything, while the project's
// ".git" is an empty folder. Reading through to the outer repository would report remotes and
// confirm node_modules as ignored, so both must come back empty.
TEST_F(GitInspectorRepository, BrokenGitFolderNeverBorrowsAnEnclosingRepository)
{
    // The home holds a dotfiles repository that ignores everything and is pushed; a project
    // inside it has a ".git" folder git cannot use. Its evidence must not be the outer one's.
    const QString outer = home.path();
    fixture.initBare(home.abs(s("dotfiles.git")));
    fixture.init(outer);
    home.write(s(".gitignore"), "*\n");
    fixture.git(outer, {s("add"), s("-f"), s(".gitignore")});
    fixture.git(outer, {s("commit"), s("-q"), s("-m"), s("dotfiles")});
    fixture.git(outer, {s("remote"), s("add"), s("origin"), home.abs(s("dotfiles.git"))});
    fixture.git(outer, {s("push"), s("-q"), s("-u"), s("origin"), s("main")});
    // An empty ".git" folder: enough to count as a repository, but not a repository git can use.
    home.dir(s("Projects/app/.git"));
    home.write(s("Projects/app/node_modules/a.js"), "a\n");
    const QString project = home.abs(s("Projects/app"));

    const GitState state = inspector.inspect(project);
    EXPECT_TRUE(state.isRepository);
    EXPECT_FALSE(state.inspectionComplete);
    EXPECT_FALSE(state.isFullyBackedUp());
    EXPECT_TRUE(state.remotes.isEmpty());
    EXPECT_TRUE(inspector.ignoredPaths({project + s("/node_modules")}, project).isEmpty());
}

// A candidate is confirmed only when git's rules ignore it and no tracked file lies below it. dist
// is ignored but holds a force-added tracked file; build is tracked and matched by no rule.
TEST_F(GitInspectorRepository, IgnoredPathsNeedAnIgnoreRuleAndNoTrackedFile)
{
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/.gitignore"), "node_modules/\ndist/\n*.log\n");
    home.write(s("Projects/app/node_modules/a.js"), "a\n");
    home.write(s("Projects/app/web/node_modules/b.js"), "b\n");
    home.write(s("Projects/app/dist/keep.txt"), "k\n");
    // "-f" adds a file in spite of the ignore rule, which leaves a tracked file inside an ignored
    // folder.
    fixture.git(project, {s("add"), s("-f"), s("dist/keep.txt")});
    home.write(s("Projects/app/build/out.o"), "o\n");
    fixture.commitAll(project, s("build is tracked"));

    const QStringList candidates{project + s("/node_modules"), project + s("/web/node_modules"), project + s("/dist"),
                                 project + s("/build")};
    const QSet<QString> ignored = inspector.ignoredPaths(candidates, project);
    EXPECT_EQ(ignored, (QSet<QString>{project + s("/node_modules"), project + s("/web/node_modules")}));

    // No candidates yields an empty set.
    EXPECT_TRUE(inspector.ignoredPaths({}, project).isEmpty());
    // Nothing ignored: check-ignore exits 1 and the set is empty.
    EXPECT_TRUE(inspector.ignoredPaths({project + s("/build")}, project).isEmpty());
    // Not a repository: git fails and nothing is confirmed.
    EXPECT_TRUE(inspector.ignoredPaths({home.abs(s("plain/node_modules"))}, home.dir(s("plain"))).isEmpty());
}

// sub/vendor lies inside the nested repository "sub", and web/node_modules is a repository of its
// own. Both are left out though the project's rules match them, so only the top-level node_modules
// is confirmed.
TEST_F(GitInspectorRepository, FoldersOfNestedRepositoriesAreNeverConfirmed)
{
    // The project ignores a nested checkout and every node_modules; what lies inside another
    // repository is that repository's business, whatever the project's own rules say.
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/.gitignore"), "node_modules/\nsub/\n");
    fixture.commitAll(project, s("ignore the nested checkout"));
    const QString nested = home.abs(s("Projects/app/sub"));
    fixture.init(nested);
    home.write(s("Projects/app/sub/vendor/lib.go"), "package lib\n");
    fixture.commitAll(nested, s("vendored"));
    home.write(s("Projects/app/node_modules/a.js"), "a\n");
    // web/node_modules is the root of a separate repository, unlike the plain node_modules beside
    // the project's own files.
    fixture.init(home.abs(s("Projects/app/web/node_modules")));
    home.write(s("Projects/app/web/node_modules/local.js"), "l\n");

    const QStringList candidates{project + s("/node_modules"), project + s("/sub/vendor"),
                                 project + s("/web/node_modules")};
    EXPECT_EQ(inspector.ignoredPaths(candidates, project), QSet<QString>{project + s("/node_modules")});
}

// A folder named "-v" sits on the candidate's path. The candidate must still be confirmed, which
// shows the name is passed to git as a path.
TEST_F(GitInspectorRepository, FolderNamesThatLookLikeOptionsStayPaths)
{
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/.gitignore"), "node_modules/\n");
    home.write(s("Projects/app/-v/node_modules/a.js"), "a\n");
    const QString candidate = project + s("/-v/node_modules");
    EXPECT_EQ(inspector.ignoredPaths({candidate}, project), QSet<QString>{candidate});
}

TEST_F(GitInspectorRepository, AFolderNameWithALineFeedNeverVouchesForAnotherFolder)
{
    // "out\nbuild" is ignored, "build" is not. git prints the first quoted, as one line: read
    // unquoted, its second half would confirm "build". Neither is confirmed: the quoted line
    // matches no candidate, so nothing is taken as ignored on a doubtful reading.
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/.gitignore"), "out*\n");
    fixture.commitAll(project, s("ignore output"));
    // A folder name holding a line feed: "out\nbuild" matches "out*", while the real "build"
    // beside it matches no rule.
    home.file(s("Projects/app/out\nbuild/a.o"), 10);
    home.file(s("Projects/app/build/b.o"), 10);
    const QStringList candidates{project + s("/out\nbuild"), project + s("/build")};
    EXPECT_TRUE(inspector.ignoredPaths(candidates, project).isEmpty());
    // inspectProject must treat this pair as ignoredPaths does.
    EXPECT_TRUE(inspector.inspectProject(project, candidates).ignored.isEmpty());
}

// Non-ASCII folder names in two scripts must come back in exactly the form given, so each
// candidate matches its own entry in the result.
TEST_F(GitInspectorRepository, FolderNamesInAnyScriptAreConfirmedWhenIgnored)
{
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/.gitignore"), "node_modules/\n");
    fixture.commitAll(project, s("ignore dependencies"));
    home.write(s("Projects/app/Bücher/node_modules/a.js"), "a\n");
    home.write(s("Projects/app/日本/node_modules/b.js"), "b\n");
    const QStringList candidates{project + s("/Bücher/node_modules"), project + s("/日本/node_modules")};
    EXPECT_EQ(inspector.ignoredPaths(candidates, project), QSet<QString>(candidates.cbegin(), candidates.cend()));
}

// A scan reads a project's evidence with fewer git runs; what it reads must be exactly what the
// inspection and the ignore check read on their own.
struct EvidenceCase {
    // Names the case in gtest output; the test names themselves use the index.
    const char* what;
    // Shapes the tracked project (its path given) with the fixture.
    std::function<void(const TempHome&, const GitRepository&, const QString&)> shape;
    // Empty when nothing should be confirmed; otherwise a single folder under the project.
    const char* expectedIgnored; // relative to the project; "" for none
};

std::ostream& operator<<(std::ostream& out, const EvidenceCase& c)
{
    return out << c.what;
}

// Combines the real-repository fixture with a parameter, so each case starts from
// makeTrackedProject.
class ProjectEvidence : public GitInspectorRepository, public ::testing::WithParamInterface<EvidenceCase> {};

// The combined reading must equal the two separate readings, and both must equal the expected set.
// The state must also come out complete.
TEST_P(ProjectEvidence, AnswersAsTheInspectionAndTheIgnoreCheckDo)
{
    const QString project = makeTrackedProject();
    GetParam().shape(home, fixture, project);
    const QStringList candidates{project + s("/node_modules"), project + s("/build"), project + s("/vendor")};
    // Each candidate folder is created relative to the home: mid() drops the home path and its
    // slash.
    for (const QString& candidate : candidates)
        home.dir(candidate.mid(home.path().size() + 1));

    // The same candidates go to both readings, so any difference between them comes from how
    // inspectProject reads.
    const GitInspector::ProjectEvidence evidence = inspector.inspectProject(project, candidates);
    EXPECT_EQ(evidence.state, inspector.inspect(project));
    EXPECT_EQ(evidence.ignored, inspector.ignoredPaths(candidates, project));
    const QString expected = QString::fromUtf8(GetParam().expectedIgnored);
    EXPECT_EQ(evidence.ignored, expected.isEmpty() ? QSet<QString>() : QSet<QString>{project + u'/' + expected});
    EXPECT_TRUE(evidence.state.inspectionComplete);
}

// In the tracked-file case, build is ignored but holds a tracked file, so only node_modules
// qualifies. The stash case puts a branch named "stash" and a tag named like a branch beside a
// real stash. The gitlink case records vendor as a commit entry (mode 160000) in the index
// although ".gitignore" matches it. Test names come from the index, since gtest accepts only
// letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectEvidence,
    ::testing::Values(
        EvidenceCase{"an ignored folder with nothing tracked below",
                     [](const TempHome& home, const GitRepository&, const QString&) {
                         home.write(s("Projects/app/node_modules/pkg/index.js"), "x\n");
                     },
                     "node_modules"},
        EvidenceCase{"a tracked file below an ignored folder",
                     [](const TempHome& home, const GitRepository& git, const QString& project) {
                         home.write(s("Projects/app/.gitignore"), "node_modules/\nbuild/\n");
                         home.write(s("Projects/app/build/keep.txt"), "k\n");
                         git.git(project, {s("add"), s("-f"), s("build/keep.txt")});
                         git.commitAll(project, s("keep"));
                     },
                     "node_modules"},
        EvidenceCase{"a stash beside a branch named stash, and a tag named like a branch",
                     [](const TempHome& home, const GitRepository& git, const QString& project) {
                         git.git(project, {s("branch"), s("stash")});
                         git.git(project, {s("branch"), s("topic")});
                         git.git(project, {s("tag"), s("topic")});
                         home.write(s("Projects/app/README.md"), "changed\n");
                         git.git(project, {s("stash"), s("-q")});
                     },
                     "node_modules"},
        EvidenceCase{
            "a gitlink where a generated folder would be",
            [](const TempHome& home, const GitRepository& git, const QString& project) {
                // The ignore file written here is not added, so it takes effect as an untracked
                // file in the worktree.
                home.write(s("Projects/app/.gitignore"), "node_modules/\nvendor/\n");
                const QString head = git.git(project, {s("rev-parse"), s("HEAD")}).trimmed();
                // Adds a "vendor" entry of mode 160000 pointing at the current HEAD, without any
                // folder being cloned.
                git.git(project, {s("update-index"), s("--add"), s("--cacheinfo"), s("160000,") + head + s(",vendor")});
                git.git(project, {s("commit"), s("-q"), s("-m"), s("link")});
            },
            "node_modules"},
        EvidenceCase{"nothing ignored",
                     [](const TempHome& home, const GitRepository& git, const QString& project) {
                         home.write(s("Projects/app/.gitignore"), "*.log\n");
                         git.commitAll(project, s("ignore logs"));
                     },
                     ""}),
    [](const ::testing::TestParamInfo<EvidenceCase>& info) { return std::to_string(info.index); });

// A wrapper logs every call. A combined reading must read the configuration, the index and the
// refs with one git run each.
TEST_F(GitInspectorRepository, ProjectEvidenceReadsTheConfigurationAndTheIndexOnce)
{
    const QString project = makeTrackedProject();
    home.write(s("Projects/app/node_modules/pkg/index.js"), "x\n");
    testkit::FakeTools tools;
    const QString log = tools.path() + s("/calls");
    // Logs the arguments, then hands over to the real git, so results are real and only the calls
    // are recorded.
    tools.add(s("git"), s("echo \"$*\" >> '%1'\nexec /usr/bin/git \"$@\"").arg(log));
    GitInspector recorded;
    recorded.runner = ProcessRunner(tools.searchPath());
    const GitInspector::ProjectEvidence evidence = recorded.inspectProject(project, {project + s("/node_modules")});
    EXPECT_EQ(evidence.ignored, QSet<QString>{project + s("/node_modules")});

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A subcommand is matched with a space on each side, so the word counts only as a whole
    // argument, never as part of a longer one.
    const auto count = [&](const char* subcommand) {
        return std::count_if(calls.begin(), calls.end(), [&](const QString& call) {
            return call.contains(u' ' + QString::fromUtf8(subcommand) + u' ');
        });
    };
    // Each expectation prints the full call log when it fails.
    EXPECT_EQ(count("config"), 1) << calls.join(u'\n').toStdString();
    EXPECT_EQ(count("ls-files"), 1) << calls.join(u'\n').toStdString();
    EXPECT_EQ(count("for-each-ref"), 1) << calls.join(u'\n').toStdString();
}

} // namespace plenwick

namespace plenwick {

// ---- filters a repository configures ----------------------------------------------------------

namespace {

// Where the filter is defined, and what it is.
struct FilterCase {
    const char* what;
    const char* name;     // the filter's name, as the attributes give it
    const char* variable; // "clean" or "process"
    bool inSubmodule;
};

std::ostream& operator<<(std::ostream& out, const FilterCase& c)
{
    return out << c.what;
}

// The initializers run in declaration order: home is created before HOME is pointed at it, and the
// fixture is made after that.
class RepositoryFilters : public ::testing::TestWithParam<FilterCase> {
protected:
    TempHome home;
    // git finds the user's own configuration through HOME: the test home has none.
    testkit::VariableScope homeScope{"HOME", PathCodec::encode(home.path())};
    // Built once HOME points at the test home, so its git calls see no user configuration either.
    GitRepository fixture{home.path()};

    // Makes the file's recorded status stale, so that status must read its content (through the
    // filter, when one runs).
    void stale(const QString& relative) const
    {
        // Shared by all calls: each call lands one second later than the one before, counting from
        // an hour back (first -3599 s, then -3598 s), so every touch changes the time git
        // recorded.
        static int step = 0;
        home.touch(relative, QDateTime::currentDateTimeUtc().addSecs(-3600 + ++step));
    }
};

} // namespace

// A filter that creates a marker and passes content through unchanged. A plain status must first
// start it. The inspection and the project measurement must then leave the marker absent, report
// the skipped filters, and never reach certain confidence.
TEST_P(RepositoryFilters, RunNothingAndNeverVouchForTheProject)
{
    const FilterCase c = GetParam();
    const QString marker = home.abs(s("filter-ran"));
    // The script creates the marker and then runs cat, so git still gets the content back
    // unchanged when the filter runs.
    const QString script =
        home.write(s("filter.sh"), QByteArray("#!/bin/sh\ntouch '") + PathCodec::encode(marker) + "'\ncat\n");
    ::chmod(PathCodec::encode(script).constData(), 0755);

    // A project with a remote and nothing unpushed, whose data file (or its submodule's) goes
    // through the filter.
    const QString remote = home.abs(s("remote.git"));
    fixture.initBare(remote);
    const QString project = home.abs(s("Projects/app"));
    fixture.init(project);
    home.write(s("Projects/app/.gitignore"), "node_modules/\n");
    QString filtered = project;
    QString dataFile = s("Projects/app/data.txt");
    // In the submodule case the attributes, the data file and the filter configuration all belong
    // to the submodule, and the project reaches the filter only through it.
    if (c.inSubmodule) {
        const QString library = home.abs(s("library"));
        fixture.init(library);
        home.write(s("library/.gitattributes"), QByteArray("*.txt filter=") + c.name + "\n");
        home.write(s("library/data.txt"), "content\n");
        fixture.commitAll(library, s("library"));
        // Allows the local file path to be used as a submodule source, which git refuses by
        // default.
        fixture.git(project,
                    {s("-c"), s("protocol.file.allow=always"), s("submodule"), s("add"), s("-q"), library, s("lib")});
        filtered = project + s("/lib");
        dataFile = s("Projects/app/lib/data.txt");
    } else {
        home.write(s("Projects/app/.gitattributes"), QByteArray("*.txt filter=") + c.name + "\n");
        home.write(s("Projects/app/data.txt"), "content\n");
    }
    fixture.commitAll(project, s("first"));
    fixture.git(project, {s("remote"), s("add"), s("origin"), remote});
    fixture.git(project, {s("push"), s("-q"), s("-u"), s("origin"), s("main")});
    // The filter is configured after the push, so the pushed history never went through it; only
    // reading the worktree would start it.
    fixture.git(filtered,
                {s("config"), s("filter.") + QString::fromUtf8(c.name) + u'.' + QString::fromUtf8(c.variable), script});
    // With "required" set, git treats a failing filter as an error instead of passing the content
    // through.
    fixture.git(filtered, {s("config"), s("filter.") + QString::fromUtf8(c.name) + s(".required"), s("true")});

    // The premise: a plain status of this project starts the filter.
    stale(dataFile);
    fixture.status(project, {s("status"), s("--porcelain=v2")});
    ASSERT_TRUE(QFile::exists(marker)) << "git did not start the filter; the test would prove nothing";
    QFile::remove(marker);

    stale(dataFile);
    // The file is made stale just before, so a status that ran the filter would create the marker
    // again.
    const GitState state = GitInspector().inspect(project);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(state.inspectionComplete);
    // The filter is reported as skipped, and the project is not reported fully backed up.
    EXPECT_TRUE(state.skippedFilters);
    EXPECT_FALSE(state.isFullyBackedUp());

    // Measured as a project, with an idle generated folder to offer: never certain.
    home.file(s("Projects/app/node_modules/pkg/index.js"), 1000);
    stale(dataFile);
    // Measured with its idle node_modules as a project: the skipped filter must keep its
    // confidence below certain.
    const std::optional<Project> measured = ProjectDetector().inspect(project);
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_TRUE(measured && measured->safety);
    EXPECT_NE(measured->safety->confidence, ProjectSafety::Confidence::certain);
}

// In the third case the filter's name holds "=", which is used in both the attribute and the
// configuration key.
INSTANTIATE_TEST_SUITE_P(Cases, RepositoryFilters,
                         ::testing::Values(FilterCase{"a clean filter", "evil", "clean", false},
                                           FilterCase{"a long-running filter process", "evil", "process", false},
                                           FilterCase{"a filter whose name holds an equals sign", "a=b", "clean",
                                                      false},
                                           FilterCase{"a submodule's clean filter", "evil", "clean", true}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             return std::string(info.index == 0       ? "Clean"
                                                    : info.index == 1 ? "Process"
                                                    : info.index == 2 ? "EqualsInName"
                                                                      : "Submodule");
                         });

// ---- what git prints ------------------------------------------------------------------------------

namespace {

// A fake git on an injected search path: answers each reading from a file named after its
// subcommand in the tool folder (nothing when there is none), and logs every call.
class FakeGit : public ::testing::Test {
protected:
    // Each test gets its own home and its own tool folder.
    TempHome home;
    testkit::FakeTools tools;
    GitInspector inspector;
    QString project = home.dir(s("Projects/app"));

    // An empty ".git" folder makes the project look like a repository to the inspector, while
    // every reading goes to the fake.
    void SetUp() override
    {
        // The ".git" folder is created inside the project made by the member initializer above.
        home.dir(s("Projects/app/.git"));
        inspector.runner = ProcessRunner(tools.searchPath());
    }

    // The output is stored as "<subcommand>.answer" in the tool folder, and the script prints it
    // whenever that subcommand is run.
    void answer(const QString& subcommand, const QByteArray& output) const
    {
        const QString path = tools.path() + u'/' + subcommand + s(".answer");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(output);
    }

    // A subcommand that never answers.
    void stall(const QString& subcommand) const
    {
        QFile f(tools.path() + u'/' + subcommand + s(".stall"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Installs the script under the name git. It looks up the answer and stall files at each run,
    // not at install time.
    void install() const
    {
        // The subcommand is the first argument after "-C <folder>" and the options after it.
        tools.add(s("git"),
                  s("echo \"$*\" >> '%1/calls'\n"
                    "while [ $# -gt 0 ] && [ \"$1\" != -C ]; do shift; done\nshift 2\n"
                    "while [ \"${1#-}\" != \"$1\" ]; do shift; done\n"
                    "[ -f '%1/'\"$1\".stall ] && sleep 30\n"
                    "[ -f '%1/'\"$1\".answer ] && cat '%1/'\"$1\".answer\nexit 0")
                      .arg(tools.path()));
    }

    // Empty when no call has been logged yet, since the log file then does not exist.
    QStringList calls() const
    {
        QFile f(tools.path() + s("/calls"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// Returns ru_maxrss, the highest resident size the process has reached. It never goes down, so
// only growth above every earlier peak shows up.
long peakResidentKilobytes()
{
    // Zero-filled before the call, so the fields hold defined values.
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// The fake prints 400,000 untracked lines and 400,000 branch names. The count must be exact and
// the branch list must stop at listedNamesLimit. The peak must grow less than 16 MB (16 * 1024
// kB).
TEST_F(FakeGit, MemoryStaysSmallWhateverGitPrints)
{
    // Twenty megabytes of status: 400,000 untracked entries with long names, and as much again in
    // a listing of branches. Only counts and a bounded list are kept.
    QByteArray status("# branch.head main\n");
    QByteArray branches;
    for (int i = 0; i < 400'000; ++i) {
        status += "? some/long/folder/name/untracked-entry-" + QByteArray::number(i) + ".txt\n";
        branches += "topic/branch-" + QByteArray::number(i) + '\n';
    }
    answer(s("status"), status);
    answer(s("for-each-ref"), branches);
    // The answers are already on disk, so the test's own buffers can be dropped before the
    // measurement.
    install();
    // The buffers are cleared and squeezed before the baseline is taken, so their memory can be
    // reused and does not show up as growth the inspector caused.
    status.clear();
    status.squeeze();
    branches.clear();
    branches.squeeze();

    // The peak before the inspection is the baseline; only the rise above it is charged to the
    // inspection.
    const long before = peakResidentKilobytes();
    const GitState state = inspector.inspect(project);
    const long grown = peakResidentKilobytes() - before;
    EXPECT_TRUE(state.inspectionComplete);
    EXPECT_EQ(state.untrackedFiles, 400'000);
    EXPECT_EQ(state.branch, s("main"));
    // The branch listing is cut at listedNamesLimit names, however many git prints.
    EXPECT_EQ(state.localBranches.size(), GitInspector::listedNamesLimit);
    // Holding the text as it came would take hundreds of megabytes.
    EXPECT_LT(grown, 16 * 1024) << grown << " kB more at the peak";
}

// The "remote" reading hangs. The inspection must stop after the configuration read and the
// stalled call, within one time limit plus a grace period. Measuring the project afterwards then
// adds two more calls and comes out risky.
TEST_F(FakeGit, AGitThatNeverAnswersCostsOneTimeLimitPerProject)
{
    // The configuration is read; the first reading after it stalls.
    stall(s("remote"));
    install();
    // 0.3 seconds against a 30-second sleep; the 2-second bound below leaves room for stopping the
    // stalled process.
    inspector.timeLimitSeconds = 0.3;
    const auto start = std::chrono::steady_clock::now();
    const GitState state = inspector.inspect(project);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(state.inspectionComplete);
    // Two calls: the configuration read, then the stalled "remote" reading. No further reading
    // follows once one has timed out.
    EXPECT_EQ(calls().size(), 2) << calls().join(u'|').toStdString();
    // One limit and the grace a stopped tool gets, not one per reading.
    EXPECT_LT(elapsed, 2.0);

    // Measured as a project: nothing more is asked of git.
    home.file(s("Projects/app/package.json"), 10);
    home.file(s("Projects/app/node_modules/pkg/index.js"), 1000);
    ProjectDetector detector;
    // The detector uses this inspector, whose fake git still stalls on "remote".
    detector.git = inspector;
    const std::optional<Project> measured = detector.inspect(project);
    ASSERT_TRUE(measured && measured->safety);
    // With an incomplete inspection and an idle node_modules, the project comes out risky.
    EXPECT_EQ(measured->safety->confidence, ProjectSafety::Confidence::risky);
    // Two more calls than after the plain inspection.
    EXPECT_EQ(calls().size(), 4);
}

} // namespace plenwick
