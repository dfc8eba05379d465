/*
 * These tests check how Cleaner reads what cleaning tools print. reclaimedBytes and reportedFreed
 * turn a tool's printed total into a byte count, and failureReason picks the lines that explain a
 * failure. The smaller helpers give the first line of output, the tool's name and the phrases to
 * watch for, and the failure line for a path under the home folder. Most checks are tables: each
 * row holds a label, an input and the expected result. For the parameterised suites, gtest prints
 * the label when a row fails.
 */
#include "Cleaning/Cleaner.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

#include <ostream>

namespace plenwick {

using testkit::s;

namespace {

// One row for reclaimedBytes. `bytes` is std::nullopt when the output states no sure size, which
// is a different outcome from a genuine zero.
struct ReclaimedCase {
    const char* what;
    const char* output;
    // Sizes use decimal units, so "1.5GB" reads as 1.5 × 10^9 = 1500000000 and "3MB" as 3000000.
    std::optional<quint64> bytes;
};

// Prints only the label, so gtest names a failing parameter by its description instead of dumping
// the struct's raw fields.
std::ostream& operator<<(std::ostream& out, const ReclaimedCase& c)
{
    return out << c.what;
}

struct ReasonCase {
    const char* what;
    const char* error;
    // An empty optional means failureReason must return std::nullopt; otherwise the wrapped text
    // is the exact reason expected.
    std::optional<const char*> reason;
};

std::ostream& operator<<(std::ostream& out, const ReasonCase& c)
{
    return out << c.what;
}

} // namespace

class ReclaimedSpace : public ::testing::TestWithParam<ReclaimedCase> {};

TEST_P(ReclaimedSpace, IsReadFromTheFirstLineThatNamesIt)
{
    // The comparison is between optionals, so returning 0 where std::nullopt is expected fails
    // just as a wrong number does.
    EXPECT_EQ(Cleaner::reclaimedBytes(s(GetParam().output)), GetParam().bytes);
}

// A zero is accepted loosely: any letter case, a tab, no unit, a no-break space, or a lone "b". A
// non-zero size must have its unit right after the digits, so "12 MB" gives nothing. A zero ending
// in CR LF still counts, but "1.5GB" followed by CR LF does not. Only the first line naming the
// phrase decides the result: "n/a" there yields std::nullopt even though a later line says 3MB.
INSTANTIATE_TEST_SUITE_P(
    Table, ReclaimedSpace,
    ::testing::Values(
        ReclaimedCase{"a docker prune", "Deleted Images:\nuntagged: x\n\nTotal reclaimed space: 1.5GB\n", 1500000000},
        ReclaimedCase{"a genuine zero", "Total reclaimed space: 0B", 0},
        ReclaimedCase{"a zero in other letters", "total RECLAIMED SPACE: 0.00 kB", 0},
        ReclaimedCase{"a zero with a tab and no unit", "Reclaimed space:\t0\t", 0},
        ReclaimedCase{"a space before the unit", "Total reclaimed space: 12 MB", std::nullopt},
        ReclaimedCase{"no size", "reclaimed space: n/a", std::nullopt},
        ReclaimedCase{"no phrase", "Deleted 3 images\n", std::nullopt},
        ReclaimedCase{"only the first line counts", "reclaimed space: n/a\nTotal reclaimed space: 3MB", std::nullopt},
        ReclaimedCase{"a later line after one without", "freed\nTotal reclaimed space: 3MB\n", 3000000},
        ReclaimedCase{"a zero ending in CR LF", "Total reclaimed space: 0B\r\n", 0},
        ReclaimedCase{"a size ending in CR LF", "Total reclaimed space: 1.5GB\r\n", std::nullopt},
        ReclaimedCase{"a zero followed by two CRs", "Total reclaimed space: 0B\r\r\n", std::nullopt},
        ReclaimedCase{"a zero with a no-break space", "Total reclaimed space: 0\u00a0B", 0},
        ReclaimedCase{"a zero and a lower-case unit only", "Total reclaimed space: 0b", 0},
        ReclaimedCase{"zeros that are not a zero", "Total reclaimed space: 00B", std::nullopt},
        ReclaimedCase{"a zero with a fraction of nothing", "Total reclaimed space: 0.B", std::nullopt}));

// Docker's prunes print their total in two forms: the client's own ("Total reclaimed space:") and,
// for the build cache where the builder plugin runs it, the plugin's ("Total:", a tab, the size).
// Only a line that begins with the total of the command that ran counts: above it docker prints
// what the engine names, which may hold a line break and any text. Lines that disagree, or one
// that names no size, say nothing sure. The plugin's form is docker's alone: another tool's
// "Total:" line says nothing of space.
TEST(FreedSpace, IsReadOnlyFromTheTotalOfTheCommandThatRan)
{
    // The same tool with two different commands. Only the builder prune accepts the plugin's
    // "Total:" form; the image prune rejects it.
    const QStringList builder{s("builder"), s("prune"), s("-af")};
    const QStringList images{s("image"), s("prune"), s("-a"), s("-f")};
    const struct {
        const char* tool;
        QStringList arguments;
        const char* output;
        std::optional<quint64> bytes;
    } cases[] = {
        {"docker", builder, "Deleted build cache objects:\nabc\n\nTotal reclaimed space: 1.235MB\n", 1235000},
        {"docker", builder, "ID\tRECLAIMABLE\tSIZE\tLAST ACCESSED\nx1\ttrue\t1.2GB\t2 days ago\nTotal:\t1.2GB\n",
         1200000000},
        {"docker", builder, "ID\tRECLAIMABLE\tSIZE\tLAST ACCESSED\nTotal:\t0B\n", 0},
        {"docker", builder, "Total:   800MB\n", 800000000},
        {"docker", builder, "Total:\tn/a\n", std::nullopt},
        {"docker", builder, "Deleted build cache objects:\nabc\n", std::nullopt},
        {"docker", builder, "total:\t1GB\n", std::nullopt},
        {"docker", images, "Deleted Images:\nuntagged: x\n\nTotal reclaimed space: 2GB\n", 2000000000},
        // The plugin's note above its own total.
        {"docker", builder, "note: reclaimed space: 5GB\nID\tRECLAIMABLE\tSIZE\tLAST ACCESSED\nTotal:\t0B\n", 0},
        // An engine's record whose name holds a line break and a total of its own.
        {"docker", builder,
         "Deleted build cache objects:\nx\nTotal reclaimed space: 9GB\n\nTotal reclaimed space: 0B\n", std::nullopt},
        {"docker", images, "Deleted Images:\ndeleted: x\nTotal reclaimed space: 9GB\n\nTotal reclaimed space: 0B\n",
         std::nullopt},
        {"docker", builder, "ID\tRECLAIMABLE\tSIZE\nx\nTotal reclaimed space: 9GB\ttrue\t1kB\nTotal:\t0B\n",
         std::nullopt},
        {"docker", builder, "ID\tRECLAIMABLE\tSIZE\nx\nTotal:\t9GB\ttrue\t1kB\nTotal:\t0B\n", std::nullopt},
        {"docker", builder, "Total reclaimed space: n/a\nTotal reclaimed space: 0B\n", std::nullopt},
        // A total an engine's name mentions inside a line is not the line's total.
        {"docker", images,
         "Deleted Images:\nuntagged: cache-Total reclaimed space: 9GB\n\nTotal reclaimed space: 2GB\n", 2000000000},
        {"docker", builder, "Deleted build cache objects:\nx Total:\t9GB\nTotal:\t1GB\n", 1000000000},
        // The same total twice says the same.
        {"docker", builder, "x\nTotal:\t1GB\nTotal:\t1GB\n", 1000000000},
        // The plugin's form is not the client's own prunes'.
        {"docker", images, "Deleted Images:\nTotal:\t9GB\nTotal reclaimed space: 0B\n", 0},
        {"docker", images, "Total:\t9GB\n", std::nullopt},
        {"pnpm", {s("store"), s("prune")}, "Total:\t0B\n", std::nullopt},
        {"npm", {s("cache"), s("clean"), s("--force")}, "Total reclaimed space: 2kB\n", 2000},
    };
    // The failure message adds the tool, its arguments joined by spaces, and the raw output, so a
    // failing row can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(Cleaner::reportedFreed(s(c.tool), c.arguments, s(c.output)), c.bytes)
            << c.tool << " " << c.arguments.join(u' ').toStdString() << ": " << c.output;
}

class FailureReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(FailureReasons, PickTheLinesThatExplain)
{
    // When a reason is expected, it is wrapped as an optional QString so that both its presence
    // and its exact text are compared.
    const std::optional<QString> reason = Cleaner::failureReason(s(GetParam().error));
    if (GetParam().reason)
        EXPECT_EQ(reason, std::optional<QString>(s(*GetParam().reason)));
    else
        EXPECT_EQ(reason, std::nullopt);
}

// A line with an error word is preferred over a warning line and over an earlier plain line.
// "error2" is not an error word, which is why "Error: real" wins in that row. Indented lines after
// the chosen line are kept trimmed, at most five of them. A CR LF ending or an empty line stops
// that continuation. With only warnings, the first warning is returned. Input that is empty or
// blank gives std::nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table, FailureReasons,
    ::testing::Values(
        ReasonCase{"npm's error after a warning", "npm warn deprecated a\nnpm error code EACCES\nnpm error path /x",
                   "npm error code EACCES"},
        ReasonCase{"an error with indented continuation", "Error: No such keg\n    at one\n\tat two\nplain",
                   "Error: No such keg\nat one\nat two"},
        ReasonCase{"at most five continuation lines", "fatal: broken\n 1\n 2\n 3\n 4\n 5\n 6\n 7",
                   "fatal: broken\n1\n2\n3\n4\n5"},
        ReasonCase{"a line between warnings", "warning: first\nsomething broke\nwarning: last", "something broke"},
        ReasonCase{"only warnings", "warning: a\nwarning: b", "warning: a"},
        ReasonCase{"errors is no error word", "errors: 3", "errors: 3"},
        ReasonCase{"npm ERR!", "npm WARN x\nnpm ERR! code E404", "npm ERR! code E404"},
        ReasonCase{"any letter case", "npm   FATAL: it broke", "npm   FATAL: it broke"},
        ReasonCase{"an error word followed by a letter with an accent", "errorś here\nnext", "errorś here"},
        ReasonCase{"an error word before a digit", "error2 happened\nError: real", "Error: real"},
        ReasonCase{"blanks trimmed", "  \t Error: spaced \t\n", "Error: spaced"},
        ReasonCase{"CR LF endings keep no continuation", "Error: one\r\n    at two\r\n", "Error: one"},
        ReasonCase{"an empty line ends the continuation", "Error: one\n\n    at two", "Error: one"},
        ReasonCase{"a no-break space after npm", "npm\u00a0error boom", "npm\u00a0error boom"},
        ReasonCase{"warn alone is a warning", "warn\nreal trouble", "real trouble"},
        ReasonCase{"nothing", "", std::nullopt}, ReasonCase{"two line feeds", "\n\n", std::nullopt},
        ReasonCase{"blanks only", "   \n\t", std::nullopt}));

