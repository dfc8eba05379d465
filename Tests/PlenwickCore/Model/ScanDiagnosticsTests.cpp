/*
 * Checks ScanDiagnostics, which collects one reason per path from record calls and returns them as
 * entries or bare paths. When a path is recorded again, a failure reason (permissionDenied,
 * missing, toolchainNotRunning) beats a skip reason (searchDepth, differentVolume), the first
 * failure stays, and among skips the last wins. Output is sorted by code point with canonically
 * equal paths grouped, and record can be called from several threads at once.
 */
#include "Model/ScanDiagnostics.h"

#include "Support/QtValues.h"

#include <gtest/gtest.h>

#include <ostream>
#include <thread>
#include <vector>

namespace plenwick {

using Reason = UnreachableLocation::Reason;

// Reasons recorded in order for a single path, and the reason expected to survive.
struct PrecedenceCase {
    std::vector<Reason> recorded;
    Reason kept;
};

// Prints a case as its raw reasons followed by the kept one, so gtest names a failing parameter
// readably.
std::ostream& operator<<(std::ostream& out, const PrecedenceCase& c)
{
    for (Reason reason : c.recorded)
        out << rawValue(reason).toStdString() << ' ';
    return out << "-> " << rawValue(c.kept).toStdString();
}

class DiagnosticsPrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

// Every reason goes to the same path, so exactly one entry must remain, holding the kept reason.
TEST_P(DiagnosticsPrecedence, FailureReasonsOutrankSkipReasonsAndTheLastSkipWins)
{
    const PrecedenceCase c = GetParam();
    ScanDiagnostics diagnostics;
    for (Reason reason : c.recorded)
        diagnostics.record(QStringLiteral("/p"), reason);
    EXPECT_EQ(diagnostics.entries(), (QList<ScanDiagnostics::Entry>{{QStringLiteral("/p"), c.kept}}));
}

// searchDepth then permissionDenied keeps the failure, and so does the reverse order;
// permissionDenied then missing keeps the first failure; differentVolume, searchDepth, missing,
// differentVolume ends with missing because the later skip cannot displace a failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticsPrecedence,
    ::testing::Values(
        PrecedenceCase{{Reason::searchDepth}, Reason::searchDepth},
        PrecedenceCase{{Reason::searchDepth, Reason::permissionDenied}, Reason::permissionDenied},
        PrecedenceCase{{Reason::permissionDenied, Reason::searchDepth}, Reason::permissionDenied},
        PrecedenceCase{{Reason::permissionDenied, Reason::missing}, Reason::permissionDenied},
        PrecedenceCase{{Reason::missing, Reason::permissionDenied}, Reason::missing},
        PrecedenceCase{{Reason::toolchainNotRunning, Reason::differentVolume}, Reason::toolchainNotRunning},
        PrecedenceCase{{Reason::differentVolume, Reason::searchDepth}, Reason::searchDepth},
        PrecedenceCase{{Reason::searchDepth, Reason::differentVolume}, Reason::differentVolume},
        PrecedenceCase{{Reason::differentVolume, Reason::searchDepth, Reason::missing, Reason::differentVolume},
                       Reason::missing},
        PrecedenceCase{{Reason::searchDepth, Reason::searchDepth}, Reason::searchDepth}));

TEST(ScanDiagnostics, StartsEmpty)
{
    const ScanDiagnostics diagnostics;
    EXPECT_TRUE(diagnostics.entries().isEmpty());
    EXPECT_TRUE(diagnostics.paths().isEmpty());
}

// Re-recording /b leaves one entry, and the result is ordered by path rather than by first
// recording.
TEST(ScanDiagnostics, KeepsOneEntryPerPathSortedByPath)
{
    ScanDiagnostics diagnostics;
    diagnostics.record(QStringLiteral("/b"), Reason::missing);
    diagnostics.record(QStringLiteral("/a"), Reason::searchDepth);
    diagnostics.record(QStringLiteral("/b"), Reason::missing);
    EXPECT_EQ(diagnostics.entries(),
              (QList<ScanDiagnostics::Entry>{{QStringLiteral("/a"), Reason::searchDepth},
                                             {QStringLiteral("/b"), Reason::missing}}));
    EXPECT_EQ(diagnostics.paths(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
}

// Expected order by code point: B (U+0042), a (U+0061), é (U+00E9), U+FFFD, U+1F600. Comparing
// UTF-16 units instead would put the emoji's leading surrogate D83D before FFFD.
TEST(ScanDiagnostics, SortsByCodePointNotByUtf16UnitOrLocale)
{
    ScanDiagnostics diagnostics;
    const QString emoji = QStringLiteral("/\U0001F600");   // beyond the basic plane: surrogates D83D DE00
    const QString replacement = QStringLiteral("/\uFFFD"); // below it in code points, above it in UTF-16 units
    const QString lower = QStringLiteral("/a");
    const QString upper = QStringLiteral("/B"); // upper case sorts first in code points
    const QString accented = QStringLiteral("/\u00E9");
    for (const QString& path : {emoji, replacement, lower, upper, accented})
        diagnostics.record(path, Reason::permissionDenied);
    EXPECT_EQ(diagnostics.paths(), (QStringList{upper, lower, accented, replacement, emoji}));
}

// Composed and decomposed é are kept as two entries with their own reasons. /caff sorts ahead of
// both because in composed form é (U+00E9) is above f (U+0066), even though the decomposed
// spelling's plain e (U+0065) is below f; that same e then puts the decomposed path before the
// composed one.
TEST(ScanDiagnostics, CanonicallyEqualPathsStayApartAndSortTogether)
{
    ScanDiagnostics diagnostics;
    const QString composed = QStringLiteral("/caf\u00E9");
    const QString decomposed = QStringLiteral("/cafe\u0301");
    const QString before = QStringLiteral("/caff"); // after the decomposed text by its own code points
    diagnostics.record(before, Reason::missing);
    diagnostics.record(composed, Reason::missing);
    diagnostics.record(decomposed, Reason::searchDepth);
    // On this file system they are two different names, so both are kept; their canonical form
    // decides where they sort, their own code points which of them comes first.
    EXPECT_EQ(diagnostics.paths(), (QStringList{before, decomposed, composed}));
}

// Four threads each record the 500 shared paths and 500 paths of their own, so 500 + 4 × 500 =
// 2500 distinct entries must survive. Only thread 0 records a failure reason on shared paths while
// the others record searchDepth, so by precedence permissionDenied must end up on each shared
// path.
TEST(ScanDiagnostics, RecordsFromManyThreadsAreAllKept)
{
    ScanDiagnostics diagnostics;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&diagnostics, t] {
            for (int i = 0; i < 500; ++i) {
                diagnostics.record(QStringLiteral("/shared/%1").arg(i),
                                   t == 0 ? Reason::permissionDenied : Reason::searchDepth);
                diagnostics.record(QStringLiteral("/own/%1/%2").arg(t).arg(i), Reason::differentVolume);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const QList<ScanDiagnostics::Entry> entries = diagnostics.entries();
    EXPECT_EQ(entries.size(), 500 + 4 * 500);
    for (const ScanDiagnostics::Entry& entry : entries) {
        // Whatever the interleaving, the failure reason of thread 0 wins every shared path.
        if (entry.path.startsWith(QStringLiteral("/shared/"))) {
            EXPECT_EQ(entry.reason, Reason::permissionDenied) << entry.path.toStdString();
        }
    }
}

} // namespace plenwick
