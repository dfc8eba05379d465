/*
 * Checks CacheSpec, a row that names one cache location under the home folder, and how it turns a
 * measured location into a finding. That covers the id from module and key, the title, a detail
 * shortened against the running user's home, the class, the explanation and facts, and a removal
 * that either deletes the folder or runs the row's command. It also covers table scans that keep
 * row order and skip absent rows, cancellation before and during a table, and a presence test over
 * every row's location. The fixture uses a fixed clock, so ages are read against one instant.
 */
#include "Modules/CacheSpec.h"

#include "Modules/ScanContext.h"
#include "Support/HomePath.h"
#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Every row shares the key, title, texts, regeneration and class. Only the relative path and the
// optional command vary.
CacheSpec row(const QString& relativePath, std::optional<CacheSpec::Command> command = std::nullopt)
{
    return CacheSpec{
        QStringLiteral("pip"),
        QStringLiteral("pip cache"),
        relativePath,
        QStringLiteral("What it is."),
        QStringLiteral("What happens next."),
        CacheSpec::commonCacheSentence(),
        Regeneration::command(QStringLiteral("pip install")),
        std::move(command),
        Classification::safe,
    };
}

class CacheSpecTest : public ::testing::Test {
protected:
    testkit::TempHome home;
    QDateTime now = QDateTime::currentDateTimeUtc();
    // A context rooted at the temporary home, with a clock fixed at now, so ages such as today are
    // stable.
    ScanContext context{home.path(), std::make_shared<ScanDiagnostics>(), DirectorySizer(),
                        std::make_shared<HardlinkTracker>(), CalendarClock::fixed(now)};
};

TEST_F(CacheSpecTest, ARowWithoutACommandGivesADeletionOfExactlyTheMeasuredFolder)
{
    home.file("Library/Caches/pip/wheels/a.whl", 10000);
    home.file("Library/Caches/pip/http/b", 5000);
    const QString location = home.abs("Library/Caches/pip");

    // The id is the module's raw value, a dot and the row key: python.pip.
    const std::optional<CleanupItem> item = row(QStringLiteral("Library/Caches/pip")).item(context, ModuleID::python);

    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->id, QStringLiteral("python.pip"));
    EXPECT_EQ(item->moduleID, ModuleID::python);
    EXPECT_EQ(item->storedTitle, QStringLiteral("pip cache"));
    EXPECT_EQ(item->storedDetail, HomePath::display(location));
    EXPECT_EQ(item->classification, Classification::safe);
    // Two files are counted. Bytes are compared as a lower bound because the measurement counts
    // allocated space, which can exceed the written sizes.
    EXPECT_EQ(item->measurement.fileCount, 2);
    EXPECT_GE(item->bytes(), quint64(15000));
    EXPECT_EQ(item->removal, RemovalStrategy::deletePaths({location}));
    EXPECT_EQ(item->clears, std::nullopt);
    EXPECT_EQ(item->projectPath, std::nullopt);
    // A deletion records an identity for exactly the deleted folder.
    EXPECT_EQ(item->pathIdentities.keys(), QList<QString>({location}));

    const Explanation& explanation = item->explanation;
    EXPECT_EQ(explanation.storedWhatItIs, QStringLiteral("What it is."));
    EXPECT_EQ(explanation.storedWhatHappensNext, QStringLiteral("What happens next."));
    EXPECT_EQ(explanation.storedWhySuggested, CacheSpec::commonCacheSentence());
    EXPECT_EQ(explanation.regeneratedBy, Regeneration::command(QStringLiteral("pip install")));
    EXPECT_EQ(explanation.facts,
              QList<Fact>({Fact(QStringLiteral("Last modified"), QStringLiteral("today")),
                           Fact(QStringLiteral("Files"), QStringLiteral("2"))}));
}

TEST_F(CacheSpecTest, ARowWithACommandIsRemovedByItAndClearsTheFolderWithoutIdentities)
{
    home.file(".cache/uv/archive/x", 8000);
    const QString location = home.abs(".cache/uv");
    // With a command, the removal runs it, clears names the folder, and no path identities are
    // kept.
    const CacheSpec::Command clean{QStringLiteral("/usr/bin/env"),
                                   {QStringLiteral("uv"), QStringLiteral("cache"), QStringLiteral("clean")}};
    const CacheSpec spec = row(QStringLiteral(".cache/uv"), clean);

    const std::optional<CleanupItem> item = spec.item(context, ModuleID::python);

    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->removal, RemovalStrategy::runCommand(clean.executable, clean.arguments));
    EXPECT_EQ(item->clears, location);
    EXPECT_TRUE(item->pathIdentities.isEmpty());
    EXPECT_GE(item->bytes(), quint64(8000));
    EXPECT_EQ(item->explanation.facts.size(), 2);
}

TEST_F(CacheSpecTest, AnAbsentOrEmptyLocationGivesNothing)
{
    home.dir("Library/Caches");
    // A zero-length file measures zero allocated bytes, so its location yields no finding, just
    // like a missing one.
    home.file("Library/Caches/empty", 0); // a location that measures 0 allocated bytes
    for (const QString& relative : {QStringLiteral("Library/Caches/missing"), QStringLiteral("Library/Caches/empty"),
                                    QStringLiteral("nowhere/at/all")}) {
        SCOPED_TRACE(relative.toStdString());
        EXPECT_EQ(row(relative).item(context, ModuleID::python), std::nullopt);
    }
    // Absent and empty locations leave no diagnostics behind.
    EXPECT_TRUE(context.diagnostics->entries().isEmpty());
}

