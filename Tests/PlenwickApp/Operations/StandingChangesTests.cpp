// What a change the user made and the settings file did not take binds beyond the removals that
// ask for it: the scheduled runs it switched off do not start, the module it switched off is not
// scanned, and the folder it protected shows as protected in every report, the scheduled run's
// included. The file's lock is kept by someone else throughout, so that every change stands.
#include "Support/AppFixture.h"

#include "Operations/NotSavedRecord.h"
#include "Operations/SettingsChanges.h"
#include "Platform/LockedFile.h"
#include "Sizing/PathIdentities.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <chrono>
#include <optional>
#include <thread>

namespace plenwick {
namespace {

class StandingChanges : public testkit::AppFixture {
protected:
    // The model over the real settings file of this test's home, with `scan` as its scan (the
    // fixture's gated one when empty), and the file's lock kept by someone else from then on.
    Preferences standingModel(AppModel::ScanOperation scan = {}, bool standardScan = false)
    {
        const Preferences settings(std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath()), home());
        EXPECT_TRUE(settings.setHasCompletedOnboarding(true));
        EXPECT_TRUE(settings.setScheduledScansEnabled(true));
        EXPECT_TRUE(settings.setAutoCleanEnabled(true));
        AppModel::Services s = services();
        s.preferences = settings;
        if (scan || standardScan)
            s.scanOperation = std::move(scan);
        makeModel(s);
        held.emplace(LockedFile(FileDefaultsStore::standardPath()).lockPath());
        EXPECT_TRUE(held->ok());
        return settings;
    }
    // Asks for `write` as Settings does, and waits until it stands.
    void stand(const SettingsChanges::Asked& asked, SettingsChanges::Write write)
    {
        model->writeSettings(nullptr, std::move(write), {}, asked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->settingsChanges().standing().isEmpty(); }, 10000));
        ASSERT_EQ(SettingsChanges::names(model->settingsChanges().standing()), QStringList{asked.name});
    }
    // A safe finding of the pip cache in this test's home.
    CleanupItem pipFinding()
    {
        const QString folder = environment->home.dir(QStringLiteral(".cache/pip"));
        environment->home.file(QStringLiteral(".cache/pip/http/data"), 5000);
        return withPathIdentities(CleanupItem(QStringLiteral("python.pip"), ModuleID::python, QStringLiteral("pip"),
                                              QString(), DirectoryMeasurement(), Classification::safe, Explanation(),
                                              RemovalStrategy::deletePaths({folder})));
    }
    static std::optional<Classification> classOf(const std::optional<ScanReport>& report, const QString& id)
    {
        if (!report)
            return std::nullopt;
        for (const CleanupItem& item : report->allItems()) {
            if (item.id == id)
                return item.classification;
        }
        return std::nullopt;
    }
    // A scheduled run the fake scheduler was allowed to start ends with `outcome`.
    void finishRun(const Scheduler::Outcome& outcome)
    {
        std::thread([&] { schedule->finish(outcome); }).join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->backgroundBusy(); }, 10000));
    }
    void TearDown() override
    {
        held.reset();
        AppFixture::TearDown();
    }

    const testkit::ShortLockWait wait{std::chrono::milliseconds(200)};
    std::optional<testkit::ForeignLock> held;
};

