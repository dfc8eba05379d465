/*
 * Checks RecoveryGuard, which approves a recovery command only when it matches one of two composed
 * shapes word for word. The first is a gh call that creates a private repository from the project
 * folder. The second is a git push of all branches with the upstream set. A parameterised table
 * runs commands and project paths against one home folder and expects either approval or one exact
 * refusal sentence. A separate test probes the folder-name rule on its own.
 */
#include "Projects/RecoveryGuard.h"

#include "Support/QtValues.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

namespace {

using testkit::s;

// Every table case is judged against this home folder, and its projects must lie strictly beneath
// it: the home folder itself is refused.
const QString kHome = s("/home/al");
// The test body compares against this sentinel to choose between an approval check and a reason
// check. The other constants are the exact refusal sentences, so rewording a message in the guard
// breaks these cases.
const char* kAllowed = "allowed";
const char* kOutside = "that project is not inside the home folder";
const char* kBadName = "that folder's name cannot be used as a repository name";
const char* kNotRepoCommand = "that is not the repository command Plenwick composes";
const char* kOnlyTwo = "Plenwick only creates a private repository or pushes what is already committed";
const char* kNotPush = "that is not the push command Plenwick composes";

// Builds the creation command the guard accepts. The repository name is the last path segment, so
// /home/al/Projects/app gives app. Extra words go after --push, which lets a case show that any
// added word is refused.
RecoveryCommand gh(const QString& path, const QStringList& extra = {})
{
    const QString name = path.section(u'/', -1);
    QStringList arguments{s("repo"), s("create"), name, s("--private"), s("--source=") + path, s("--push")};
    return {s("gh"), arguments + extra};
}

// Builds the accepted push command. The remote can vary, so cases can try a remote that reads as
// an option or one that contains a slash.
RecoveryCommand push(const QString& path, const QString& remote = s("origin"))
{
    return {s("git"), {s("-C"), path, s("push"), s("--all"), s("--set-upstream"), remote}};
}

struct GuardCase {
    const char* what;
    RecoveryCommand command;
    QString project;
    const char* expected;
};

// Prints only the case description, so a failing parameter is named readably in the test output.
std::ostream& operator<<(std::ostream& out, const GuardCase& c)
{
    return out << c.what;
}

class Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, ApprovesOnlyTheTwoComposedCommands)
{
    const GuardCase c = GetParam();
    const SafetyVerdict verdict = RecoveryGuard::verdict(c.command, c.project, kHome);
    // A refusal must equal the expected sentence exactly, wrapped in an optional, because reason()
    // gives no value for an approved command.
    if (QString::fromUtf8(c.expected) == s(kAllowed))
        EXPECT_TRUE(verdict.isAllowed());
    else
        EXPECT_EQ(verdict.reason(), std::optional<QString>(s(c.expected)));
}

const QString kApp = s("/home/al/Projects/app");
// A final folder name of exactly 100 characters is the longest accepted. kTooLong, at 101, must be
// refused as a bad name.
const QString kLong = s("/home/al/") + QString(100, u'a');
const QString kTooLong = s("/home/al/") + QString(101, u'a');