TEST_F(CacheSpecTest, ANestedLocationIsMeasuredAsOneFolder)
{
    home.file("Library/Developer/Xcode/iOS Device Logs/device one/log.crash", 4000);
    const std::optional<CleanupItem> item =
        row(QStringLiteral("Library/Developer/Xcode/iOS Device Logs")).item(context, ModuleID::system);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->id, QStringLiteral("system.pip"));
    EXPECT_EQ(item->removal.affectedPaths(), QStringList({home.abs("Library/Developer/Xcode/iOS Device Logs")}));
}

TEST_F(CacheSpecTest, TheDetailIsShortenedAgainstTheRunningUsersHomeNotTheScansHome)
{
    home.file("Library/Caches/pip/a", 100);
    const CacheSpec spec = row(QStringLiteral("Library/Caches/pip"));
    {
        // The running user's home, as the platform reports it, is where the scan looks.
        const testkit::VariableScope running("HOME", QFile::encodeName(home.path()));
        EXPECT_EQ(spec.item(context, ModuleID::python)->storedDetail, QStringLiteral("~/Library/Caches/pip"));
    }
    testkit::TempHome elsewhere;
    const testkit::VariableScope running("HOME", QFile::encodeName(elsewhere.path()));
    EXPECT_EQ(spec.item(context, ModuleID::python)->storedDetail, home.abs("Library/Caches/pip"));
}

TEST_F(CacheSpecTest, TheLastModifiedFactIsTheAgeOfTheNewestFile)
{
    home.file("Library/Caches/pip/old", 100);
    home.file("Library/Caches/pip/newer", 100);
    // The newest file is 3 days old, so the fact shows that age and not the 400-day-old file's
    // age.
    home.touch("Library/Caches/pip/old", now.addDays(-400));
    home.touch("Library/Caches/pip/newer", now.addDays(-3));
    const std::optional<CleanupItem> item = row(QStringLiteral("Library/Caches/pip")).item(context, ModuleID::python);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->explanation.facts.at(0).storedValue, context.relativeAge(now.addDays(-3)));
}

TEST_F(CacheSpecTest, TheTableScanKeepsTableOrderAndLeavesOutAbsentRows)
{
    QList<CacheSpec> specs;
    for (const QString& name : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
        specs.append(row(name));
        // Keys one, two and three with only three and one filled. The result keeps table order and
        // uses the given module as prefix.
        specs.last().key = name;
    }
    testkit::fillLocations(home, {QStringLiteral("three"), QStringLiteral("one")});

    const QList<CleanupItem> items = CacheSpec::items(specs, context, ModuleID::tools);
    QStringList ids;
    for (const CleanupItem& item : items)
        ids.append(item.id);
    EXPECT_EQ(ids, QStringList({QStringLiteral("tools.one"), QStringLiteral("tools.three")}));
}

TEST_F(CacheSpecTest, ACancelledScanGivesNoFindingsForAnyRow)
{
    testkit::fillLocations(home, {QStringLiteral("one"), QStringLiteral("two")});
    // A check that always cancels yields no findings, even though the locations exist.
    const ScanContext cancelled = ScanContext::fresh(home.path(), [] { return true; });
    EXPECT_TRUE(CacheSpec::items({row(QStringLiteral("one")), row(QStringLiteral("two"))}, cancelled, ModuleID::tools)
                    .isEmpty());
}

TEST_F(CacheSpecTest, CancellingInTheMiddleOfATableGivesNothingForTheRemainingRows)
{
    testkit::fillLocations(home, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    // The scan is cancelled once the first row's location has been measured: measuring the
    // second row sees the flag before it touches the disk.
    const auto flag = CancellationFlag::make();
    const QList<CacheSpec> specs{row(QStringLiteral("one")), row(QStringLiteral("two")), row(QStringLiteral("three"))};
    const ScanContext scan = ScanContext::fresh(home.path(), flag->checker());

    const std::optional<CleanupItem> firstItem = specs[0].item(scan, ModuleID::tools);
    flag->cancel();
    EXPECT_TRUE(firstItem.has_value());
    // The later rows' locations exist on disk, yet they give nothing after the flag is set.
    EXPECT_TRUE(CacheSpec::items(specs.mid(1), scan, ModuleID::tools).isEmpty());
}

TEST_F(CacheSpecTest, ThePresenceTestLooksForAnyRowsLocation)
{
    const QList<CacheSpec> specs{row(QStringLiteral("a/b")), row(QStringLiteral("c"))};
    EXPECT_FALSE(CacheSpec::anyExists(specs, context));

    // A link whose target is missing does not count. Once the target is written it does, and a
    // plain file at a row's path counts too.
    home.symlink(home.abs("target"), "c"); // a dangling link is not something
    EXPECT_FALSE(CacheSpec::anyExists(specs, context));

    home.write("target", "x");
    EXPECT_TRUE(CacheSpec::anyExists(specs, context)); // the link's target now exists

    testkit::TempHome other;
    other.write("a/b", "a file counts too");
    const ScanContext otherContext = ScanContext::fresh(other.path());
    EXPECT_TRUE(CacheSpec::anyExists(specs, otherContext));
}

TEST(CacheSpecIdentifier, IsTheModulesRawValueADotAndTheKey)
{
    // The module's raw value, a dot and the key.
    EXPECT_EQ(CacheSpec::identifier(ModuleID::ide, QStringLiteral("vscode")), QStringLiteral("ide.vscode"));
    EXPECT_EQ(CacheSpec::identifier(ModuleID::ai, QStringLiteral("claudeCodeNode")),
              QStringLiteral("ai.claudeCodeNode"));
}

} // namespace
} // namespace plenwick
