/*
 * Drives a scan module against throwaway TempHome folders and checks its findings with gtest
 * expectations, which record failures without stopping the test. expectFindings fills every
 * expected location, scans once, compares the result item by item with the table, then asks
 * guardObjections whether a SafetyGuard for that same home agrees. expectNothingWhenAbsentOrEmpty
 * scans one home with nothing in it and one of zero-byte files. fillLocations, locationsOf and
 * identifiers are the small conversions these share with the module tests.
 */
#include "Support/ModuleFixture.h"

#include "Cleaning/SafetyGuard.h"
#include "Model/Classification.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick::testkit {

void fillLocations(const TempHome& home, const QStringList& relatives, qint64 bytes)
{
    // A file named content.bin is written inside each location, so the location measures that
    // file's bytes (10000 by default) rather than nothing.
    for (const QString& relative : relatives)
        home.file(relative + QStringLiteral("/content.bin"), bytes);
}

QStringList locationsOf(const QList<CacheSpec>& specs)
{
    QStringList locations;
    for (const CacheSpec& spec : specs)
        locations.append(spec.relativePath);
    return locations;
}

QStringList locationsOf(const QList<ProtectedSpec>& specs)
{
    QStringList locations;
    for (const ProtectedSpec& spec : specs)
        locations.append(spec.path);
    return locations;
}

QStringList identifiers(const ModuleResult& result)
{
    QStringList ids;
    for (const CleanupItem& item : result.items)
        ids.append(item.id);
    return ids;
}

QStringList guardObjections(const ModuleResult& result, const QString& home)
{
    const SafetyGuard guard(home);
    // The refusal is compared as a whole verdict, reason included, so a protected finding refused
    // for any other reason still counts as an objection.
    const SafetyVerdict protectedRefusal = SafetyVerdict::refused(QStringLiteral("classified protected"));
    QStringList objections;
    for (const CleanupItem& item : result.items) {
        const SafetyVerdict verdict = guard.verdict(item);
        // A protected finding must be refused with exactly that reason; every other finding must
        // be allowed, and a refusal is listed with its reason, or with nothing after the colon
        // when the verdict carries none.
        if (item.classification == Classification::protected_) {
            if (!(verdict == protectedRefusal))
                objections.append(item.id + QStringLiteral(": a protected finding was not refused as protected"));
        } else if (!verdict.isAllowed()) {
            objections.append(item.id + QStringLiteral(": ") + verdict.reason().value_or(QString()));
        }
    }
    return objections;
}

void expectFindings(const ScanModule& module, const QList<ExpectedFinding>& expected)
{
    TempHome home;
    QStringList locations;
    for (const ExpectedFinding& finding : expected)
        locations.append(finding.location);
    fillLocations(home, locations);

    const ModuleResult result = module.scan(ScanContext::fresh(home.path()));

    EXPECT_EQ(result.moduleID, module.id());
    EXPECT_TRUE(result.isToolchainInstalled);
    EXPECT_TRUE(result.unreachable.isEmpty());
    QStringList expectedIds;
    for (const ExpectedFinding& finding : expected)
        expectedIds.append(finding.id);
    // The identifiers are compared as ordered lists, so an extra, missing or reordered finding
    // fails here even though the loop below only checks the pairs both lists have.
    EXPECT_EQ(identifiers(result), expectedIds);

    // Looping to the shorter length keeps at() in range when the counts differ: 3 results against
    // 4 expected checks items 0 to 2, and the comparison above already reports the mismatch.
    for (qsizetype i = 0; i < std::min(result.items.size(), expected.size()); ++i) {
        const CleanupItem& item = result.items.at(i);
        const ExpectedFinding& finding = expected.at(i);
        // Tags every failure raised in this iteration with the expected identifier.
        SCOPED_TRACE(finding.id.toStdString());
        // The module is expected to report absolute paths, so the table's relative location is
        // resolved against this home.
        const QString location = home.abs(finding.location);
        EXPECT_EQ(item.moduleID, module.id());
        EXPECT_EQ(item.classification, finding.classification);
        EXPECT_GT(item.bytes(), quint64(0));
        if (finding.classification == Classification::protected_) {
            EXPECT_EQ(item.removal, RemovalStrategy::deletePaths({}));
            EXPECT_EQ(item.clears, std::nullopt);
            EXPECT_EQ(item.explanation.storedWhatHappensNext, ProtectedSpec::nothingRemovedSentence());
        } else if (finding.command) {
            EXPECT_EQ(item.removal,
                      RemovalStrategy::runCommand(finding.command->executable, finding.command->arguments));
            EXPECT_EQ(item.clears, location);
            EXPECT_TRUE(item.pathIdentities.isEmpty());
        } else {
            // A plain deletion must cover exactly the location and record an identity for that one
            // path only.
            EXPECT_EQ(item.removal, RemovalStrategy::deletePaths({location}));
            EXPECT_EQ(item.clears, std::nullopt);
            EXPECT_EQ(item.pathIdentities.keys(), QList<QString>({location}));
        }
    }
    // The guard is built from the same home the scan saw, so paths inside it are judged as the
    // real program would judge them there.
    EXPECT_EQ(guardObjections(result, home.path()), QStringList());
}

void expectNothingWhenAbsentOrEmpty(const ScanModule& module, const QList<ExpectedFinding>& expected)
{
    TempHome absentHome;
    const ModuleResult absent = module.scan(ScanContext::fresh(absentHome.path()));
    EXPECT_TRUE(absent.items.isEmpty());
    EXPECT_FALSE(absent.isToolchainInstalled);
    // isPresent is asked with a new context over the same empty home and must agree with
    // isToolchainInstalled being false.
    EXPECT_FALSE(module.isPresent(ScanContext::fresh(absentHome.path())));

    // Each location an empty file: it exists, and measures 0 allocated bytes.
    TempHome emptyHome;
    QStringList kept;
    for (const ExpectedFinding& finding : expected) {
        emptyHome.file(finding.location, 0);
        // kept is built in table order, so the comparison below checks both which findings survive
        // being empty and their order.
        if (finding.keptWhenEmpty)
            kept.append(finding.id);
    }
    const ModuleResult empty = module.scan(ScanContext::fresh(emptyHome.path()));
    EXPECT_EQ(identifiers(empty), kept);
    // Every finding kept must also report zero bytes.
    for (const CleanupItem& item : empty.items)
        EXPECT_EQ(item.bytes(), quint64(0));
}

} // namespace plenwick::testkit
