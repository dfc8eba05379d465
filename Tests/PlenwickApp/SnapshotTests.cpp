// Snapshot mode's figures, its picture table and the dry run under the sample, and the sample's
// clean-ups and schedule kept out of the real world.
#include "Snapshot.h"

#include "AppClock.h"
#include "Cleaning/HistoryStore.h"
#include "Demo/DemoReport.h"
#include "LaunchOptions.h"
#include "Screens/MenuBar/MenuBarItemProof.h"
#include "PlenwickApp.h"
#include "Screens/Frame/FrameLogic.h"
#include "Support/AppFixture.h"
#include "Support/CoreStrings.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace plenwick {
namespace {

// Tests the Snapshot helpers: which panel modules the scanning picture shows as finished, the
// cleaning progress figures, the issues receipt built from a dry run, and the picture table with
// its file names. The SampleRun fixture fixes the app clock at the sample's anchor. Its tests
// start models from launch arguments and check three things: the sample's dry run passes only
// under the sample's home, a sample clean-up writes no history, and the scheduler starts only
// without "--demo-data". The last test writes one picture to a temporary folder and checks its
// size and that it is the only file left there. `modules` only turns a brace list into the QList
// the cases compare against.
QList<ModuleID> modules(std::initializer_list<ModuleID> ids)
{
    return QList<ModuleID>(ids);
}

TEST(Snapshot, TheScanningPictureShowsHalfTheEnabledModulesFinished)
{
    const QList<ModuleID> all = allCases<ModuleID>();
    // Disabling every module except xcode leaves xcode as the only one enabled, so the "1 enabled"
    // case expects nothing finished.
    QSet<ModuleID> allButXcode(all.begin(), all.end());
    allButXcode.remove(ModuleID::xcode);
    struct Case {
        const char* name;
        QSet<ModuleID> disabled;
        QList<ModuleID> finished;
    };
    const Case cases[] = {
        // Of the 14, the 12 whose tools can keep data on Linux are listed.
        {"14 enabled",
         {},
         modules({ModuleID::docker, ModuleID::node, ModuleID::python, ModuleID::android, ModuleID::homebrew,
                  ModuleID::ide})},
        {"3 enabled",
         {ModuleID::xcode, ModuleID::docker, ModuleID::python, ModuleID::android, ModuleID::homebrew, ModuleID::ide,
          ModuleID::rust, ModuleID::go, ModuleID::system, ModuleID::projects, ModuleID::tools},
         modules({ModuleID::node})},
        {"1 enabled", allButXcode, {}},
        {"none enabled", QSet<ModuleID>(all.begin(), all.end()), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QList equality is ordered, so the finished modules must also come out in this order.
        EXPECT_EQ(Snapshot::halfFinished(FrameLogic::panelModules(c.disabled)), c.finished);
    }
}

TEST(Snapshot, TheCleaningFiguresNeverWrap)
{
    struct Case {
        qint64 selected;
        quint64 bytesFreed;
        qint64 completed;
        qint64 total;
        quint64 soFar;
    };
    // In every case soFar is two thirds of bytesFreed, rounded down. For example, 100 gives 66 and
    // 2 gives 1. For the maximum quint64, 18446744073709551615 / 3 * 2 = 12297829382473034410, a
    // value that multiplying by two first would overflow. Completed is selected minus three but at
    // least 1, and total is selected but at least 1.
    const Case cases[] = {
        {0, 0, 1, 1, 0},
        {4, 3'000'000'000ULL, 1, 4, 2'000'000'000ULL},
        {7, 100, 4, 7, 66},
        {10, 1, 7, 10, 0},
        {10, 2, 7, 10, 1},
        {10, std::numeric_limits<quint64>::max(), 7, 10, 12'297'829'382'473'034'410ULL},
        {10, std::numeric_limits<quint64>::max() - 1, 7, 10, 12'297'829'382'473'034'409ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " selected, " << c.bytesFreed << " bytes");
        const CleanProgress progress = Snapshot::cleaningProgress(c.selected, c.bytesFreed);
        // The current path is always the pip cache, whatever the figures.
        EXPECT_EQ(progress, (CleanProgress{c.completed, c.total, QStringLiteral("~/Library/Caches/pip"), c.soFar}));
    }
}

TEST(Snapshot, TheIssuesReceiptEndsWithARefusalAndAFailure)
{
    ReceiptEntry cleaned;
    cleaned.itemID = QStringLiteral("node.npm");
    cleaned.moduleID = ModuleID::node;
    cleaned.bytes = 10;
    // Fields in order: id, performedAt, entries, wasDryRun.
    const Receipt dryRun{QUuid::createUuid(), QDateTime::fromSecsSinceEpoch(5, QTimeZone::utc()), {cleaned}, true};
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1789300000, QTimeZone::utc());

    // The result gets a fresh id and the given time, but keeps the dry-run flag and the dry run's
    // first entry.
    const Receipt issues = Snapshot::issuesReceipt(dryRun, at);
    EXPECT_NE(issues.id, dryRun.id);
    EXPECT_FALSE(issues.id.isNull());
    EXPECT_EQ(issues.performedAt, at);
    EXPECT_TRUE(issues.wasDryRun);
    ASSERT_EQ(issues.entries.size(), 3);
    EXPECT_EQ(issues.entries[0], cleaned);

    // Entries compare field by field, so the title, method and note texts must match exactly.
    ReceiptEntry refused;
    refused.itemID = QStringLiteral("snapshot.refused");
    refused.moduleID = ModuleID::xcode;
    refused.title = QStringLiteral("DerivedData");
    refused.method = RemovalMethod::refused;
    refused.note = QStringLiteral("The directory contains protected data: .git.");
    ReceiptEntry failed;
    failed.itemID = QStringLiteral("snapshot.failed");
    failed.moduleID = ModuleID::python;
    failed.title = QStringLiteral("uv cache");
    failed.method = RemovalMethod::failed;
    failed.note = QStringLiteral("uv's cache is in use by another uv process, such as a uv run that is still running. "
                                 "Stop it, then clean again.");
    EXPECT_EQ(issues.entries[1], refused);
    EXPECT_EQ(issues.entries[2], failed);
    EXPECT_EQ(issues.bytesFreed(), 10u);

    // No dry-run entries at all: the two issues alone.
    EXPECT_EQ(Snapshot::issuesReceipt(Receipt{}, at).entries, (QList<ReceiptEntry>{refused, failed}));

    // What the sheet lists as skipped or failed is not counted as removed too: the two issues
    // take the place of the dry run's entries of the same group and title, and only those.
    const auto removed = [](const char* id, ModuleID module, const char* title, quint64 bytes) {
        ReceiptEntry entry;
        entry.itemID = QString::fromUtf8(id);
        entry.moduleID = module;
        entry.title = QString::fromUtf8(title);
        entry.bytes = bytes;
        return entry;
    };
    // derived and uv share module and title with the refused and failed issues, so they are
    // dropped. elsewhere shares only the title "uv cache" and stays, as does pip.
    const ReceiptEntry derived = removed("derived-data", ModuleID::xcode, "DerivedData", 8'053'063'680);
    const ReceiptEntry uv = removed("uv-cache", ModuleID::python, "uv cache", 3'113'851'289);
    const ReceiptEntry pip = removed("pip-cache", ModuleID::python, "pip cache", 1'825'361'100);
    const ReceiptEntry elsewhere = removed("tools.uv", ModuleID::tools, "uv cache", 7);
    const Receipt sample{QUuid::createUuid(), at, {cleaned, derived, uv, pip, elsewhere}, true};
    const Receipt sampleIssues = Snapshot::issuesReceipt(sample, at);
    EXPECT_EQ(sampleIssues.entries, (QList<ReceiptEntry>{cleaned, pip, elsewhere, refused, failed}));
    // 10 + 1825361100 + 7 = 1825361117: the 8053063680 and 3113851289 bytes of the replaced
    // entries are not counted.
    EXPECT_EQ(sampleIssues.bytesFreed(), 10u + 1'825'361'100u + 7u);
}

TEST(Snapshot, ThePictureTableNamesFourteenPicturesInDrawingOrder)
{
    QStringList stems;
    for (const Snapshot::Picture& picture : Snapshot::pictures())
        stems << picture.stem;
    EXPECT_EQ(stems,
              (QStringList{"overview", "projects", "cleanup", "history", "duplicates", "settings", "scanning",
                           "sheet-done-issues", "sheet-confirm", "sheet-cleaning", "sheet-done", "onboarding",
                           "menubar", "menubar-item"}));
    // The first six pictures are 1040 wide with no fixed height.
    for (const Snapshot::Picture& picture : Snapshot::pictures().mid(0, 6))
        EXPECT_EQ(picture.frame, (Snapshot::Frame{1040, std::nullopt})) << qPrintable(picture.stem);
    // Only the seventh picture, "scanning", has both sides fixed.
    EXPECT_EQ(Snapshot::pictures().at(6).frame, (Snapshot::Frame{900, 620}));
    // The remaining seven use the default Frame.
    for (const Snapshot::Picture& picture : Snapshot::pictures().mid(7))
        EXPECT_EQ(picture.frame, Snapshot::Frame{}) << qPrintable(picture.stem);

    // File names are the stem, a hyphen, the appearance in lower case, then ".png".
    EXPECT_EQ(Snapshot::fileName(QStringLiteral("overview"), Appearance::dark), QStringLiteral("overview-dark.png"));
    EXPECT_EQ(Snapshot::fileName(QStringLiteral("sheet-done-issues"), Appearance::light),
              QStringLiteral("sheet-done-issues-light.png"));
}

// --- Under the sample ----------------------------------------------------------------------------

class SampleRun : public testkit::AppFixture {
protected:
    // The sample's clock, as a start with "--demo-data" installs it.
    void SetUp() override
    {
        AppFixture::SetUp();
        // Receipts made under this fixture carry this fixed time as performedAt, so tests can
        // compare against the anchor exactly.
        AppClock::set(AppClock::fixed(DemoReport::anchor()));
    }
    void TearDown() override
    {
        // An empty clock is set back so that later tests do not run at the sample's time.
        AppClock::set({});
        AppFixture::TearDown();
    }

    // A model started with `arguments` (the sample's services when they name "--demo-data"),
    // after its scan of the sample report.
    testkit::StagedModel& scanned(const QStringList& arguments)
    {
        AppModel::Services s = services();
        s.scanOperation = AppModel::demoScanOperation();
        // The sample's services come only from servicesFor, when the parsed arguments name
        // "--demo-data". Otherwise the fixture's services pass through unchanged.
        testkit::StagedModel& model = makeModel(PlenwickApp::servicesFor(LaunchOptions::parse(arguments, {}), s));
        EXPECT_TRUE(await(model.startScan()));
        return model;
    }

    // Looks for the history file under the fixture model's history directory, not under any app's
    // real location.
    bool historyExists() const { return QFile::exists(HistoryStore(model->historyDirectory()).url); }

    // Total bytes of the seven safe findings the sample selects.
    static constexpr quint64 kSafeBytes = 19'453'678'386ULL;
};

// The sample's paths lie under the sample's home: a guard built with the user's home refuses
// every one of them as outside it.
TEST_F(SampleRun, TheDryRunAllowsTheSamplesSafeFindingsUnderItsOwnHome)
{
    testkit::StagedModel& model = scanned({QStringLiteral("plenwick"), QStringLiteral("--demo-data"),
                                           QStringLiteral("--snapshot"), QStringLiteral("out")});
    ASSERT_EQ(model.selectedItems().size(), 7);
    const QFuture<Receipt> run = Snapshot::dryRun(model);
    ASSERT_TRUE(await(QFuture<void>(run)));
    const Receipt receipt = run.result();
    EXPECT_TRUE(receipt.wasDryRun);
    ASSERT_EQ(receipt.entries.size(), 7);
    EXPECT_TRUE(receipt.refusedEntries().isEmpty());
    EXPECT_EQ(receipt.bytesFreed(), kSafeBytes);
    EXPECT_EQ(receipt.performedAt, DemoReport::anchor());
    EXPECT_FALSE(historyExists());

    // The same findings read against the user's home.
    AppModel::Services s = services();
    // This model is built from the fixture's plain services, so its guard works from the fixture's
    // home rather than the sample's.
    testkit::StagedModel userHome(s);
    userHome.setReport(DemoReport::report());
    userHome.selectAllSafe();
    const QFuture<Receipt> refused = Snapshot::dryRun(userHome);
    ASSERT_TRUE(await(QFuture<void>(refused)));
    // All seven findings lie outside that home, so each one is refused and no bytes count as
    // freed.
    EXPECT_EQ(refused.result().refusedEntries().size(), 7);
    EXPECT_EQ(refused.result().bytesFreed(), 0u);
}

TEST_F(SampleRun, ACleanUpOfTheSampleIsADryRunOutsideTheHistory)
{
    testkit::StagedModel& model = scanned({QStringLiteral("plenwick"), QStringLiteral("--demo-data")});
    model.requestClean();
    // requestClean only moves the phase to confirming. performClean then runs it.
    ASSERT_EQ(model.cleanPhase(), AppModel::CleanPhase::confirming());
    ASSERT_TRUE(await(model.performClean()));
    ASSERT_EQ(model.cleanPhase().kind, AppModel::CleanPhase::Kind::finished);
    const Receipt receipt = model.cleanPhase().receipt;
    EXPECT_TRUE(receipt.wasDryRun);
    EXPECT_EQ(receipt.bytesFreed(), kSafeBytes);
    EXPECT_EQ(receipt.performedAt, DemoReport::anchor());
    EXPECT_FALSE(model.historySaveFailed());
    // The finished sheet still shows a receipt, yet no history file appears.
    EXPECT_FALSE(historyExists());
}

TEST_F(SampleRun, TheSampleNeverStartsTheScheduler)
{
    testkit::StagedModel& model = scanned({QStringLiteral("plenwick"), QStringLiteral("--demo-data")});
    model.refreshSchedule();
    // The fixture's schedule counts the scheduler's starts.
    EXPECT_EQ(schedule->starts, 0);
    EXPECT_EQ(model.services().reportHome, DemoReport::home());
    // Only the report's home moves to the sample's home. The services' own home stays the
    // fixture's.
    EXPECT_EQ(model.services().home, home());

    testkit::StagedModel& real = scanned({QStringLiteral("plenwick")});
    real.refreshSchedule();
    // This model is started without "--demo-data", so the count rises to one.
    EXPECT_EQ(schedule->starts, 1);
    EXPECT_EQ(real.reportHome(), home());
}

// --- Drawing -------------------------------------------------------------------------------------

TEST_F(SampleRun, OnePictureIsAWholePngAtTwicePointSize)
{
    testkit::StagedModel& model = scanned({QStringLiteral("plenwick"), QStringLiteral("--demo-data")});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("menubar-item-dark.png"));
    MenuBarItemProof proof(model);
    ASSERT_TRUE(Snapshot::write(proof, path, Appearance::dark, {}));
    const QImage image(path);
    // 840 by 88 pixels, which is 420 by 44 at twice point size.
    EXPECT_EQ(image.size(), QSize(840, 88));
    // Nothing but the picture is left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"menubar-item-dark.png"});

    MenuBarItemProof again(model);
    // A fresh proof is used here. The write returns false when the parent folder does not exist.
    EXPECT_FALSE(Snapshot::write(again, folder.filePath(QStringLiteral("missing/x.png")), Appearance::dark, {}));
}

} // namespace
} // namespace plenwick
