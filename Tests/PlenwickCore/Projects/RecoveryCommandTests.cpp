/*
 * Checks RecoveryCommand's shell quoting and command display. Words made only of letters, digits
 * and the punctuation in the first case stay bare. Any other word, the empty word included, is
 * wrapped in single quotes. An embedded quote is closed, escaped and reopened.
 */
#include "Projects/RecoveryCommand.h"

#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

namespace {

using testkit::s;

TEST(RecoveryCommandTests, ShellQuoting)
{
    // Each pair is a raw word and its expected quoted form. The newline case shows that control
    // characters are kept as they are, inside the quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"abcXYZ019_@%+=:,./-", "abcXYZ019_@%+=:,./-"},
        {"First commit", "'First commit'"},
        {"<url>", "'<url>'"},
        {"", "''"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"a;b", "'a;b'"},
        {"café", "'café'"},
        {"line\nbreak", "'line\nbreak'"},
    };
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(RecoveryCommand::shellQuoted(s(word)), s(quoted)) << word;
}

TEST(RecoveryCommandTests, DisplayQuotesEveryWord)
{
    const RecoveryCommand command{s("git"), {s("-C"), s("/home/al/my app"), s("commit"), s("-m"), s("First commit")}};
    EXPECT_EQ(command.display(), s("git -C '/home/al/my app' commit -m 'First commit'"));
}

TEST(RecoveryCommandTests, OperandThatLooksLikeAnOptionFollowsDoubleDash)
{
    EXPECT_EQ(RecoveryCommand::gitWithOperand({s("clone")}, s("https://h/x")).arguments,
              (QStringList{s("clone"), s("https://h/x")}));
    // A dash-led operand gets a separating -- so git cannot read it as an option, while the URL
    // operand above is passed with no separator.
    EXPECT_EQ(RecoveryCommand::gitWithOperand({s("worktree"), s("remove")}, s("-f")).display(),
              s("git worktree remove -- -f"));
}

} // namespace
} // namespace plenwick
