#include "Projects/ProjectDisposal.h"

#include "Support/CoreStrings.h"
#include "Support/Plural.h"

#include "Support/QtValues.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

using Verdict = ProjectDisposal::Verdict;

namespace {

using testkit::s;

const QString kURL = s("https://example.invalid/me/lantern.git");

GitState repository(qint64 modified = 0, qint64 untracked = 0, qint64 localOnly = 0, bool stashes = false,
                    QStringList remotes = {s("origin")}, std::optional<QString> upstream = s("origin/main"),
                    qint64 unpushed = 0)
{
    GitState git(true, remotes, s("main"), upstream, unpushed, modified, untracked, stashes);
    git.localOnlyCommits = localOnly;
    if (!remotes.isEmpty())
        git.remoteURLs = {kURL, s("git@example.invalid:me/other.git")};
    return git;
}

Project withGit(const std::optional<GitState>& git)
{
    std::optional<ProjectSafety> safety;
    if (git)
        safety = ProjectSafety(ProjectSafety::Confidence::likely, {}, *git);
    return Project(s("/work/lantern"), s("lantern"), {}, std::nullopt, {}, {}, safety, std::nullopt);
}

Worktree linked()
{
    Worktree tree;
    tree.path = s("/work/lantern-feature");
    return tree;
}

struct DisposalCase {
    const char* what;
    std::optional<GitState> git;
    Verdict expected;
};

std::ostream& operator<<(std::ostream& out, const DisposalCase& c)
{
    return out << c.what;
}

GitState incomplete()
{
    GitState git = repository(4, 4, 4, true);
    git.inspectionComplete = false;
    return git;
}

GitState notRepository()
{
    GitState git = GitState::notARepository();
    git.modifiedFiles = 3;
    return git;
}

GitState unlisted(qint64 modified)
{
    GitState git = repository(modified);
    git.worktreesListed = false;
    return git;
}

GitState withoutAddresses()
{
    GitState git = repository();
    git.remoteURLs.clear();
    return git;
}

GitState withWorktree()
{
    GitState git = repository();
    git.worktrees = {linked()};
    return git;
}

GitState withCredentials()
{
    GitState git = repository();
    git.remoteURLs = {s("https://me:s3cret@example.invalid/me/lantern.git")};
    return git;
}

class Disposal : public ::testing::TestWithParam<DisposalCase> {};

TEST_P(Disposal, VerdictFromTheStoredEvidence)
{
    EXPECT_EQ(ProjectDisposal::assess(withGit(GetParam().git)).verdict, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Disposal,
    ::testing::Values(
        DisposalCase{"no safety data", std::nullopt, Verdict::unknown()},
        DisposalCase{"inspection did not finish", incomplete(), Verdict::unknown()},
        DisposalCase{"not a repository, whatever it counts", notRepository(), Verdict::notTracked()},
        DisposalCase{"clean, tracked, with an address", repository(), Verdict::elsewhere(kURL)},
        DisposalCase{"remote listed but no address known", withoutAddresses(), Verdict::unknown()},
        DisposalCase{"worktree listing failed on a clean repository", unlisted(0), Verdict::unknown()},
        DisposalCase{"worktree listing failed with changes too", unlisted(2), Verdict::unknown()},
        DisposalCase{"changes, local-only commits and a stash", repository(3, 0, 2, true),
                     Verdict::onlyHere({Plural::changes(3),
                                        CoreStrings::localizedf(s("%@ on no remote"), Plural::commits(2)),
                                        CoreStrings::localized(s("stashed changes"))})},
        DisposalCase{"untracked entries", repository(0, 5), Verdict::onlyHere({Plural::untracked(5)})},
        DisposalCase{"no remote, unpushed counted nowhere", repository(0, 0, 0, false, {}, std::nullopt, 4),
                     Verdict::onlyHere({CoreStrings::localized(s("no remote to clone from"))})},
        DisposalCase{"remote without upstream, unpushed ignored",
                     repository(0, 0, 0, false, {s("origin")}, std::nullopt, 4),
                     Verdict::onlyHere({CoreStrings::localized(s("a branch that tracks nothing"))})},
        DisposalCase{"unpushed commits", repository(0, 0, 0, false, {s("origin")}, s("origin/main"), 2),
                     Verdict::onlyHere({CoreStrings::localizedf(s("%@ not pushed"), Plural::commits(2))})},
        DisposalCase{"one linked worktree", withWorktree(), Verdict::onlyHere({Plural::worktreesDepending(1)})},
        DisposalCase{"credentials never reach the verdict", withCredentials(),
                     Verdict::elsewhere(s("https://example.invalid/me/lantern.git"))}));

TEST(ProjectDisposalTests, UnknownClaimsNothing)
{
    const ProjectDisposal disposal = ProjectDisposal::assess(withGit(incomplete()));
    EXPECT_EQ(disposal.headline(), s("Plenwick could not read this project's Git state"));
    EXPECT_EQ(disposal.consequence(),
              s("Nothing is claimed either way. Check the project yourself before removing anything."));
    EXPECT_EQ(disposal.recoveryCommand(), std::nullopt);
    EXPECT_FALSE(disposal.isElsewhere());
    EXPECT_FALSE(disposal.repeatsEvidence());
}

TEST(ProjectDisposalTests, ElsewhereOffersAClone)
{
    const ProjectDisposal disposal = ProjectDisposal::assess(withGit(repository()));
    EXPECT_TRUE(disposal.isElsewhere());
    EXPECT_EQ(disposal.headline(), s("Everything here is also somewhere else"));
    EXPECT_EQ(disposal.consequence(), CoreStrings::localizedf(s("Removing the folder costs a clone from %@."), kURL));
    EXPECT_EQ(disposal.recoveryCommand(), s("git clone ") + kURL);
}

TEST(ProjectDisposalTests, OnlyHereRepeatsItsReasons)
{
    const ProjectDisposal disposal = ProjectDisposal::assess(withGit(repository(3, 0, 2, true)));
    EXPECT_EQ(disposal.headline(), s("Some of this exists only here"));
    EXPECT_EQ(disposal.consequence(),
              CoreStrings::localizedf(s("Removing the folder loses %@."), disposal.verdict.reasons.join(s(", "))));
    EXPECT_TRUE(disposal.repeatsEvidence());
    EXPECT_EQ(disposal.recoveryCommand(), std::nullopt);
}

TEST(ProjectDisposalTests, NotTrackedIsTheOnlyCopy)
{
    const ProjectDisposal disposal = ProjectDisposal::assess(withGit(GitState::notARepository()));
    EXPECT_EQ(disposal.headline(), s("This folder is not in version control"));
    EXPECT_EQ(disposal.consequence(),
              s("There is no remote, no history and no command that brings this back. Whatever is "
                "here is the only copy."));
}

TEST(ProjectDisposalTests, CloneCommandIsQuotedAndFreeOfSecrets)
{
    const auto cloneOf = [](const QString& url) {
        GitState git = repository();
        git.remoteURLs = {url};
        return ProjectDisposal::assess(withGit(git)).recoveryCommand().value_or(QString());
    };
    EXPECT_EQ(cloneOf(s("/srv/git/my repo")), s("git clone '/srv/git/my repo'"));
    EXPECT_EQ(cloneOf(s("/srv/x; rm -rf ~")), s("git clone '/srv/x; rm -rf ~'"));
    EXPECT_EQ(cloneOf(s("https://tok3n@example.invalid/a.git")), s("git clone https://example.invalid/a.git"));
    EXPECT_EQ(cloneOf(s("--upload-pack=touch /tmp/x")), s("git clone -- '--upload-pack=touch /tmp/x'"));
}

} // namespace
} // namespace plenwick
