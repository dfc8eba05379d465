// The user's changes to the settings that the file did not take: they stand until stored or
// dropped, are written again as soon as the file's lock comes free, and a scheduled run waits for
// what they bind on a condition that its cancellation and the model's end also end.
#include "Support/AppFixture.h"

#include "Operations/SettingsChanges.h"
#include "Platform/LockedFile.h"

#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace plenwick {
namespace {

class SettingsChangesTest : public testkit::AppFixture {
protected:
    // The model over the real settings file of this test's home.
    Preferences fileSettings()
    {
        const Preferences settings(std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath()), home());
        EXPECT_TRUE(settings.setHasCompletedOnboarding(true));
        AppModel::Services s = services();
        s.preferences = settings;
        makeModel(s);
        return settings;
    }
    SettingsChanges::Asked protecting(const QString& folder) const
    {
        return {QStringLiteral("Protect ~/Work"), Preferences::protectedPathsKey, folder, true};
    }
};

// Nobody needs to ask again: a change the file did not take while another program kept its lock is
// written as soon as that program lets the lock go, and is then an ordinary setting.
TEST_F(SettingsChangesTest, AStandingChangeIsWrittenAsSoonAsTheLockComesFree)
{
    const Preferences settings = fileSettings();
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    ASSERT_TRUE(LockedFile(FileDefaultsStore::standardPath()).makeFolder());
    std::optional<testkit::ForeignLock> held;
    held.emplace(LockedFile(FileDefaultsStore::standardPath()).lockPath());
    ASSERT_TRUE(held->ok());
    model->writeSettings(
        nullptr, [folder](const Preferences& preferences) { return preferences.addProtectedPath(folder); }, {},
        protecting(folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->settingsChanges().standing().isEmpty(); }, 10000));
    const SettingsChanges::Standing standing = model->settingsChanges().standing().first();
    EXPECT_TRUE(standing.busy);
    EXPECT_EQ(standing.binds, SettingsChanges::removals | SettingsChanges::automaticClean);
    EXPECT_EQ(model->settingsChanges().inForce()->protectedPaths(), QSet<QString>{folder});
    QTest::qWait(300);
    EXPECT_FALSE(model->settingsChanges().standing().isEmpty()) << "kept while the lock is kept";

    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->settingsChanges().standing().isEmpty(); }, 20000));
    EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
    EXPECT_TRUE(model->settingsChanges().inForce()->protectedPaths().isEmpty());
}

// A scheduled run waits for the settings on a condition, not by looking again and again: it hears
// the answer once the changes asked for have ended (none binding it, or why its clean is held
// back), stops waiting once it is cancelled, and hears that nobody answers once the model goes.
TEST_F(SettingsChangesTest, AScheduledRunsWaitEndsOnTheAnswerItsCancellationOrTheModelsEnd)
{
    makeModel();
    model->refreshSchedule();
    // A change the file takes only once the test lets it, so that the answer waits.
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    const auto gate = [&] {
        std::unique_lock<std::mutex> locker(lock);
        opened.wait(locker, [&] { return open; });
    };
    const auto letGo = [&] {
        {
            std::lock_guard<std::mutex> locker(lock);
            open = true;
        }
        opened.notify_all();
    };
    // The thread of a run, asking as the scheduler does.
    const auto ask = [&](const CancellationTest& isCancelled) {
        auto answer = std::make_shared<std::optional<std::optional<QString>>>();
        auto asked =
            std::make_shared<std::thread>([this, answer, isCancelled] { *answer = schedule->settled(isCancelled); });
        return std::make_pair(answer, asked);
    };

    // Nothing asked for, nothing standing: answered at once with nothing that binds it.
    {
        auto [answer, asker] = ask(neverCancelled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 10000));
        asker->join();
        EXPECT_EQ(**answer, std::nullopt);
    }
    // A change that does not land until let go: the run waits, then is told why its clean waits.
    model->writeSettings(nullptr,
                         [&](const Preferences&) {
                             gate();
                             errno = EWOULDBLOCK;
                             return false;
                         },
                         {},
                         {QStringLiteral("Clean safe items automatically: Off"), Preferences::autoCleanKey, QString(),
                          false});
    {
        auto [answer, asker] = ask(neverCancelled());
        QTest::qWait(200);
        EXPECT_FALSE(answer->has_value()) << "it waits for the change";
        letGo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 10000));
        asker->join();
        EXPECT_EQ(**answer,
                  std::optional<QString>(QStringLiteral(
                      "No items were removed: a change to your settings was not saved. Not saved to "
                      "~/.config/Plenwick/preferences.json: Clean safe items automatically: Off. Nothing is "
                      "removed until the change is saved or you drop it in Settings; Plenwick tries to save "
                      "it again before each removal and as soon as the file is free.")));
    }
    // Written again for the next run, it does not land: the run is cancelled meanwhile.
    {
        std::lock_guard<std::mutex> locker(lock);
        open = false;
    }
    std::atomic<bool> cancelled = false;
    {
        auto [answer, asker] = ask([&] { return cancelled.load(); });
        QTest::qWait(200);
        EXPECT_FALSE(answer->has_value());
        cancelled = true;
        model->cancelScan(); // as "Cancel scan" does
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 10000));
        asker->join();
        EXPECT_EQ(**answer, std::nullopt) << "cancelled, the run is told nothing";
    }
    // The model goes while a run waits: it hears that nobody can answer.
    {
        auto [answer, asker] = ask(neverCancelled());
        QTest::qWait(200);
        EXPECT_FALSE(answer->has_value());
        // Its threads are joined as it goes: the write in hand is let go first.
        std::thread ending([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            letGo();
        });
        model.reset();
        ending.join();
        asker->join();
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ(**answer, std::optional<QString>(QString()));
    }
}

} // namespace
} // namespace plenwick
