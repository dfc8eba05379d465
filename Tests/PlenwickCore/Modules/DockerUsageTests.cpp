/*
 * Tests DockerUsage's three pieces. parseBytes turns Docker's size text into a byte count and
 * gives zero for anything it cannot read as one. parseReport reads a report of one JSON object per
 * line into rows of type, total, active and reclaimable bytes. cleanupSpec maps a row's type to a
 * docker prune command. The byte cases run as one parameterised test fed by three instantiations,
 * while the report and spec tests loop over local case tables and tag each failure with its input.
 */
#include "Modules/DockerUsage.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>

namespace plenwick {

// One input and the byte count parseBytes must give for it; zero stands both for a real zero and
// for text that is refused.
struct BytesCase {
    const char* text;
    quint64 expected;
};

// Lets gtest print a failing parameter as its quoted text rather than as raw bytes; it sits in the
// struct's namespace so lookup finds it.
std::ostream& operator<<(std::ostream& out, const BytesCase& c)
{
    return out << '"' << c.text << '"';
}

class ParseBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(ParseBytes, ReadsDockerSizesAndAnswersZeroForAnythingElse)
{
    const BytesCase c = GetParam();
    EXPECT_EQ(DockerUsage::parseBytes(QString::fromUtf8(c.text)), c.expected);
}

// Units are decimal: 1.2GB is 1.2 × 10^9 = 1,200,000,000, KB and kB both mean 1000, and a fraction
// of a byte is dropped, so 1.2345kB gives 1,234. The value passes through a double:
// 18446744073709551615 rounds up to 2^64, one past quint64's range, and so gives 0, while 1e19 is
// exact and below that limit.
INSTANTIATE_TEST_SUITE_P(Sizes, ParseBytes,
                         ::testing::Values(BytesCase{"1.2GB", 1'200'000'000ull},
                                           BytesCase{"1.234GB (45%)", 1'234'000'000ull},
                                           BytesCase{"1.2345kB", 1'234ull}, BytesCase{"512KB", 512'000ull},
                                           BytesCase{"1.5TB", 1'500'000'000'000ull}, BytesCase{"3MB", 3'000'000ull},
                                           BytesCase{"917B", 917ull}, BytesCase{"0B", 0ull}, BytesCase{"0B (0%)", 0ull},
                                           BytesCase{"+2MB", 2'000'000ull},
                                           BytesCase{"18446744073709551615B", 0ull}, // rounds to 2^64 as a double
                                           BytesCase{"1e19B", 10'000'000'000'000'000'000ull}));

// Only a number directly followed by its unit passes: binary units, a bare number, blank text,
// leading spaces, a decimal comma, lower-case or spaced units, hexadecimal, a character stuck to
// the unit (1.5GB% fails where 1.5GB (45%) passes) and non-ASCII digits all give 0.
INSTANTIATE_TEST_SUITE_P(NotSizes, ParseBytes,
                         ::testing::Values(BytesCase{"3.4GiB", 0}, BytesCase{"42", 0}, BytesCase{"", 0},
                                           BytesCase{"   ", 0}, BytesCase{"GB", 0}, BytesCase{"  12 kB", 0},
                                           BytesCase{"1,5GB", 0}, BytesCase{"1.5gb", 0}, BytesCase{"1.5 GB", 0},
                                           BytesCase{"0x10B", 0}, BytesCase{"1.5GB%", 0}, BytesCase{"½GB", 0}));

// Text a double parse would accept but no size can be: negatives including -0, infinities, NaN
// forms, doubled signs, and products beyond quint64 such as 1e400B, which overflows the double
// itself, or 18446744073709.552TB, which rounds to 2^64.
INSTANTIATE_TEST_SUITE_P(HostileNumbers, ParseBytes,
                         ::testing::Values(BytesCase{"-1B", 0}, BytesCase{"-1.5GB", 0}, BytesCase{"-0B", 0},
                                           BytesCase{"infGB", 0}, BytesCase{"-infGB", 0}, BytesCase{"infinityB", 0},
                                           BytesCase{"nanMB", 0}, BytesCase{"nan(123)MB", 0}, BytesCase{"1e30GB", 0},
                                           BytesCase{"1e400B", 0}, BytesCase{"18446744073709.552TB", 0},
                                           BytesCase{"+-1B", 0}, BytesCase{"++1B", 0}));

// Lines that are not JSON objects, such as the warning and the empty line, are passed over; counts
// come as text in one row and as numbers in another, and Size is not kept.
TEST(DockerReport, ReadsEveryRowAndIgnoresWarningLines)
{
    const QString output = QStringLiteral(
        "WARNING: Error loading config file: /root/.docker/config.json: permission denied\n"
        "{\"Active\":\"2\",\"Reclaimable\":\"1.234GB "
        "(45%)\",\"Size\":\"2.7GB\",\"TotalCount\":\"5\",\"Type\":\"Images\"}\n"
        "\n"
        "{\"Active\":1,\"Reclaimable\":\"0B (0%)\",\"Size\":\"12kB\",\"TotalCount\":3,\"Type\":\"Containers\"}\n"
        "{\"Active\":\"0\",\"Reclaimable\":\"1.5TB\",\"Size\":\"1.5TB\",\"TotalCount\":\"40\",\"Type\":\"Build "
        "Cache\"}\n");
    const QList<DockerUsage> rows = DockerUsage::parseReport(output);
    const QList<DockerUsage> expected{
        {QStringLiteral("Images"), 5, 2, 1'234'000'000ull},
        {QStringLiteral("Containers"), 3, 1, 0},
        {QStringLiteral("Build Cache"), 40, 0, 1'500'000'000'000ull},
    };
    EXPECT_EQ(rows, expected);
}

// Text must be a whole signed integer that fits qint64, with no spaces; a JSON number counts only
// when integral and in range, so 1.0 gives 1 and -2.5e3 gives -2500 but 2.5 and 1e300 give 0.
// Null, booleans, arrays, objects and empty text give 0, and the row is kept either way.
TEST(DockerReport, ReadsCountsGivenAsNumbersOrTextsAndAnythingElseAsZero)
{
    struct Case {
        const char* totalCount;
        const char* active;
        qint64 expectedTotal;
        qint64 expectedActive;
    };
    const Case cases[] = {
        {"\"12\"", "3", 12, 3},
        {"12", "\"\"", 12, 0},
        {"12", "null", 12, 0},
        {"\"+7\"", "\"-2\"", 7, -2},
        {"\"1.5\"", "2.5", 0, 0},
        {"\"9223372036854775807\"", "\"9223372036854775808\"", 9223372036854775807ll, 0},
        {"\"12 \"", "\"x\"", 0, 0},
        {"true", "[1]", 0, 0},
        {"{}", "1e300", 0, 0},
        {"9223372036854775807", "-9223372036854775808", 9223372036854775807ll, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", "1.0", 0, 1},
        {"\"-9223372036854775809\"", "-2.5e3", 0, -2500},
    };
    for (const Case& c : cases) {
        const QString line =
            QStringLiteral("{\"Type\":\"Images\",\"TotalCount\":%1,\"Active\":%2,\"Reclaimable\":\"1B\"}")
                .arg(QString::fromUtf8(c.totalCount), QString::fromUtf8(c.active));
        const QList<DockerUsage> rows = DockerUsage::parseReport(line);
        ASSERT_EQ(rows.size(), 1) << line.toStdString();
        EXPECT_EQ(rows.first().totalCount, c.expectedTotal) << line.toStdString();
        EXPECT_EQ(rows.first().active, c.expectedActive) << line.toStdString();
    }
}

// A row needs text Type and Reclaimable, both counts present, and exactly one object on the line;
// each failing line is dropped alone, and the last line's CRLF ending does not stop it being read.
TEST(DockerReport, SkipsBrokenOrIncompleteLinesAndKeepsTheRest)
{
    const QString output = QStringLiteral(
        "{\"Type\":\"Images\",\"TotalCount\":1,\"Active\":0,\"Reclaimable\":\"1kB\"\n"           // cut short
        "{\"Type\":\"Images\",\"TotalCount\":1,\"Active\":0}\n"                                  // no Reclaimable
        "{\"Type\":\"Images\",\"Active\":0,\"Reclaimable\":\"1kB\"}\n"                           // no TotalCount
        "{\"Type\":\"Images\",\"TotalCount\":1,\"Reclaimable\":\"1kB\"}\n"                       // no Active
        "{\"Type\":7,\"TotalCount\":1,\"Active\":0,\"Reclaimable\":\"1kB\"}\n"                   // Type not text
        "{\"Type\":\"Images\",\"TotalCount\":1,\"Active\":0,\"Reclaimable\":1000}\n"             // size not text
        "[\"Type\"]\n"                                                                           // not an object
        "{\"Type\":\"Images\",\"TotalCount\":1,\"Active\":0,\"Reclaimable\":\"1kB\"} trailing\n" // not one object
        "{\"Kind\":\"Images\",\"TotalCount\":1,\"Active\":0,\"Reclaimable\":\"1kB\"}\n"          // never read
        "{\"Type\":\"Local Volumes\",\"TotalCount\":2,\"Active\":1,\"Reclaimable\":\"20MB (50%)\"}\r\n");
    const QList<DockerUsage> rows = DockerUsage::parseReport(output);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first(), (DockerUsage{QStringLiteral("Local Volumes"), 2, 1, 20'000'000ull}));
}

// Empty output, the old table layout and a flag error all give no rows, with no error signalled.
TEST(DockerReport, OutputWithoutRowsGivesAnEmptyList)
{
    EXPECT_TRUE(DockerUsage::parseReport(QString()).isEmpty());
    EXPECT_TRUE(DockerUsage::parseReport(
                    QStringLiteral("TYPE  TOTAL  ACTIVE  SIZE  RECLAIMABLE\nImages 5 2 2.7GB 1.2GB (45%)\n"))
                    .isEmpty());
    EXPECT_TRUE(DockerUsage::parseReport(QStringLiteral("unknown flag: --format\n")).isEmpty());
}

// Build cache alone is classed safe, and volumes name no regeneration.
TEST(DockerCleanupSpec, OffersDockersOwnPruneCommandForTheFourKnownRowTypesOnly)
{
    struct Case {
        const char* type;
        const char* key;
        Classification classification;
        QStringList arguments;
        std::optional<Regeneration> regeneratedBy;
    };
    const Case cases[] = {
        {"Build Cache",
         "buildCache",
         Classification::safe,
         {"builder", "prune", "-af"},
         Regeneration::command(QStringLiteral("docker build"))},
        {"Images",
         "images",
         Classification::review,
         {"image", "prune", "-a", "-f"},
         Regeneration::command(QStringLiteral("docker pull <image>"))},
        {"Containers",
         "containers",
         Classification::review,
         {"container", "prune", "-f"},
         Regeneration::command(QStringLiteral("docker run"))},
        {"Local Volumes", "volumes", Classification::review, {"volume", "prune", "-f"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<DockerUsage::Spec> spec = DockerUsage{QString::fromUtf8(c.type), 1, 0, 1}.cleanupSpec();
        ASSERT_TRUE(spec.has_value()) << c.type;
        EXPECT_EQ(spec->key, QString::fromUtf8(c.key));
        EXPECT_EQ(spec->classification, c.classification) << c.type;
        EXPECT_EQ(spec->executable, QStringLiteral("docker"));
        EXPECT_EQ(spec->arguments, c.arguments) << c.type;
        EXPECT_EQ(spec->regeneratedBy, c.regeneratedBy) << c.type;
    }
    // Near misses in case, wording or trailing space, and empty text, give no spec: the type must
    // match exactly.
    for (const char* other : {"build cache", "Volumes", "Local Volumes ", ""})
        EXPECT_FALSE((DockerUsage{QString::fromUtf8(other), 1, 0, 1}.cleanupSpec().has_value())) << other;
}

} // namespace plenwick