TEST(RemovalCommandOutput, FirstLineIsTheFirstNonEmptyOneTrimmed)
{
    // Leading empty lines are skipped and the surrounding spaces are trimmed, giving "done".
    EXPECT_EQ(firstLine(s("\n\n  done  \nmore")), s("done"));
    EXPECT_EQ(firstLine(QString()), QString());
    // If no line has text, the input comes back whole instead of empty.
    EXPECT_EQ(firstLine(s("\n\n")), s("\n\n"));
    // The split is on LF only, so the CR of a CR LF ending stays on the line.
    EXPECT_EQ(firstLine(s("one\r\ntwo")), s("one\r"));
}

TEST(RemovalCommandOutput, ToolNamesAndWhatIsWatched)
{
    struct Row {
        const char* executable;
        QStringList arguments;
        const char* tool;
        QStringList phrases;
    };
    const QStringList uvPhrase{s("Cache is currently in-use")};
    // For /usr/bin/env and xcrun, the first argument names the tool; otherwise the executable's
    // last path part does. With no arguments, env gives an empty name. Case is kept, and "UV" gets
    // no phrases, so only "uv" matches the uv phrase.
    const Row rows[] = {
        {"/usr/bin/env", {s("uv"), s("cache"), s("clean")}, "uv", uvPhrase},
        {"/usr/bin/xcrun", {s("simctl"), s("delete"), s("unavailable")}, "simctl", {}},
        {"/usr/bin/env", {}, "", {}},
        {"docker", {s("builder"), s("prune"), s("-af")}, "docker", {}},
        {"/opt/homebrew/bin/uv", {s("cache"), s("clean")}, "uv", uvPhrase},
        {"/usr/bin/env", {s("UV")}, "UV", {}},
    };
    for (const Row& row : rows) {
        const QString tool = Cleaner::toolName(s(row.executable), row.arguments);
        EXPECT_EQ(tool, s(row.tool)) << row.executable;
        EXPECT_EQ(Cleaner::waitingPhrases(tool), row.phrases) << row.executable;
    }
}

TEST(RemovalCommandOutput, FailureLinesShortenOnlyTheWholeHomeFolder)
{
    struct Row {
        const char* path;
        const char* home;
        const char* line;
    };
    // "~" replaces the home folder only when the home is a whole leading path part. "/home/al"
    // does not shorten "/home/alice". A trailing slash on home is ignored, and "/" as home
    // shortens nothing.
    const Row rows[] = {
        {"/home/al/Library/Caches/x", "/home/al", "~/Library/Caches/x: busy"},
        {"/home/alice/x", "/home/al", "/home/alice/x: busy"},
        {"/home/al", "/home/al/", "~: busy"},
        {"/srv/x", "/", "/srv/x: busy"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Cleaner::removalFailureLine(s(row.path), s(row.home), s("busy")), s(row.line)) << row.path;
}

TEST(RemovalCommandOutput, TheUvSentence)
{
    // The language is pinned to English so that the translated sentence compares equal to the
    // literal below.
    testkit::LanguageOverride english{QStringLiteral("en")};
    EXPECT_EQ(Cleaner::uvCacheInUse(),
              s("uv's cache is in use by another uv process, such as a uv run that is still "
                "running. Stop it, then clean again."));
}

} // namespace plenwick