// "Scan on a schedule" switched off and not saved: the file still says on, yet no scheduled run
// starts until the change is saved or dropped. A change that binds only the automatic clean lets
// a run start (its clean is held back on its own road).
TEST_F(StandingChanges, AScheduleSwitchedOffButNotSavedStartsNoScheduledRun)
{
    const struct {
        const char* name;
        SettingsChanges::Asked asked;
        SettingsChanges::Write write;
        bool runs;
    } cases[] = {
        {"the schedule off",
         {QStringLiteral("Scan on a schedule: Off"), Preferences::scheduledScansKey, QString(), false},
         [](const Preferences& preferences) { return preferences.setScheduledScansEnabled(false); },
         false},
        {"the automatic clean off",
         {QStringLiteral("Clean safe items automatically: Off"), Preferences::autoCleanKey, QString(), false},
         [](const Preferences& preferences) { return preferences.setAutoCleanEnabled(false); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Preferences settings = standingModel();
        model->refreshSchedule();
        stand(c.asked, c.write);
        ASSERT_TRUE(settings.scheduledScansEnabled()) << "the file keeps its own";

        EXPECT_EQ(schedule->canRunFromAnotherThread(), c.runs);
        EXPECT_EQ(model->backgroundBusy(), c.runs);
        EXPECT_EQ(scan.started(), 0u);
        if (c.runs)
            finishRun(Scheduler::Outcome{});
        held.reset();
        model.reset();
        // The change still stood as the model went: its record would make it stand again in the
        // next case's model.
        QFile::remove(NotSavedRecord::beside(FileDefaultsStore::standardPath()).path());
    }
}

// The schedule switched off counts from the moment it is asked, while its write still waits for
// the lock: no scheduled run starts meanwhile, and once the file takes it the automatic clean is
// off with it, in the same write.
TEST_F(StandingChanges, AScheduleSwitchedOffStartsNoRunWhileItsWriteStillWaits)
{
    const Preferences settings = standingModel();
    model->refreshSchedule();
    const testkit::ShortLockWait longer(std::chrono::seconds(20));
    model->settingsChanges().ask(nullptr,
                                 {QStringLiteral("Scan on a schedule: Off"), Preferences::scheduledScansKey, QString(),
                                  false});
    EXPECT_TRUE(model->settingsChanges().writesPending());
    EXPECT_TRUE(model->settingsChanges().standing().isEmpty()) << "its write still waits";
    EXPECT_FALSE(schedule->canRunFromAnotherThread());
    EXPECT_FALSE(model->backgroundBusy());
    EXPECT_EQ(scan.started(), 0u);
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->settingsChanges().writesPending(); }, 20000));
    EXPECT_FALSE(settings.scheduledScansEnabled());
    EXPECT_FALSE(settings.autoCleanEnabled());
}

// A module switched off and not saved is left out of the scan, as a stored switch would leave it
// out: its caches are neither measured nor offered. The real scan, on this test's home.
TEST_F(StandingChanges, AModuleSwitchedOffButNotSavedIsNotScanned)
{
    environment->home.file(QStringLiteral(".cache/pip/http/data"), 5000);
    environment->home.file(QStringLiteral(".npm/_cacache/data"), 5000);
    const Preferences settings = standingModel({}, true);
    stand({QStringLiteral("Scan Python: Off"), Preferences::disabledModulesKey, QStringLiteral("python"), true},
          [](const Preferences& preferences) { return preferences.setModuleDisabled(ModuleID::python, true); });
    ASSERT_TRUE(settings.disabledModules().isEmpty()) << "the file keeps its own";

    ASSERT_TRUE(await(model->startScan()));
    ASSERT_TRUE(model->report());
    QStringList found;
    QSet<ModuleID> modules;
    for (const CleanupItem& item : model->report()->allItems()) {
        found.append(item.id);
        modules.insert(item.moduleID);
    }
    EXPECT_FALSE(modules.contains(ModuleID::python)) << found.join(u' ').toStdString();
    EXPECT_TRUE(modules.contains(ModuleID::node)) << "the scan ran: " << found.join(u' ').toStdString();
}

// A folder protected and not saved shows as protected in the report, never offered: the report of
// the window's scan and that of a scheduled run alike.
TEST_F(StandingChanges, AFolderProtectedButNotSavedShowsAsProtectedInEveryReport)
{
    const CleanupItem pip = pipFinding();
    const QString folder = pip.removal.affectedPaths().value(0);
    standingModel();
    stand({QStringLiteral("Protect ~/.cache/pip"), Preferences::protectedPathsKey, folder, true},
          [folder](const Preferences& preferences) { return preferences.addProtectedPath(folder); });

    scan.open(testkit::reportOf({pip}));
    ASSERT_TRUE(await(model->startScan()));
    EXPECT_EQ(classOf(model->report(), pip.id), std::optional<Classification>(Classification::protected_));
    EXPECT_FALSE(model->selection().contains(pip.id));

    model->setReport(std::nullopt);
    model->refreshSchedule();
    ASSERT_TRUE(schedule->canRunFromAnotherThread());
    Scheduler::Outcome outcome;
    outcome.report = testkit::reportOf({pip});
    finishRun(outcome);
    EXPECT_EQ(classOf(model->report(), pip.id), std::optional<Classification>(Classification::protected_));
    EXPECT_FALSE(model->selection().contains(pip.id));
}

} // namespace
} // namespace plenwick
