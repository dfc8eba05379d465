/*
 * Tests SafetyGuard, which decides whether a path may be deleted, a command run, a finding carried
 * out, or a directory tree removed, and returns a SafetyVerdict that is either allowed or carries
 * a refusal sentence. Table-driven suites write paths with "$H" and "$P" placeholders, expand them
 * against a TempHome, build a guard over that home with optional protected paths, vouched
 * generated folders and leftovers, and compare the verdict's text through answer(). Tree checks
 * run on real folders, symlinks and, where the machine permits, tmpfs and bind mounts. A
 * FailingTreeAccess placed in the guard's treeAccess field makes chosen listings, folder openings
 * and mount lookups fail, so the tests can check that a partial walk still refuses. The last tests
 * pin the sizes of the guard's static tables and how SafetyVerdict equality works.
 */
#include "Cleaning/SafetyGuard.h"
#include "Platform/TreeAccess.h"

#include "Model/CleanupItem.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace plenwick {

using testkit::TempHome;

namespace {

// "$H" in a row stands for the temporary home folder, "$P" for the folder that holds it.
QString expand(const char* text, const QString& home)
{
    // Replaces "$H" first, then "$P", which is the home cut at its last '/': for a home
    // "/tmp/t/h", "$P/" becomes "/tmp/t/" and "$H2" becomes "/tmp/t/h2", a sibling whose name only
    // extends the home's.
    return QString::fromUtf8(text)
        .replace(QStringLiteral("$H"), home)
        .replace(QStringLiteral("$P"), home.left(home.lastIndexOf(u'/')));
}

// Collects into a QSet, so repeated rows collapse and order is lost; an empty vector gives an
// empty set, which is what the guard receives when a row lists nothing.
QSet<QString> expandAll(const std::vector<const char*>& texts, const QString& home)
{
    QSet<QString> out;
    for (const char* t : texts)
        out.insert(expand(t, home));
    return out;
}

// The reason of a refusal, or "allowed".
QString answer(const SafetyVerdict& verdict)
{
    // Folds both outcomes into one string so that EXPECT_EQ can compare either against a row's
    // expectation; dereferencing reason() relies on every refused verdict having one, which
    // SafetyVerdictTest checks only for the allowed side.
    return verdict.isAllowed() ? QStringLiteral("allowed") : *verdict.reason();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Paths to delete: one row per rule.

struct DeleteCase {
    // Printed by operator<< as the case label, so it should stay unique and readable.
    const char* name;
    // Passed through expand(); "<NUL>" inside it is turned into a zero character by the test body.
    const char* path;
    // Expanded too, so a refusal that quotes a path outside the home can name it through "$P".
    const char* expected; // "allowed" or the refusal sentence, "$H" for the home folder
    // Each entry is expanded and given to the guard as a protected path; entries may be relative,
    // start with "~" or end in '/'.
    std::vector<const char*> protectedPaths = {};
    // Folders the guard is told are generated output; the rows show they are still held to the
    // recognised names, the never-removable names and protected paths.
    std::vector<const char*> artifacts = {};
    // Application leftovers; the rows show these must sit directly inside a folder applications
    // leave data in and be named like an application's own folder.
    std::vector<const char*> leftovers = {};
};

// Gives googletest the row's name in failure output instead of a raw dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const DeleteCase& c)
{
    return out << c.name;
}

// Builds the disk layout that the link rows need; rows whose paths are not created here are judged
// by their text alone, as MissingPathsAreJudgedByTheirText shows.
class DeletingPath : public ::testing::TestWithParam<DeleteCase> {
protected:
    void SetUp() override
    {
        // A real folder under Library/Caches, the target of the .cache/alias link below.
        home.dir(QStringLiteral("Library/Caches/real"));
        // .cache has to exist before a link can be made inside it.
        home.dir(QStringLiteral(".cache"));
        // Lets the node_modules rows refer to a folder that exists on disk.
        home.dir(QStringLiteral("Documents/site/node_modules"));
        // A link under an allowed root that leads out of the home; deleting it is refused because
        // the path itself is a link.
        home.symlink(outside.path(), QStringLiteral("Library/Caches/link"));
        // A second outward link, used as a parent component so that the parent-link rule is tested
        // apart from the path-is-a-link rule.
        home.symlink(outside.path(), QStringLiteral("Library/Caches/linkdir"));
        // A link between two allowed roots, used both to check that protected paths written
        // through links are resolved and to check that a parent link is refused even when it stays
        // inside the home.
        home.symlink(home.abs(QStringLiteral("Library/Caches/real")), QStringLiteral(".cache/alias"));
    }

    // Declared before outside, so both exist by the time SetUp runs and both are removed at
    // teardown.
    TempHome home;
    QTemporaryDir outside;
};

TEST_P(DeletingPath, FollowsTheRulesInOrder)
{
    // Copied so the row can be read after the guard is built.
    const DeleteCase c = GetParam();
    const QString h = home.path();
    // A new guard for each row, so protected paths, generated folders and leftovers from one row
    // never reach another.
    const SafetyGuard guard(h, expandAll(c.protectedPaths, h), expandAll(c.artifacts, h), expandAll(c.leftovers, h));
    QString path = expand(c.path, h);
    // A C string literal cannot carry a zero byte through const char*, so the row marks it and the
    // zero is put in only after expansion.
    if (path.contains(QStringLiteral("<NUL>")))
        path.replace(QStringLiteral("<NUL>"), QString(QChar(0)));
    // Both sides are expanded because refusal sentences may quote the home path or its parent.
    EXPECT_EQ(answer(guard.verdictForDeleting(path)), expand(c.expected, h));
}

// The rows cover rejection of malformed paths (relative, empty, "..", zero byte, "a..b"), the home
// and anything outside it, the never-removable and forbidden names, generated folders, protected
// paths in each direction and through links, symlinks at the path or a parent, leftovers, and
// allowed roots matched by whole components. A root of two components may be deleted itself, but
// one of a single component such as ".npm" is too close to the top. Protected paths inside the
// home are shown with "~", and those outside are shown as written.
INSTANTIATE_TEST_SUITE_P(
    Rules, DeletingPath,
    ::testing::Values(
        DeleteCase{"a folder inside an allowed root", "$H/Library/Caches/com.vendor.tool", "allowed"},
        DeleteCase{"an allowed root of two components itself", "$H/Library/Caches", "allowed"},
        DeleteCase{"an allowed root of one component itself", "$H/.npm", "too close to the top of the home folder"},
        DeleteCase{"inside a one-component root", "$H/.npm/_cacache", "allowed"},
        DeleteCase{"a leading tilde", "~/Library/Caches/tool", "allowed"},
        DeleteCase{"dot and empty components and a trailing slash", "$H/./Library//Caches/tool/", "allowed"},
        DeleteCase{"a parent-directory component", "$H/Library/Caches/../Caches/x",
                   "invalid path or parent-directory traversal"},
        DeleteCase{"a zero byte", "$H/Library/Caches/x<NUL>y", "invalid path or parent-directory traversal"},
        DeleteCase{"two dots inside a component", "$H/Library/Caches/a..b", "path tries to climb out of its directory"},
        DeleteCase{"a relative path", "Library/Caches/x", "not an absolute path"},
        DeleteCase{"an empty path", "", "not an absolute path"},
        DeleteCase{"a sibling that only shares a text prefix with a root", "$H/Library/Caches2/x",
                   "not inside a location Plenwick is allowed to clean"},
        DeleteCase{"the home folder", "$H", "that is the home folder itself"},
        DeleteCase{"the home folder with a trailing slash", "$H/./", "that is the home folder itself"},
        DeleteCase{"a sibling whose name extends the home's", "$H2/Library/Caches", "outside the home folder"},
        DeleteCase{"the file-system root", "/", "outside the home folder"},
        DeleteCase{"a never-removable component under an allowed root", "$H/Library/Caches/tool/.git/objects",
                   "contains .git, which is never removable"},
        DeleteCase{"the .git of a package checkout itself", "$H/.cargo/registry/src/index/pkg-1.0/.git",
                   "contains .git, which is never removable"},
        DeleteCase{"a package checkout", "$H/.cargo/registry/src/index/pkg-1.0", "allowed"},
        DeleteCase{"the desktop keyring's folder", "$H/.local/share/keyrings/login.keyring",
                   "contains keyrings, which is never removable"},
        DeleteCase{"the password store", "$H/.password-store/mail.gpg",
                   "contains .password-store, which is never removable"},
        DeleteCase{"a key store under an allowed root", "$H/.cache/tool/keyrings",
                   "contains keyrings, which is never removable"},
        DeleteCase{"a forbidden component", "$H/Documents/site/node_modules",
                   "contains Documents, which is never removable"},
        DeleteCase{"a vouched generated folder with a recognised name",
                   "$H/Documents/site/node_modules",
                   "allowed",
                   {},
                   {"$H/Documents/site/node_modules"}},
        DeleteCase{"a vouched generated folder without a recognised name",
                   "$H/Documents/site/stuff",
                   "not a recognised generated directory",
                   {},
                   {"$H/Documents/site/stuff"}},
        DeleteCase{"a vouched generated folder holding .git",
                   "$H/Documents/site/.git/node_modules",
                   "contains .git, which is never removable",
                   {},
                   {"$H/Documents/site/.git/node_modules"}},
        DeleteCase{"a vouched generated folder inside a protected path",
                   "$H/Documents/site/node_modules",
                   "inside a protected path: ~/Documents/site",
                   {"$H/Documents/site"},
                   {"$H/Documents/site/node_modules"}},
        DeleteCase{"a protected path equal to the path",
                   "$H/Library/Caches/tool",
                   "inside a protected path: ~/Library/Caches/tool",
                   {"$H/Library/Caches/tool"}},
        DeleteCase{"a protected path containing the path",
                   "$H/Library/Caches/tool",
                   "inside a protected path: ~/Library/Caches",
                   {"~/Library/Caches/"}},
        DeleteCase{"a protected path inside the path",
                   "$H/Library/Caches",
                   "inside a protected path: ~/Library/Caches/keep",
                   {"$H/Library/Caches/keep"}},
        DeleteCase{"a protected root folder protects everything",
                   "$H/Library/Caches/tool",
                   "inside a protected path: /",
                   {"/"}},
        DeleteCase{"a protected path that is only a text prefix",
                   "$H/Library/Caches/tool",
                   "allowed",
                   {"$H/Library/Cach"}},
        DeleteCase{"a protected path with a parent component is standardised",
                   "$H/Library/Caches/tool",
                   "inside a protected path: ~/Library",
                   {"$H/Library/Caches/../"}},
        DeleteCase{"a protected path outside the home shown unchanged",
                   "$H/Library/Caches/tool",
                   "inside a protected path: $P",
                   {"$P/"}},
        DeleteCase{"a relative protected path is read under the home folder",
                   "$H/Library/Caches/tool",
                   "inside a protected path: ~/Library/Caches",
                   {"Library/Caches"}},
        DeleteCase{"a protected path written through a link",
                   "$H/Library/Caches/real",
                   "inside a protected path: ~/.cache/alias",
                   {"$H/.cache/alias"}},
        DeleteCase{"a protected path written through a link, inside the path",
                   "$H/Library/Caches",
                   "inside a protected path: ~/.cache/alias/keep",
                   {"$H/.cache/alias/keep"}},
        DeleteCase{"a protected path that is a link, the path beside its target",
                   "$H/Library/Caches/realm",
                   "allowed",
                   {"$H/.cache/alias"}},
        // The link itself would go with the folder, wherever it leads.
        DeleteCase{"a protected path that is a link, inside the path",
                   "$H/.cache",
                   "inside a protected path: ~/.cache/alias",
                   {"$H/.cache/alias"}},
        DeleteCase{"the path is a symbolic link", "$H/Library/Caches/link", "that path is a symlink"},
        DeleteCase{"a parent is a link pointing out of the root", "$H/Library/Caches/linkdir/file",
                   "a parent directory is a symlink"},
        DeleteCase{"a parent is a link to another allowed place", "$H/.cache/alias/x",
                   "a parent directory is a symlink"},
        DeleteCase{"a leftover outside the folders applications use",
                   "$H/Library/Preferences/com.vendor.tool.plist",
                   "not directly inside a folder applications leave data in",
                   {},
                   {},
                   {"$H/Library/Preferences/com.vendor.tool.plist"}},
        DeleteCase{"a leftover one level too deep",
                   "$H/Library/Caches/x/com.vendor.tool",
                   "not directly inside a folder applications leave data in",
                   {},
                   {},
                   {"$H/Library/Caches/x/com.vendor.tool"}},
        DeleteCase{"a leftover in Application Support",
                   "$H/Library/Application Support/com.vendor.tool",
                   "allowed",
                   {},
                   {},
                   {"$H/Library/Application Support/com.vendor.tool"}},
        DeleteCase{"a leftover in Saved Application State",
                   "$H/Library/Saved Application State/com.vendor.tool.savedState",
                   "allowed",
                   {},
                   {},
                   {"$H/Library/Saved Application State/com.vendor.tool.savedState"}},
        DeleteCase{"a leftover not named like an application",
                   "$H/Library/Application Support/Tool",
                   "not named like an application's own folder",
                   {},
                   {},
                   {"$H/Library/Application Support/Tool"}},
        DeleteCase{"the same folder unvouched", "$H/Library/Application Support/com.vendor.tool",
                   "not inside a location Plenwick is allowed to clean"},
        DeleteCase{"under no allowed root", "$H/work/project/build",
                   "not inside a location Plenwick is allowed to clean"},
        DeleteCase{"a root-like text that is not a whole component", "$H/.npmrc",
                   "not inside a location Plenwick is allowed to clean"}));

// A home to build the guard with and a path to judge under it; neither is expanded, so the rows
// use literal text.
struct HomeCase {
    const char* name;
    const char* home;
    const char* path;
};

std::ostream& operator<<(std::ostream& out, const HomeCase& c)
{
    return out << c.name;
}

// Each row gives a home the guard cannot work with (empty, the root folder or relative), and the
// test expects every deletion to be refused as outside the home, even a path that would lie under
// the home if the home were taken as written.
class UnusableHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(UnusableHome, RefusesEveryDeletion)
{
    const HomeCase c = GetParam();
    // The one-argument constructor leaves protected paths, generated folders and leftovers empty.
    const SafetyGuard guard(QString::fromUtf8(c.home));
    EXPECT_EQ(answer(guard.verdictForDeleting(QString::fromUtf8(c.path))), QStringLiteral("outside the home folder"));
}

// The tilde row shows that "~" does not stand in for an empty home, and the "home/al" row shows
// that a relative home is not read as "/home/al".
INSTANTIATE_TEST_SUITE_P(Homes, UnusableHome,
                         ::testing::Values(HomeCase{"an empty home", "", "/Library/Caches/tool"},
                                           HomeCase{"an empty home and a tilde path", "", "~/Library/Caches/tool"},
                                           HomeCase{"the root folder as home", "/", "/Library/Caches/tool"},
                                           HomeCase{"the root folder as home, the root itself", "/", "/"},
                                           HomeCase{"a relative home", "home/al", "/home/al/Library/Caches/tool"}));

// Tree checks refuse an unusable home with the same sentence as path checks, even though the tree
// exists on disk and holds nothing protected.
TEST(SafetyGuardTest, AnUnusableHomeRefusesEveryTree)
{
    TempHome home;
    home.file(QStringLiteral(".cache/tool/file"), 10);
    // "tmp" is relative; the loop variable is printed in quotes so that a failure for the empty
    // home can be told apart.
    for (const char* unusable : {"", "/", "tmp"}) {
        const SafetyGuard guard(QString::fromUtf8(unusable));
        EXPECT_EQ(answer(guard.treeVerdict(home.abs(QStringLiteral(".cache/tool")))),
                  QStringLiteral("outside the home folder"))
            << '"' << unusable << '"';
    }
}

// The home is given as a path that is itself a symlink; a path written under that link must still
// count as inside the home, not as a path with a symlink parent.
TEST(SafetyGuardTest, HomeReachedThroughALinkIsStillTheHome)
{
    TempHome real;
    real.dir(QStringLiteral("Library/Caches/tool"));
    QTemporaryDir links;
    // The link is made in a separate temporary folder so it does not point into its own directory.
    const QString linkedHome = links.path() + QStringLiteral("/home");
    // ASSERT rather than EXPECT, since nothing after it means anything if the link could not be
    // made.
    ASSERT_TRUE(QFile::link(real.path(), linkedHome));
    const SafetyGuard guard(linkedHome);
    EXPECT_TRUE(guard.verdictForDeleting(linkedHome + QStringLiteral("/Library/Caches/tool")).isAllowed());
}

TEST(SafetyGuardTest, MissingPathsAreJudgedByTheirText)
{
    // Nothing exists under this home: the rules that read the disk have nothing to object to.
    const SafetyGuard guard(QStringLiteral("/nonexistent/plenwick/morrow"));
    // A two-component allowed root under a home that does not exist; the text rules alone decide,
    // and they allow it.
    EXPECT_TRUE(guard.verdictForDeleting(QStringLiteral("/nonexistent/plenwick/morrow/Library/Caches/x")).isAllowed());
}

// ---------------------------------------------------------------------------------------------
// Commands.

struct CommandCase {
    // May be a bare name or an absolute or relative path; the rows show that only some absolute
    // locations are accepted.
    const char* executable;
    // Compared as an exact sequence: a missing, extra or reordered word makes the invocation
    // unapproved.
    QStringList arguments;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const CommandCase& c)
{
    // Prints the row as a command line so that a failing row can be recognised at once.
    return out << c.executable << ' ' << c.arguments.join(u' ').toStdString();
}

class RunningCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RunningCommand, OnlyApprovedInvocationsRun)
{
    const CommandCase c = GetParam();
    // A home that does not exist is enough here, since these rows judge only the executable and
    // its arguments.
    const SafetyGuard guard(QStringLiteral("/nonexistent/plenwick/morrow"));
    EXPECT_EQ(answer(guard.verdictForRunning(QString::fromUtf8(c.executable), c.arguments)),
              QString::fromUtf8(c.expected));
}

// /usr/bin/env and /usr/bin/xcrun pass their first argument on as the command, so an absolute
// path, a nested env or a "name=value" assignment in that place is refused by name, and no
// argument at all gives "no command given". Executables in /tmp, paths holding ".." and "./" paths
// are untrusted even when their name is approved, while "simctl" alone is accepted with the same
// arguments xcrun takes.
INSTANTIATE_TEST_SUITE_P(
    Commands, RunningCommand,
    ::testing::Values(
        CommandCase{"/usr/bin/env", {"npm", "cache", "clean", "--force"}, "allowed"},
        CommandCase{"/usr/bin/xcrun", {"simctl", "delete", "unavailable"}, "allowed"},
        CommandCase{"pod", {"cache", "clean", "--all"}, "allowed"}, CommandCase{"brew", {"autoremove"}, "allowed"},
        CommandCase{"/opt/homebrew/bin/brew", {"cleanup", "--prune=all"}, "allowed"},
        CommandCase{"docker", {"builder", "prune", "-af"}, "allowed"},
        CommandCase{"docker", {"system", "prune"}, "docker system prune is not an approved invocation"},
        CommandCase{"docker", {"prune", "builder", "-af"}, "docker prune builder -af is not an approved invocation"},
        CommandCase{"docker",
                    {"builder", "prune", "-af", "--all"},
                    "docker builder prune -af --all is not an approved invocation"},
        CommandCase{"npm", {"cache", "clean"}, "npm cache clean is not an approved invocation"},
        CommandCase{"brew", {}, "brew is not an approved invocation"},
        CommandCase{"/tmp/docker", {"builder", "prune", "-af"}, "untrusted executable location"},
        CommandCase{"/usr/local/bin/../bin/brew", {"autoremove"}, "untrusted executable location"},
        CommandCase{"./brew", {"autoremove"}, "untrusted executable location"},
        CommandCase{"/usr/bin/env", {}, "no command given"}, CommandCase{"xcrun", {}, "no command given"},
        CommandCase{"/usr/bin/env",
                    {"/opt/homebrew/bin/brew", "cleanup", "--prune=all"},
                    "/opt/homebrew/bin/brew is not a command Plenwick may run"},
        CommandCase{"/usr/bin/env",
                    {"env", "npm", "cache", "clean", "--force"},
                    "env is not a command Plenwick may run"},
        CommandCase{"/usr/bin/env",
                    {"npm_config_cache=/", "npm", "cache", "clean", "--force"},
                    "npm_config_cache=/ is not a command Plenwick may run"},
        CommandCase{"rm", {"-rf", "/"}, "rm is not a command Plenwick may run"},
        CommandCase{"simctl", {"delete", "unavailable"}, "allowed"}));

// ---------------------------------------------------------------------------------------------
// Findings.

namespace {

// Builds a finding whose removal runs a command; actsOn is the place the command is held to, and
// none is given by default.
CleanupItem commandItem(const QString& executable, const QStringList& arguments,
                        Classification classification = Classification::safe,
                        const std::optional<QString>& actsOn = std::nullopt)
{
    CleanupItem item;
    item.classification = classification;
    item.removal = RemovalStrategy::runCommand(executable, arguments);
    item.actsOn = actsOn;
    return item;
}

// Builds a finding whose removal deletes the given paths; an empty list is allowed here and yields
// "nothing to remove".
CleanupItem deletionItem(const QStringList& paths, Classification classification = Classification::safe)
{
    CleanupItem item;
    item.classification = classification;
    item.removal = RemovalStrategy::deletePaths(paths);
    return item;
}

} // namespace

// Checks how verdict() combines classification, the removal strategy, and the path, command and
// place rules for a whole finding.
TEST(SafetyGuardTest, FindingVerdicts)
{
    TempHome home;
    const QString h = home.path();
    const QString cache = h + QStringLiteral("/Library/Caches/tool");
    // A guard with no protected paths, so the refusals below come only from the built-in rules.
    const SafetyGuard plain(h);

    // A protected classification is refused before the paths are looked at, even though the cache
    // path alone would be allowed.
    EXPECT_EQ(answer(plain.verdict(deletionItem({cache}, Classification::protected_))),
              QStringLiteral("classified protected"));
    // The same holds for a command that would otherwise be approved.
    EXPECT_EQ(answer(plain.verdict(
                  commandItem(QStringLiteral("brew"), {QStringLiteral("autoremove")}, Classification::protected_))),
              QStringLiteral("classified protected"));
    // Both an empty path list and a default-built item, which has no removal set, give the same
    // refusal.
    EXPECT_EQ(answer(plain.verdict(deletionItem({}))), QStringLiteral("nothing to remove"));
    EXPECT_EQ(answer(plain.verdict(CleanupItem())), QStringLiteral("nothing to remove"));
    // Every path must pass; two allowed ones give an allowed finding.
    EXPECT_TRUE(plain.verdict(deletionItem({cache, h + QStringLiteral("/.npm/_cacache")})).isAllowed());
    // The reason given is that of .ssh, the first refused path in list order, not that of the home
    // folder that follows it.
    EXPECT_EQ(answer(plain.verdict(deletionItem({cache, h + QStringLiteral("/.ssh/id"), h}))),
              QStringLiteral("contains .ssh, which is never removable"));
    // The one npm invocation the command table approves, shared by the next three checks.
    const QStringList npmClean{QStringLiteral("npm"), QStringLiteral("cache"), QStringLiteral("clean"),
                               QStringLiteral("--force")};
    // Held to ~/.npm, a place of npm's own, the command is allowed.
    EXPECT_TRUE(plain
                    .verdict(commandItem(QStringLiteral("/usr/bin/env"), npmClean, Classification::safe,
                                         h + QStringLiteral("/.npm")))
                    .isAllowed());
    // A command is approved only together with the place it is held to, one of the tool's own.
    EXPECT_EQ(answer(plain.verdict(commandItem(QStringLiteral("/usr/bin/env"), npmClean))),
              QStringLiteral("Plenwick cannot hold npm to the place it measured, so it did not run it."));
    // A place that is not one of the tool's own is refused, and the sentence names the tool and
    // the full place.
    EXPECT_EQ(answer(plain.verdict(commandItem(QStringLiteral("/usr/bin/env"), npmClean, Classification::safe,
                                               h + QStringLiteral("/Documents/mirror")))),
              QStringLiteral("npm would act on ") + h
                  + QStringLiteral("/Documents/mirror, which is not a place of its own Plenwick may clean"));
    // An unapproved invocation in a finding is refused with the same sentence that
    // verdictForRunning gives.
    EXPECT_EQ(answer(plain.verdict(
                  commandItem(QStringLiteral("docker"), {QStringLiteral("system"), QStringLiteral("prune")}))),
              QStringLiteral("docker system prune is not an approved invocation"));
}

// One protected path and, if set, the place a command is held to; the rows check that a command is
// refused when a location the tool acts on meets the protected path.
struct ToolLocationCase {
    const char* name;
    const char* executable;
    QStringList arguments;
    // Expanded against the home; "~" and "/" are kept as written so the guard reads them itself.
    const char* protectedPath;
    const char* expected;
    // The first character is tested, so an empty string means no place.
    const char* place = ""; // where the command is held to act; none when empty
};

std::ostream& operator<<(std::ostream& out, const ToolLocationCase& c)
{
    return out << c.name;
}

class ProtectedToolLocation : public ::testing::TestWithParam<ToolLocationCase> {};

TEST_P(ProtectedToolLocation, RefusesACommandActingOnAProtectedPlace)
{
    const ToolLocationCase c = GetParam();
    TempHome home;
    // Only one protected path is given; generated folders and leftovers take their defaults.
    const SafetyGuard guard(home.path(), {expand(c.protectedPath, home.path())});
    // *c.place is the string's first character, so "" becomes nullopt and any other text is
    // expanded.
    const std::optional<QString> place = *c.place ? std::optional(expand(c.place, home.path())) : std::nullopt;
    EXPECT_EQ(answer(guard.verdict(
                  commandItem(QString::fromUtf8(c.executable), c.arguments, Classification::safe, place))),
              expand(c.expected, home.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ProtectedToolLocation,
    ::testing::Values(ToolLocationCase{"brew through env, its cache inside the protected path",
                                       "/usr/bin/env",
                                       {"brew", "cleanup", "--prune=all"},
                                       "~/Library/Caches",
                                       "inside a protected path: ~/Library/Caches"},
                      ToolLocationCase{"brew, a protected path inside its prefix",
                                       "brew",
                                       {"autoremove"},
                                       "/usr/local/lib/keep",
                                       "inside a protected path: /usr/local/lib/keep"},
                      ToolLocationCase{"docker, everything protected",
                                       "docker",
                                       {"volume", "prune", "-f"},
                                       "/",
                                       "inside a protected path: /"},
                      ToolLocationCase{"simctl through xcrun",
                                       "/usr/bin/xcrun",
                                       {"simctl", "delete", "unavailable"},
                                       "$H/Library/Developer/CoreSimulator",
                                       "inside a protected path: ~/Library/Developer/CoreSimulator"},
                      ToolLocationCase{"go, its module cache protected",
                                       "go",
                                       {"clean", "-modcache"},
                                       "$H/go",
                                       "inside a protected path: ~/go"},
                      ToolLocationCase{"npm, an unrelated protected path",
                                       "npm",
                                       {"cache", "clean", "--force"},
                                       "$H/.npmrc",
                                       "allowed",
                                       "$H/.npm"},
                      ToolLocationCase{"npm held to a protected place of its own",
                                       "npm",
                                       {"cache", "clean", "--force"},
                                       "$H/.npm",
                                       "inside a protected path: ~/.npm",
                                       "$H/.npm"},
                      ToolLocationCase{"an unknown tool has no locations",
                                       "rm",
                                       {"-rf"},
                                       "/",
                                       "rm is not a command Plenwick may run"}));

// ---------------------------------------------------------------------------------------------
// Directory trees.

class TreeVerdict : public ::testing::Test {
protected:
    // Returns a new guard over the fixture's home with no protected paths, so the tree checks see
    // only the built-in rules.
    SafetyGuard guard() const { return SafetyGuard(home.path()); }
    // Resolves the relative path under the home before asking for the tree verdict.
    QString answerFor(const QString& relative) const { return answer(guard().treeVerdict(home.abs(relative))); }

    TempHome home;
};

// Links in the tree are not followed: one leads out of the home and one to a folder named .ssh,
// and the tree is still allowed.
TEST_F(TreeVerdict, AnOrdinaryTreeWithALinkPointingOutIsAllowed)
{
    QTemporaryDir outside;
    // Makes the target of the second link a real folder with a protected name, so the test would
    // notice if the walk entered it.
    QDir(outside.path()).mkdir(QStringLiteral(".ssh"));
    home.file(QStringLiteral(".cache/tool/a/b/file"), 10);
    home.symlink(outside.path(), QStringLiteral(".cache/tool/a/out"));
    home.symlink(outside.path() + QStringLiteral("/.ssh"), QStringLiteral(".cache/tool/a/keys"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/tool")), QStringLiteral("allowed"));
}

// Each protected name refuses its own subtree, however deep it lies, whether it is a file or a
// folder, and the sentence names it.
TEST_F(TreeVerdict, ProtectedNamesAnywhereAreRefused)
{
    // Files starting with ".env." count as environment files, as ".env" does.
    home.file(QStringLiteral(".cache/a/deep/er/.env.local"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/a")),
              QStringLiteral("The directory contains protected data: .env.local."));
    home.file(QStringLiteral(".cache/b/x/.env"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/b")), QStringLiteral("The directory contains protected data: .env."));
    home.dir(QStringLiteral(".cache/c/x/.ssh"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/c")), QStringLiteral("The directory contains protected data: .ssh."));
    // Keychains is refused here as a plain file, so the name alone decides.
    home.file(QStringLiteral(".cache/d/Keychains"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/d")),
              QStringLiteral("The directory contains protected data: Keychains."));
    home.dir(QStringLiteral(".cache/k/share/keyrings"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/k")),
              QStringLiteral("The directory contains protected data: keyrings."));
    home.file(QStringLiteral(".cache/p/x/.password-store/a.gpg"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/p")),
              QStringLiteral("The directory contains protected data: .password-store."));
    // A tree whose root is itself named .git is refused too.
    home.dir(QStringLiteral(".cache/.git/objects"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/.git")), QStringLiteral("The directory contains protected data: .git."));
    // ".envrc" and "env" are ordinary names.
    home.file(QStringLiteral(".cache/e/.envrc"));
    home.file(QStringLiteral(".cache/e/env"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/e")), QStringLiteral("allowed"));
}

// Inside a package checkout, .git and environment files are tolerated, both in a Cargo registry's
// sources and in Xcode's SourcePackages/checkouts.
TEST_F(TreeVerdict, PackageCheckoutsMayHoldGitAndEnvironmentFiles)
{
    home.dir(QStringLiteral(".cargo/registry/src/index/pkg-1.0/.git/objects"));
    home.file(QStringLiteral(".cargo/registry/src/index/pkg-1.0/.env"));
    EXPECT_EQ(answerFor(QStringLiteral(".cargo/registry")), QStringLiteral("allowed"));

    // The checkout sits several levels below the tree root, under a per-project DerivedData
    // folder.
    home.dir(QStringLiteral("Library/Developer/Xcode/DerivedData/App-x/SourcePackages/checkouts/lib/.git"));
    home.file(QStringLiteral("Library/Developer/Xcode/DerivedData/App-x/SourcePackages/checkouts/lib/.env.example"));
    EXPECT_EQ(answerFor(QStringLiteral("Library/Developer/Xcode/DerivedData")), QStringLiteral("allowed"));

    // The package folder itself is the checkout: a .git beside the packages is not tolerated.
    home.dir(QStringLiteral(".cargo/registry/src/index/.git"));
    EXPECT_EQ(answerFor(QStringLiteral(".cargo/registry")),
              QStringLiteral("The directory contains protected data: .git."));
}

// Yarn's cache holds packages at cache, then version folder, then package; Bun's install cache
// holds them directly in the cache.
TEST_F(TreeVerdict, YarnAndBunCachesMayHoldPackagesWithGitAndEnvironmentFiles)
{
    // A package of the Yarn cache (cache, version folder, package) and of Bun's install cache
    // that ships an example environment file and its own repository.
    home.file(QStringLiteral("Library/Caches/Yarn/v6/npm-dotenv-16.4.5-abc/node_modules/dotenv/.env.example"));
    home.file(QStringLiteral("Library/Caches/Yarn/v6/npm-left-pad-1.3.0-def/.git/HEAD"));
    home.file(QStringLiteral(".bun/install/cache/dotenv@16.4.5/.env.example"));
    home.dir(QStringLiteral(".bun/install/cache/left-pad@1.3.0/.git/objects"));
    EXPECT_EQ(answerFor(QStringLiteral("Library/Caches/Yarn")), QStringLiteral("allowed"));
    EXPECT_EQ(answerFor(QStringLiteral(".bun/install/cache")), QStringLiteral("allowed"));

    // Beside the packages, not inside one, the same names are not tolerated; nor is anything else.
    home.file(QStringLiteral("Library/Caches/Yarn/v6/.env"));
    EXPECT_EQ(answerFor(QStringLiteral("Library/Caches/Yarn")),
              QStringLiteral("The directory contains protected data: .env."));
    home.dir(QStringLiteral(".bun/install/cache/.git"));
    EXPECT_EQ(answerFor(QStringLiteral(".bun/install/cache")),
              QStringLiteral("The directory contains protected data: .git."));
    // Only the cache folder holds packages, so a sibling folder under .bun/install gets no
    // tolerance.
    home.dir(QStringLiteral(".bun/install/other/.git"));
    EXPECT_EQ(answerFor(QStringLiteral(".bun/install")),
              QStringLiteral("The directory contains protected data: .git."));
}

// The checkout tolerance covers .git and environment files only; any other protected name still
// refuses the tree.
TEST_F(TreeVerdict, OnlyGitAndEnvironmentFilesAreToleratedInACheckout)
{
    home.dir(QStringLiteral(".cargo/registry/src/index/pkg-1.0/.ssh"));
    EXPECT_EQ(answerFor(QStringLiteral(".cargo/registry")),
              QStringLiteral("The directory contains protected data: .ssh."));
}

TEST_F(TreeVerdict, MissingPathOrHomeIsNoLongerReadable)
{
    // The tree does not exist, so the walk has nothing to read.
    EXPECT_EQ(answerFor(QStringLiteral(".cache/gone")), QStringLiteral("The path is no longer readable. Scan again."));
    home.dir(QStringLiteral(".cache/here"));
    // A home that does not exist refuses even a tree that does exist, with the same sentence.
    const SafetyGuard missingHome(home.abs(QStringLiteral("no-such-home")));
    EXPECT_EQ(answer(missingHome.treeVerdict(home.abs(QStringLiteral(".cache/here")))),
              QStringLiteral("The path is no longer readable. Scan again."));
}

// A tmpfs mount needs rights the test machine may lack; the mount object reports whether it worked
// and why not.
TEST_F(TreeVerdict, MountedVolumesAreRefused)
{
    home.file(QStringLiteral(".cache/tree/a/file"), 10);
    testkit::TmpfsMount inside(home.abs(QStringLiteral(".cache/tree/a/mnt")));
    if (!inside.ok())
        GTEST_SKIP() << inside.reason().toStdString();
    // A tree that holds a mount point is refused as a whole.
    EXPECT_EQ(answerFor(QStringLiteral(".cache/tree")), QStringLiteral("A mounted volume is inside this directory."));
    // A tree whose root is the mount point is on another volume than the home, and is refused for
    // that.
    EXPECT_EQ(answerFor(QStringLiteral(".cache/tree/a/mnt")), QStringLiteral("The path is on another volume."));
}

// The guard's home is a link to a folder on another volume or another mount; trees under the link
// must be judged against where the link leads, not against the volume the link lives on.
TEST_F(TreeVerdict, AHomeFolderThatIsALinkToAnotherMountIsWhereItLeads)
{
    // "/home/al -> /data/al": the home folder's own place is another volume, or another mount of
    // the same one.
    home.dir(QStringLiteral("source"));
    // The mounts are built by factories so that each one is created inside its own iteration and
    // released by the unique_ptr at the end of that iteration.
    const struct {
        const char* what;
        std::function<std::unique_ptr<testkit::MountPoint>()> mount;
    } places[] = {
        {"another volume", [&] { return std::make_unique<testkit::TmpfsMount>(home.abs(QStringLiteral("volume"))); }},
        {"another mount of this volume",
         [&] {
             return std::make_unique<testkit::BindMount>(home.abs(QStringLiteral("source")),
                                                         home.abs(QStringLiteral("bound")));
         }},
    };
    for (const auto& place : places) {
        // Labels every failure below with the place being tried.
        SCOPED_TRACE(place.what);
        const std::unique_ptr<testkit::MountPoint> data = place.mount();
        // GTEST_SKIP ends the whole test, so if the first kind of mount cannot be made the second
        // is not tried.
        if (!data->ok())
            GTEST_SKIP() << data->reason().toStdString();
        const QString real = data->path() + QStringLiteral("/al");
        // &place - places is the row's index, 0 or 1, giving each iteration its own link name.
        const QString linked = home.abs(QStringLiteral("al-") + QString::number(&place - places));
        // Creates the tree on the mounted side, where the link will lead.
        ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/.cache/tool/a")));
        ASSERT_TRUE(QFile::link(real, linked));
        // The link, not the real folder, is given as the home.
        const SafetyGuard linkedGuard(linked);
        EXPECT_EQ(answer(linkedGuard.verdictForDeleting(linked + QStringLiteral("/.cache/tool"))),
                  QStringLiteral("allowed"));
        // Allowed because the home's volume is taken where the link leads, which is the same
        // volume the tree is on.
        EXPECT_EQ(answer(linkedGuard.treeVerdict(linked + QStringLiteral("/.cache/tool"))), QStringLiteral("allowed"));

        // A link below the home folder still leads off it.
        home.dir(QStringLiteral("elsewhere/tool"));
        // A link inside the linked home that leads back to the temporary home's volume.
        ASSERT_TRUE(QFile::link(home.abs(QStringLiteral("elsewhere")), real + QStringLiteral("/.cache/away")));
        // The tree walk follows the path to its real place and finds another volume.
        EXPECT_EQ(answer(linkedGuard.treeVerdict(linked + QStringLiteral("/.cache/away/tool"))),
                  QStringLiteral("The path is on another volume."));
        // Deletion refuses the same path for its symlink parent, a different rule with its own
        // sentence.
        EXPECT_EQ(answer(linkedGuard.verdictForDeleting(linked + QStringLiteral("/.cache/away/tool"))),
                  QStringLiteral("a parent directory is a symlink"));
    }
}

// Tree paths are standardised before they are judged; the rows show that a misleading form neither
// hides a protected name nor borrows a checkout's tolerance.
TEST_F(TreeVerdict, TheTreeIsJudgedByItsStandardisedPath)
{
    home.dir(QStringLiteral("work/proj/.git/objects"));
    home.dir(QStringLiteral(".cargo/registry/src/index/pkg/sub"));
    QTemporaryDir outside;
    // An .env file outside the home, reachable only through the link; the rows expect the link not
    // to be entered.
    QFile envFile(outside.path() + QStringLiteral("/.env"));
    ASSERT_TRUE(envFile.open(QIODevice::WriteOnly));
    home.symlink(outside.path(), QStringLiteral(".cache/link"));

    // The sentence given to paths that cannot be judged as written: ones holding "..", a zero
    // character, a relative path or an empty string.
    const QString refusedText = QStringLiteral("Could not validate the directory tree.");
    struct Row {
        const char* path;
        QString expected;
    };
    const std::vector<Row> rows{
        // A "." after the name must not hide the name.
        {"work/proj/.git/.", QStringLiteral("The directory contains protected data: .git.")},
        {"work//proj/./.git/", QStringLiteral("The directory contains protected data: .git.")},
        // ".." must not make a repository look like a package checkout.
        {".cargo/registry/src/index/pkg/sub/../../../../../../work/proj/.git", refusedText},
        // Everything after a zero byte would be ignored by the system.
        {".cargo/registry/src/index/pkg/sub<NUL>/../../../../../../work/proj/.git", refusedText},
        // A trailing "/" must not make the walk enter what a link points to.
        {".cache/link/", QStringLiteral("allowed")},
        {".cache/link", QStringLiteral("allowed")},
    };
    // Each row is resolved under the home; a row's zero character is put in after resolving, as in
    // the deletion rows.
    for (const Row& row : rows) {
        QString path = home.abs(QString::fromUtf8(row.path));
        path.replace(QStringLiteral("<NUL>"), QString(QChar(0)));
        // The raw row text is printed on failure, since the expanded path differs for every run.
        EXPECT_EQ(answer(guard().treeVerdict(path)), row.expected) << row.path;
    }
    // A relative path is refused even though the same text under the home would name a real .git.
    EXPECT_EQ(answer(guard().treeVerdict(QStringLiteral("work/proj/.git"))), refusedText);
    EXPECT_EQ(answer(guard().treeVerdict(QString())), refusedText);
}

// A bind mount of a folder on the same volume is still a mount, and is refused as such.
TEST_F(TreeVerdict, BindMountsOfTheSameVolumeAreRefused)
{
    // Documents gets real content so the mount exposes something that must not be deleted through
    // the cache.
    home.file(QStringLiteral("Documents/thesis.txt"), 10);
    home.file(QStringLiteral(".cache/tree/a/file"), 10);
    testkit::BindMount inside(home.abs(QStringLiteral("Documents")), home.abs(QStringLiteral(".cache/tree/a/mnt")));
    if (!inside.ok())
        GTEST_SKIP() << inside.reason().toStdString();
    EXPECT_EQ(answerFor(QStringLiteral(".cache/tree")), QStringLiteral("A mounted volume is inside this directory."));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/tree/a/mnt")), QStringLiteral("The path is on another volume."));
    // A folder created after mounting is visible through the mount and is judged as lying on
    // another volume.
    home.dir(QStringLiteral("Documents/sub"));
    EXPECT_EQ(answerFor(QStringLiteral(".cache/tree/a/mnt/sub")), QStringLiteral("The path is on another volume."));
    // A file beside the mount point, not under it, is unaffected.
    EXPECT_EQ(answerFor(QStringLiteral(".cache/tree/a/file")), QStringLiteral("allowed"));
}

// A folder with no permissions cannot be walked; the check runs in a child as an unprivileged
// user, since a privileged process would read the folder anyway.
TEST_F(TreeVerdict, AnUnreadableFolderCannotBeValidated)
{
    home.file(QStringLiteral(".cache/tree/open/file"), 10);
    home.dir(QStringLiteral(".cache/tree/locked/inner"));
    // Mode 0 takes every permission from the folder, including the right to list or enter it.
    home.chmod(QStringLiteral(".cache/tree/locked"), 0);
    testkit::openUpFolders(home.path());
    const SafetyGuard guard(home.path());
    const QString tree = home.abs(QStringLiteral(".cache/tree"));
    const QString open = home.abs(QStringLiteral(".cache/tree/open"));
    const QString expected = QStringLiteral("Part of the directory cannot be validated.");
    // Warm the guard's tables and text lookup here, so the forked child only walks.
    ASSERT_TRUE(guard.treeVerdict(open).isAllowed());
    // This test program runs no other threads, so the forked child may use the guard.
    const int status = testkit::runUnprivileged([&] {
        // Exit codes 0 to 3 are the child's results; the message below explains each of them.
        if (!guard.treeVerdict(open).isAllowed())
            return 3;
        const SafetyVerdict verdict = guard.treeVerdict(tree);
        if (verdict.isAllowed())
            return 1;
        // An optional reason is compared with the expected text; a different refusal gives 2.
        return verdict.reason() == expected ? 0 : 2;
    });
    // These two statuses mean the child could not be started as an unprivileged user, so the test
    // is skipped instead of failed.
    if (status == 125 || status == -1)
        GTEST_SKIP() << "this machine cannot run a child as an unprivileged user";
    EXPECT_EQ(status, 0) << "1: allowed, 2: another refusal, 3: the readable part was refused";
}

// The file-system reads of the tree check, each failing on demand: a listing cut short by an I/O
// error, a folder the walk cannot open for a reason of its own, a mount that cannot be told.
class FailingTreeAccess : public TreeAccess {
public:
    QByteArray listingCutShortIn; // last component of the folder whose listing fails part-way
    QByteArray walkFailsAt;       // folder whose opening fails as the walk itself does (no descriptors left)
    QByteArray mountUnknownOf;    // entry whose mount cannot be told ("." for the root)

    // When the last component of name equals walkFailsAt, reports EMFILE as an open failure would;
    // any other name, or an empty walkFailsAt, goes to the real access.
    int openDirectory(int parent, const char* name) const override
    {
        if (!walkFailsAt.isEmpty() && lastComponent(name) == walkFailsAt) {
            errno = EMFILE;
            return -1;
        }
        return TreeAccess::openDirectory(parent, name);
    }

    // The folder's path is recovered from its descriptor so that the listing can be matched by
    // name; unmatched folders are listed normally.
    bool list(int folder, const std::function<bool(const char*)>& visit) const override
    {
        if (listingCutShortIn.isEmpty() || lastComponent(pathOf(folder)) != listingCutShortIn)
            return TreeAccess::list(folder, visit);
        // Entries come through until the one named "zz", where the disk reports an error.
        TreeAccess::list(folder, [&](const char* name) { return std::strcmp(name, "zz") != 0 && visit(name); });
        // Whatever the real listing returned, this folder's listing is reported as failed with
        // EIO.
        errno = EIO;
        return false;
    }

    // Reports an unknown mount for the entry named in mountUnknownOf; with ".", only the walk's
    // root, reached as rootName from the current directory, is matched.
    std::optional<quint64> mountId(int folder, const char* name) const override
    {
        // An empty name means the folder itself is asked about, so its own last component is used.
        const QByteArray entry = name[0] ? lastComponent(name) : lastComponent(pathOf(folder));
        if (!mountUnknownOf.isEmpty()
            && (entry == mountUnknownOf || (mountUnknownOf == "." && folder == AT_FDCWD && entry == rootName)))
            return std::nullopt;
        return TreeAccess::mountId(folder, name);
    }

    // The last component of the tree root, used only when mountUnknownOf is ".".
    QByteArray rootName;

private:
    // lastIndexOf gives -1 when there is no '/', so the whole text is kept: "a/b/half" gives
    // "half" and "half" gives "half".
    static QByteArray lastComponent(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }
    // Reads the path the kernel records for the descriptor from /proc/self/fd, so it works only
    // where that folder exists.
    static QByteArray pathOf(int fd)
    {
        // One byte is kept back from readlink; a longer path comes back cut off.
        char target[4096] = {};
        const ssize_t n =
            ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target - 1);
        // An error or an empty result gives an empty array, which never matches a configured name.
        return n > 0 ? QByteArray(target, n) : QByteArray();
    }
};

struct FaultCase {
    const char* what;
    const char* secret; // where a folder that must never go lies in the tree
    // Each of the three fields is copied into FailingTreeAccess, and an empty string switches that
    // failure off.
    const char* listingCutShortIn;
    const char* walkFailsAt;
    const char* mountUnknownOf;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c)
{
    return out << c.what;
}

// Names rows by their index, so the array must list as many names as there are rows, and in the
// same order.
std::string faultCaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    static const char* const names[] = {"NothingFails", "ListingCutShort", "WalkFails", "FolderMountUnknown",
                                        "RootMountUnknown"};
    return names[info.index];
}

class TreeVerdictFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TreeVerdictFaults, AnythingTheWalkCouldNotReadRefusesTheTree)
{
    const FaultCase c = GetParam();
    TempHome home;
    // The secret lies where only a complete walk finds it: in the part of a listing that never
    // came, below the folder the walk failed to open, below the folder whose mount is unknown.
    home.file(QStringLiteral(".cache/tree/a/file"), 10);
    // Gives half an entry other than zz, so its listing returns something before it stops.
    home.dir(QStringLiteral(".cache/tree/half/a-first"));
    home.dir(QStringLiteral(".cache/tree/deep/inner"));
    // The secret holds .ssh in each row, placed where the row's failure hides it from the walk.
    home.dir(QStringLiteral(".cache/tree/") + QString::fromUtf8(c.secret));
    // The guard keeps the access through a shared pointer, so the test can set it up before
    // handing it over.
    auto access = std::make_shared<FailingTreeAccess>();
    access->listingCutShortIn = c.listingCutShortIn;
    access->walkFailsAt = c.walkFailsAt;
    access->mountUnknownOf = c.mountUnknownOf;
    // Lets the "." row match the walk's root, .cache/tree.
    access->rootName = "tree";
    // Without faults the secrets refuse the tree for what they are; hidden, they must still refuse it.
    home.dir(QStringLiteral(".cache/plain/a"));
    SafetyGuard guard(home.path());
    // Replaced after construction and before any verdict is asked for, so every read of both walks
    // goes through the failing access.
    guard.treeAccess = access;
    // Shows the failing access still lets an untouched tree through.
    EXPECT_EQ(answer(guard.treeVerdict(home.abs(QStringLiteral(".cache/plain")))), QStringLiteral("allowed"));
    EXPECT_EQ(answer(guard.treeVerdict(home.abs(QStringLiteral(".cache/tree")))), QString::fromUtf8(c.expected));
}

// The first row shows the secret refuses the tree when nothing fails; each later row hides it, and
// a walk that could not finish refuses with the general sentence instead of allowing the tree.
INSTANTIATE_TEST_SUITE_P(Cases, TreeVerdictFaults,
                         ::testing::Values(FaultCase{"nothing fails", "half/zz/.ssh", "", "", "",
                                                     "The directory contains protected data: .ssh."},
                                           FaultCase{"a listing cut short", "half/zz/.ssh", "half", "", "",
                                                     "Could not validate the directory tree."},
                                           FaultCase{"the walk fails of itself", "deep/.ssh", "", "deep", "",
                                                     "Could not validate the directory tree."},
                                           FaultCase{"a folder's mount cannot be told", "deep/.ssh", "", "", "deep",
                                                     "Could not validate the directory tree."},
                                           FaultCase{"the tree's own mount cannot be told", "deep/.ssh", "", "", ".",
                                                     "Could not validate the directory tree."}),
                         faultCaseName);

// Pins the table sizes and end entries, so any change to a table must update this test;
// neverRemovable is compared as an ordered list.
TEST(SafetyGuardTest, TablesHoldTheirEntries)
{
    ASSERT_EQ(SafetyGuard::allowedRoots().size(), 29);
    EXPECT_EQ(SafetyGuard::allowedRoots().first(), QStringLiteral(".pub-cache/hosted"));
    EXPECT_EQ(SafetyGuard::allowedRoots().last(), QStringLiteral(".local/share/pnpm"));
    EXPECT_EQ(SafetyGuard::forbiddenComponents().size(), 13);
    EXPECT_EQ(SafetyGuard::neverRemovable(),
              (QStringList{".git", ".ssh", ".gnupg", ".aws", ".kube", "Keychains", "keyrings", ".password-store"}));
    EXPECT_EQ(SafetyGuard::allowedCommands().size(), 8);
    // docker has four approved invocations, one of them being "builder prune -af".
    EXPECT_EQ(SafetyGuard::allowedCommands().value(QStringLiteral("docker")).size(), 4);
}

// Equality compares the finished reason text, so a template with "%@" filled from its arguments
// equals the same sentence written out.
TEST(SafetyVerdictTest, EqualityComparesReasons)
{
    EXPECT_EQ(SafetyVerdict::allowed(), SafetyVerdict::allowed());
    EXPECT_EQ(SafetyVerdict::refused(QStringLiteral("contains %@, which is never removable"), {QStringLiteral(".git")}),
              SafetyVerdict::refused(QStringLiteral("contains .git, which is never removable")));
    EXPECT_FALSE(SafetyVerdict::refused(QStringLiteral("a")) == SafetyVerdict::refused(QStringLiteral("b")));
    EXPECT_FALSE(SafetyVerdict::allowed() == SafetyVerdict::refused(QStringLiteral("a")));
    // An allowed verdict carries no reason, which is why answer() tests isAllowed() before
    // dereferencing.
    EXPECT_FALSE(SafetyVerdict::allowed().reason().has_value());
}

} // namespace plenwick
