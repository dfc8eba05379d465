/*
 * Checks what a Worktree says about itself: its state sentence, whether it counts as spent, and
 * the command that removes it. A table built with make shows the order in which the states outrank
 * one another. A prunable record outranks an unfinished reading, that outranks a lock, and a lock
 * outranks held work. In this table only the complete, unlocked worktree holding nothing is spent.
 */
#include "Projects/Worktree.h"

#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

namespace {
using testkit::s;

// The path contains a space, so every removal command must quote it. lastUsed starts unset, which
// DaysSinceUse relies on. The counts and flags choose the state under test.
Worktree make(bool locked, std::optional<QString> prunable, qint64 modified, qint64 untracked, qint64 localOnly,
              bool complete)
{
    return Worktree{s("/p/wt one"), s("topic"), locked,    prunable, std::nullopt,
                    modified,       untracked,  localOnly, complete};
}
} // namespace

struct StateCase {
    const char* what;
    Worktree worktree;
    QString state;
    bool spent;
    const char* removal;
};

std::ostream& operator<<(std::ostream& out, const StateCase& c)
{
    return out << c.what;
}

class WorktreeState : public ::testing::TestWithParam<StateCase> {};

TEST_P(WorktreeState, DescribesWhatTheWorktreeHolds)
{
    const StateCase c = GetParam();
    // The "holds work" expectation is built from the same localised and pluralised pieces the code
    // uses, so it follows any wording change in those helpers.
    EXPECT_EQ(c.worktree.state(), c.state);
    EXPECT_EQ(c.worktree.isSpent(), c.spent);
    EXPECT_EQ(c.worktree.removalCommand(), s(c.removal));
}

// A prunable worktree is removed with a prune because its folder is gone; every other case removes
// it by its quoted path.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorktreeState,
    ::testing::Values(
        StateCase{"prunable wins", make(true, s("gone"), 3, 1, 1, false),
                  s("The folder is gone; only git's record of it is left"), false, "git worktree prune"},
        StateCase{"incomplete before locked", make(true, std::nullopt, 0, 0, 0, false),
                  s("Plenwick could not finish reading this worktree, so it makes no claim about it"), false,
                  "git worktree remove '/p/wt one'"},
        StateCase{"locked and clean", make(true, std::nullopt, 0, 0, 0, true), s("Locked, so git will not remove it"),
                  false, "git worktree remove '/p/wt one'"},
        StateCase{"holds work", make(false, std::nullopt, 2, 1, 3, true),
                  CoreStrings::localizedf(s("Holds %@"),
                                          Plural::changes(2) + s(", ") + Plural::untracked(1) + s(", ")
                                              + CoreStrings::localizedf(s("%@ on no remote"), Plural::commits(3))),
                  false, "git worktree remove '/p/wt one'"},
        StateCase{"only commits", make(false, std::nullopt, 0, 0, 1, true),
                  CoreStrings::localizedf(s("Holds %@"),
                                          CoreStrings::localizedf(s("%@ on no remote"), Plural::commits(1))),
                  false, "git worktree remove '/p/wt one'"},
        StateCase{"clean", make(false, std::nullopt, 0, 0, 0, true), s("Clean, and every commit is on a remote"), true,
                  "git worktree remove '/p/wt one'"}));

// daysSinceUse has no value without a last-use time. It counts whole days, so an hour ago gives 0,
// and a future time goes negative: two days ahead gives -2.
TEST(WorktreeTests, DaysSinceUse)
{
    const QDateTime now(QDate(2025, 6, 10), QTime(12, 0));
    Worktree w = make(false, std::nullopt, 0, 0, 0, true);
    EXPECT_EQ(w.daysSinceUse(now), std::nullopt);
    w.lastUsed = now.addSecs(-3600);
    EXPECT_EQ(w.daysSinceUse(now), 0);
    w.lastUsed = now.addDays(2);
    EXPECT_EQ(w.daysSinceUse(now), -2);
}

} // namespace plenwick