// Tools other than bare git or gh get the "only two" reason, as does git without -C. Paths with a
// .. anywhere, paths outside home and home itself are outside, even when .. sits inside a folder
// name. A bad final name refuses a push too. Any other change from the exact word list gets the
// reason for that command, including a path with a trailing /. or a missing --set-upstream. The
// tilde row shows that the project may be given as ~/app while the command holds the expanded
// path.
INSTANTIATE_TEST_SUITE_P(
    Table, Guard,
    ::testing::Values(
        GuardCase{"the forge command", gh(kApp), kApp, kAllowed},
        GuardCase{"the push command", push(kApp), kApp, kAllowed},
        GuardCase{"a push to another plain remote", push(kApp, s("fork")), kApp, kAllowed},
        GuardCase{"a push to a remote that reads as an option", push(kApp, s("--receive-pack=touch /tmp/x")), kApp,
                  kNotPush},
        GuardCase{"a push to a remote with a slash", push(kApp, s("team/x")), kApp, kNotPush},
        GuardCase{"the older push without an upstream",
                  {s("git"), {s("-C"), kApp, s("push"), s("--all")}},
                  kApp,
                  kNotPush},
        GuardCase{"a public repository",
                  {s("gh"), {s("repo"), s("create"), s("app"), s("--public"), s("--source=") + kApp, s("--push")}},
                  kApp,
                  kNotRepoCommand},
        GuardCase{"an internal repository",
                  {s("gh"), {s("repo"), s("create"), s("app"), s("--internal"), s("--source=") + kApp, s("--push")}},
                  kApp,
                  kNotRepoCommand},
        GuardCase{"an extra word", gh(kApp, {s("--clone")}), kApp, kNotRepoCommand},
        GuardCase{"words in another order",
                  {s("gh"), {s("repo"), s("create"), s("app"), s("--source=") + kApp, s("--private"), s("--push")}},
                  kApp,
                  kNotRepoCommand},
        GuardCase{"initialise", {s("git"), {s("-C"), kApp, s("init")}}, kApp, kNotPush},
        GuardCase{"commit", {s("git"), {s("-C"), kApp, s("commit"), s("-m"), s("Work in progress")}}, kApp, kNotPush},
        GuardCase{"plain publish",
                  {s("git"), {s("-C"), kApp, s("remote"), s("add"), s("origin"), s("<url>")}},
                  kApp,
                  kNotPush},
        GuardCase{"git without -C", {s("git"), {s("push"), s("--all")}}, kApp, kOnlyTwo},
        GuardCase{"another tool", {s("rm"), {s("-rf"), kApp}}, kApp, kOnlyTwo},
        GuardCase{"gh by its full path", {s("/usr/bin/gh"), gh(kApp).arguments}, kApp, kOnlyTwo},
        GuardCase{"a path with ..", push(s("/home/al/x/../app")), s("/home/al/x/../app"), kOutside},
        GuardCase{".. inside a folder name", push(s("/home/al/a..b")), s("/home/al/a..b"), kOutside},
        GuardCase{"outside the home folder", push(s("/srv/app")), s("/srv/app"), kOutside},
        GuardCase{"a sibling of the home folder", push(s("/home/alice/app")), s("/home/alice/app"), kOutside},
        GuardCase{"the home folder itself", push(kHome), kHome, kOutside},
        GuardCase{"a name with a space", push(s("/home/al/my app")), s("/home/al/my app"), kBadName},
        GuardCase{"a name of 101 characters", push(kTooLong), kTooLong, kBadName},
        GuardCase{"a name of 100 characters", push(kLong), kLong, kAllowed},
        GuardCase{"a name of letters of another script", push(s("/home/al/café")), s("/home/al/café"), kAllowed},
        GuardCase{"a name of digits", push(s("/home/al/2048")), s("/home/al/2048"), kAllowed},
        GuardCase{"a name beginning with a dot", push(s("/home/al/.app")), s("/home/al/.app"), kBadName},
        GuardCase{"a name beginning with an underscore", push(s("/home/al/_app")), s("/home/al/_app"), kBadName},
        GuardCase{"a name beginning with a dash", push(s("/home/al/-app")), s("/home/al/-app"), kBadName},
        GuardCase{"a path not in standard form (push)", push(s("/home/al/app/.")), s("/home/al/app/."), kNotPush},
        GuardCase{"a path not in standard form (forge)", gh(s("/home/al/app/.")), s("/home/al/app/."), kNotRepoCommand},
        GuardCase{"a tilde path", push(s("/home/al/app")), s("~/app"), kAllowed}));

// Names of 1 to 100 characters are accepted, in any script, and may hold dots, dashes and
// underscores after the first character. A leading dot, dash or underscore is refused, as are
// spaces, slashes, semicolons and dollar signs.
TEST(RecoveryGuardTests, SafeNames)
{
    for (const char* name : {"app", "My-App_2.0", "café", "2048", "проект", "a"})
        EXPECT_TRUE(RecoveryGuard::isSafeName(s(name))) << name;
    for (const char* name : {"", "my app", ".app", "-app", "_app", "a/b", "a;b", "app$"})
        EXPECT_FALSE(RecoveryGuard::isSafeName(s(name))) << name;
    EXPECT_TRUE(RecoveryGuard::isSafeName(QString(100, u'x')));
    EXPECT_FALSE(RecoveryGuard::isSafeName(QString(101, u'x')));
    // "é" written as "e" and a combining accent is one character.
    EXPECT_TRUE(RecoveryGuard::isSafeName(s("cafe\u0301")));
}

} // namespace
} // namespace plenwick
