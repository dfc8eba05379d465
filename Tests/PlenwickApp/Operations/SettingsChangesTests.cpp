// The user's changes to the settings that the file did not take: they stand until stored or
// dropped, are written again as soon as the file's lock comes free, and a scheduled run waits for
// what they bind on a condition that its cancellation and the model's end also end. A dropped
// change never lands, and what stands outlives the program, whatever ends it.
#include "Support/SettingsChangesFixture.h"

#include "Operations/ChangeWrites.h"
#include "Operations/NotSavedRecord.h"
#include "Storage/StorageTrend.h"
#include "Support/CoreStrings.h"
#include "Operations/SettingsChanges.h"
#include "Platform/LockedFile.h"
#include "Support/HomePath.h"
#include "Support/QtValues.h"

#include <QDir>
#include <array>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {
namespace {

using Asked = SettingsChanges::Asked;

using testkit::openings;

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class SettingsChangesTest : public testkit::SettingsChangesFixture {};

// Nobody needs to ask again: a change the file did not take while another program kept its lock is
// written as soon as that program lets the lock go, and is then an ordinary setting.
TEST_F(SettingsChangesTest, AStandingChangeIsWrittenAsSoonAsTheLockComesFree)
{
    const Preferences settings = fileSettings();
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    model->writeSettings(
        nullptr, [folder](const Preferences& preferences) { return preferences.addProtectedPath(folder); }, {},
        protecting(folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes().standing().isEmpty(); }, 10000));
    const SettingsChanges::Standing standing = changes().standing().first();
    EXPECT_TRUE(standing.busy());
    EXPECT_EQ(standing.binds, SettingsChanges::removals | SettingsChanges::automaticClean);
    EXPECT_EQ(changes().inForce()->protectedPaths(), QSet<QString>{folder});
    QTest::qWait(300);
    EXPECT_FALSE(changes().standing().isEmpty()) << "kept while the lock is kept";

    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes().standing().isEmpty(); }, 20000));
    EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
    EXPECT_TRUE(changes().inForce()->protectedPaths().isEmpty());
}

// "Clear trend" while another program keeps the lock is not said to be done: it stands, not
// saved, binding nothing (the samples narrow nothing that may go), and clears the samples once the
// lock comes free.
TEST_F(SettingsChangesTest, ATrendClearedWhileTheFileIsBusyStandsUntilItIsCleared)
{
    const Preferences settings = fileSettings();
    ASSERT_TRUE(settings.defaults->setObject(StorageTrend::storageKey, QJsonValue(QStringLiteral("samples"))));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    changes().clearStorageTrend();
    ASSERT_TRUE(standsAs({QStringLiteral("Clear trend")}));
    EXPECT_TRUE(changes().standing().first().busy());
    EXPECT_EQ(changes().standing().first().binds, 0);
    EXPECT_TRUE(settings.defaults->object(StorageTrend::storageKey).has_value()) << "the file keeps its samples";

    held.reset();
    ASSERT_TRUE(standsAs({}));
    EXPECT_FALSE(settings.defaults->object(StorageTrend::storageKey).has_value());
}

// A scheduled run's thread asking for its answer, as the scheduler does. It is joined as it goes,
// whatever failed before: a wait not answered yet is ended first (the run reads as cancelled and is
// nudged, and the write it may wait behind is let go), so that a failed check ends its own test and
// nothing else.
class Asker {
public:
    Asker(testkit::FakeSchedule& schedule, CancellationTest isCancelled, std::function<void()> release)
        : m_release(std::move(release))
    {
        std::promise<std::optional<QString>> promise;
        m_answer = promise.get_future().share();
        m_thread = std::thread([&schedule, abandon = m_abandon, isCancelled = std::move(isCancelled),
                                promise = std::move(promise)]() mutable {
            promise.set_value(schedule.settled([abandon, isCancelled] { return abandon->load() || isCancelled(); }));
        });
    }
    ~Asker()
    {
        if (!answered()) {
            m_abandon->store(true);
            m_release();
        }
        m_thread.join();
    }
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    bool answered() const { return m_answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Once answered().
    std::optional<QString> answer() const { return m_answer.get(); }

private:
    const std::shared_ptr<std::atomic<bool>> m_abandon = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> m_release;
    std::shared_future<std::optional<QString>> m_answer;
    std::thread m_thread;
};

// A scheduled run waits for the settings on a condition, not by looking again and again: it hears
// the answer once the changes asked for have ended (none binding it, or why its clean is held
// back), stops waiting once it is cancelled, and hears that nobody answers once the model goes.
TEST_F(SettingsChangesTest, AScheduledRunsWaitEndsOnTheAnswerItsCancellationOrTheModelsEnd)
{
    // The file has the automatic clean on; the user switches it off.
    preferences->setAutoCleanEnabled(true);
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
    // Whatever ends the test, no run waits on: the gate opens and the wait is nudged.
    const auto release = [&] {
        letGo();
        if (model)
            model->settingsChanges().nudge();
    };

    // Nothing asked for, nothing standing: answered at once with nothing that binds it.
    {
        Asker asker(*schedule, neverCancelled(), release);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asker.answered(); }, 10000));
        EXPECT_EQ(asker.answer(), std::nullopt);
    }
    {
        std::lock_guard<std::mutex> locker(lock);
        open = false;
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
        Asker asker(*schedule, neverCancelled(), release);
        QTest::qWait(200);
        EXPECT_FALSE(asker.answered()) << "it waits for the change";
        letGo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asker.answered(); }, 10000));
        EXPECT_EQ(asker.answer(),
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
        Asker asker(
            *schedule, [&] { return cancelled.load(); }, release);
        QTest::qWait(200);
        EXPECT_FALSE(asker.answered());
        cancelled = true;
        model->cancelScan(); // as "Cancel scan" does
        ASSERT_TRUE(QTest::qWaitFor([&] { return asker.answered(); }, 10000));
        EXPECT_EQ(asker.answer(), std::nullopt) << "cancelled, the run is told nothing";
    }
    // The model goes while a run waits: it hears that nobody can answer.
    {
        Asker asker(*schedule, neverCancelled(), release);
        QTest::qWait(200);
        EXPECT_FALSE(asker.answered());
        // Its threads are joined as it goes: the write in hand is let go first.
        std::thread ending([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            letGo();
        });
        model.reset();
        ending.join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asker.answered(); }, 10000));
        EXPECT_EQ(asker.answer(), std::optional<QString>(QString()));
    }
}

// "Drop change" while "Try again" waits for the lock: the write it dropped ends its wait at once
// and writes nothing when the lock comes free, whether the change would narrow what may go, widen
// it, or switch the schedule on over a file whose automatic clean is on. The file ends as the user
// left it: with its own setting.
TEST_F(SettingsChangesTest, ADroppedChangeNeverLandsThoughItsRetryWaitedForTheLock)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const struct {
        const char* name;
        std::function<void(const Preferences&)> before;
        Asked asked;
        std::function<bool(const Preferences&)> fileAsBefore;
    } cases[] = {
        {"a folder protected", [](const Preferences&) {}, protecting(folder),
         [](const Preferences& settings) { return settings.protectedPaths().isEmpty(); }},
        {"a protection taken away",
         [folder](const Preferences& settings) { EXPECT_TRUE(settings.addProtectedPath(folder)); },
         {QStringLiteral("Stop protecting ~/Work"), Preferences::protectedPathsKey, folder, false},
         [folder](const Preferences& settings) { return settings.protectedPaths() == QSet<QString>{folder}; }},
        {"the schedule switched on",
         [](const Preferences& settings) { EXPECT_TRUE(settings.setAutoCleanEnabled(true)); },
         {QStringLiteral("Scan on a schedule: On"), Preferences::scheduledScansKey, QString(), true},
         [](const Preferences& settings) { return !settings.scheduledScansEnabled() && settings.autoCleanEnabled(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        QFile::remove(settingsFile());
        QFile::remove(recordFile());
        const Preferences settings = fileSettings();
        c.before(settings);
        std::unique_ptr<testkit::ForeignLock> held = holdLock();
        const quint64 serial = standing(c.asked);
        // "Try again" waits for the lock as a write does, long; the user drops the change meanwhile.
        const testkit::ShortLockWait long_(std::chrono::seconds(20));
        ASSERT_TRUE(retryWaiting(serial)) << "the retry waits";
        QElapsedTimer dropped;
        dropped.start();
        changes().drop(serial);
        EXPECT_TRUE(changes().standing().isEmpty());
        held.reset();
        ASSERT_TRUE(settled());
        EXPECT_LT(dropped.elapsed(), 10000) << "the drop ended the retry's wait";
        QTest::qWait(100);
        EXPECT_TRUE(c.fileAsBefore(settings)) << "the dropped change never landed";
        EXPECT_TRUE(changes().standing().isEmpty());
        EXPECT_TRUE(changes().outstanding().isEmpty());
        EXPECT_TRUE(changes().inForce()->protectedPaths().isEmpty());
        EXPECT_FALSE(QFile::exists(recordFile())) << "nothing is kept for the next start";
    }
}

// A change the file took in the moment the user dropped it, before the drop could stop its write:
// what the file held is written back, unless the user made a change of the same setting since,
// which is then the last word.
TEST_F(SettingsChangesTest, AChangeTheFileTookAsItWasDroppedIsWrittenBack)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    for (const bool askedAgain : {false, true}) {
        SCOPED_TRACE(askedAgain ? "protected again after the drop" : "dropped");
        model.reset();
        QFile::remove(settingsFile());
        QFile::remove(recordFile());
        const Preferences settings = fileSettings();
        std::unique_ptr<testkit::ForeignLock> held = holdLock();
        const quint64 serial = standing(protecting(folder));
        const testkit::ShortLockWait long_(std::chrono::seconds(20));
        ASSERT_TRUE(retryWaiting(serial)) << "the retry waits";
        // The lock goes and the retry stores the change; the window hears of it only after the user
        // dropped it (no event is handled meanwhile).
        held.reset();
        QElapsedTimer waited;
        waited.start();
        while (!settings.protectedPaths().contains(folder) && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(settings.protectedPaths().contains(folder));
        changes().drop(serial);
        if (askedAgain)
            changes().ask(nullptr, protecting(folder));
        ASSERT_TRUE(settled());
        EXPECT_EQ(settings.protectedPaths(), askedAgain ? QSet<QString>{folder} : QSet<QString>())
            << "the file ends with the user's last word";
        EXPECT_TRUE(changes().standing().isEmpty());
        EXPECT_TRUE(changes().outstanding().isEmpty());
    }
}

// Written back while another program keeps the lock again, the earlier setting stands like any
// other change, named after the drop, and says why: it binds what it protects.
TEST_F(SettingsChangesTest, WhatUndoesADropStandsUntilItIsStored)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const Preferences settings = fileSettings();
    ASSERT_TRUE(settings.addProtectedPath(folder));
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const Asked release{QStringLiteral("Stop protecting ~/Work"), Preferences::protectedPathsKey, folder, false};
    {
        const testkit::ShortLockWait briefly(std::chrono::milliseconds(150));
        changes().ask(nullptr, release);
        ASSERT_TRUE(standsAs({release.name}));
    }
    const quint64 serial = changes().standing().first().serial;
    {
        const testkit::ShortLockWait long_(std::chrono::seconds(20));
        changes().retry(serial);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openings(lockFile()) >= 2; }, 10000));
        held.reset();
        QElapsedTimer waited;
        waited.start();
        while (settings.protectedPaths().contains(folder) && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(settings.protectedPaths().contains(folder));
        // The user drops it as the lock is taken again: the write back waits in vain.
        held = holdLock();
        changes().drop(serial);
    }
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(150));
    ASSERT_TRUE(standsAs({QStringLiteral("Drop change: Stop protecting ~/Work")}));
    const SettingsChanges::Standing back = changes().standing().first();
    EXPECT_TRUE(back.asked.undoes);
    EXPECT_TRUE(back.asked.adds);
    EXPECT_EQ(back.binds, SettingsChanges::removals | SettingsChanges::automaticClean);
    EXPECT_EQ(changes().inForce()->protectedPaths(), QSet<QString>{folder});
    EXPECT_EQ(changes().cardSentence(back),
              QStringLiteral("Drop change: Stop protecting ~/Work was not saved: another program keeps %1 busy. The "
                             "file took the change you dropped before the drop could stop it: Plenwick writes back "
                             "the setting it held. Nothing is removed until it is saved or you drop it.")
                  .arg(settingsFile()));
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes().standing().isEmpty(); }, 20000));
    EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
}

// What stood when the program ended stands again at the next start, shown and binding, whether it
// quit, was killed or crashed (the record beside the settings, as the program left it), and is
// stored once the file is free; one the file took meanwhile is settled.
TEST_F(SettingsChangesTest, AChangeStandingAtTheEndStandsAgainAtTheNextStart)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "ended");
        model.reset();
        QFile::remove(settingsFile());
        QFile::remove(recordFile());
        ASSERT_TRUE(fileSettings().setScheduledScansEnabled(true));
        const testkit::ShortLockWait briefly(std::chrono::milliseconds(150));
        std::unique_ptr<testkit::ForeignLock> held = holdLock();
        changes().ask(nullptr, protecting(folder));
        changes().ask(nullptr,
                      {QStringLiteral("Scan on a schedule: Off"), Preferences::scheduledScansKey, QString(), false});
        ASSERT_TRUE(standsAs({QStringLiteral("Protect ~/Work"), QStringLiteral("Scan on a schedule: Off")}));
        ASSERT_TRUE(settled());
        const QByteArray left = testkit::readBytes(recordFile());
        ASSERT_FALSE(left.isEmpty()) << "kept as it came to stand";
        if (killed) {
            // Nothing more of the program's: the record is what it left.
            model.reset();
            QFile record(recordFile());
            ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
            record.write(left);
        } else {
            ASSERT_TRUE(await(model->prepareForQuit()));
            model.reset();
        }

        // The next start, the lock still kept.
        const Preferences settings = fileSettings();
        EXPECT_EQ(SettingsChanges::names(changes().standing()),
                  (QStringList{QStringLiteral("Protect ~/Work"), QStringLiteral("Scan on a schedule: Off")}));
        EXPECT_EQ(SettingsChanges::names(changes().binding(SettingsChanges::removals)),
                  QStringList{QStringLiteral("Protect ~/Work")});
        EXPECT_FALSE(changes().binding(SettingsChanges::scheduledRuns).isEmpty());
        EXPECT_EQ(changes().inForce()->protectedPaths(), QSet<QString>{folder});
        bool answered = false;
        QStringList binding;
        changes().settle(model.get(), SettingsChanges::removals, [&](const QList<SettingsChanges::Standing>& binds) {
            binding = SettingsChanges::names(binds);
            answered = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
        EXPECT_EQ(binding, QStringList{QStringLiteral("Protect ~/Work")}) << "a clean-up stops";

        held.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes().standing().isEmpty(); }, 20000));
        ASSERT_TRUE(settled());
        EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
        EXPECT_FALSE(settings.scheduledScansEnabled());
        EXPECT_FALSE(QFile::exists(recordFile()));
    }
    // A change the record kept that the file holds by now stands no more.
    model.reset();
    ASSERT_TRUE(NotSavedRecord::beside(settingsFile()).write({protecting(folder)}));
    fileSettings();
    EXPECT_TRUE(changes().standing().isEmpty());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(QFile::exists(recordFile()));
}

// A record of changes not saved that cannot be read as the program writes it may hold anything
// the user said: nothing is removed while it stands, Settings names it, and the user reads it
// again once mended (Try again) or sets it aside (Drop change), which keeps it beside.
TEST_F(SettingsChangesTest, ARecordThatCannotBeReadStopsEveryRemovalUntilReadOrSetAside)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        QString reason;
    } cases[] = {
        {"damaged", [](const QString& path) { writeBytes(path, "{\"changes\": [{\"name\": 1}]}"); },
         QStringLiteral("it is damaged")},
        // Which of the two the user said cannot be told: neither is guessed.
        {"a key given twice",
         [&](const QString& path) {
             writeBytes(path,
                        QStringLiteral("{\"changes\": [{\"adds\": true, \"name\": \"Protect ~/Work\", "
                                       "\"setting\": \"%1\", \"entry\": \"%2\", \"adds\": false}]}")
                            .arg(Preferences::protectedPathsKey, folder)
                            .toUtf8());
         },
         QStringLiteral("it is damaged")},
        {"a setting it does not write",
         [](const QString& path) {
             writeBytes(path, "{\"changes\": [{\"adds\": true, \"name\": \"x\", \"setting\": \"plenwick.x\"}]}");
         },
         QStringLiteral("it is damaged")},
        {"another account's",
         [&](const QString& path) {
             ASSERT_TRUE(NotSavedRecord(path).write({protecting(folder)}));
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
         },
         QStringLiteral("it belongs to another account")},
        {"too large", [](const QString& path) { writeBytes(path, QByteArray(NotSavedRecord::sizeLimit + 1, ' ')); },
         QStringLiteral("it is larger than any record Plenwick writes")},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }, QStringLiteral("it is not a plain file")},
        // What a rewrite that failed left where it could not take the record away.
        {"empty", [](const QString& path) { writeBytes(path, QByteArray()); }, QStringLiteral("it is empty")},
    };
    // There is nothing to correct in an empty record, nor in another account's: each says what it
    // is, and what lets removals go on.
    const QString record = QStringLiteral("~/.config/Plenwick/changes-not-saved.json");
    const QHash<QString, std::array<QString, 3>> told{
        {QStringLiteral("empty"),
         {QStringLiteral("%1, where Plenwick keeps the changes to your settings that were not saved, is empty: a save "
                         "that failed left it so, and it holds none of your changes. Nothing is removed until you "
                         "drop it, which lets removals go on.")
              .arg(recordFile()),
          QStringLiteral("%1, where Plenwick keeps the changes to your settings that were not saved, was left empty "
                         "by a save that failed: nothing is removed until you drop it in Settings, which lets removals "
                         "go on.")
              .arg(record),
          QStringLiteral("%1 was left empty by a save that failed: at the next start too nothing is removed until "
                         "you drop it in Settings, which lets removals go on.")
              .arg(record)}},
        {QStringLiteral("another account's"),
         {QStringLiteral("%1, where Plenwick keeps the changes to your settings that were not saved, belongs to "
                         "another account: Plenwick ignores it. Nothing is removed until you drop it, or move it away "
                         "or make it yours and press Try again.")
              .arg(recordFile()),
          QStringLiteral("%1, where Plenwick keeps the changes to your settings that were not saved, belongs to "
                         "another account: nothing is removed until you move it away, make it yours or drop it in "
                         "Settings.")
              .arg(record),
          QStringLiteral("%1 belongs to another account: it stays as it is, and at the next start too nothing is "
                         "removed until you move it away, make it yours or drop it in Settings.")
              .arg(record)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        QDir(QFileInfo(recordFile()).path()).removeRecursively();
        ASSERT_TRUE(LockedFile(settingsFile()).makeFolder());
        c.make(recordFile());
        fileSettings();
        const QList<SettingsChanges::Standing> binding = changes().binding(SettingsChanges::removals);
        ASSERT_EQ(binding.size(), 1);
        EXPECT_EQ(binding.first().asked.key, SettingsChanges::recordKey);
        EXPECT_FALSE(changes().binding(SettingsChanges::automaticClean).isEmpty());
        const std::array<QString, 3> sentences = told.value(
            QString::fromUtf8(c.name),
            {QStringLiteral("Plenwick cannot read %1, where it keeps the changes to your settings that were not saved: "
                            "%2. Nothing is removed until it can be read or you drop the changes it keeps.")
                 .arg(recordFile(), c.reason),
             QStringLiteral("Plenwick cannot read %1, where it keeps the changes to your settings that were not saved "
                            "(%2): nothing is removed until you correct it or drop it in Settings.")
                 .arg(record, c.reason),
             QStringLiteral("Plenwick cannot read %1 (%2): it stays as it is, and at the next start too nothing is "
                            "removed until you correct it or drop it in Settings.")
                 .arg(record, c.reason)});
        EXPECT_EQ(changes().cardSentence(binding.first()), sentences[0]);
        // A removal it stops names the record and says what to do; the quit, that it stays and
        // binds at the next start too. Neither counts it as a change the user made.
        const QStringList names = SettingsChanges::names(binding);
        EXPECT_EQ(changes().stopSentence(names), sentences[1]);
        EXPECT_EQ(changes().stoppedFor(names),
                  QStringLiteral(
                      "No items were removed: Plenwick cannot rely on the record of your changes not saved."));
        EXPECT_EQ(changes().quitSentence(names), sentences[2]);
        const std::optional<SettingsChanges::Telling> telling = changes().quitTelling();
        ASSERT_TRUE(telling.has_value());
        EXPECT_EQ(telling->title, QStringLiteral("The record of your changes not saved needs attention"));
        // A change of this run is not written over it; the quit says it is not kept.
        changes().ask(nullptr, {QStringLiteral("Low disk alerts: On"), Preferences::lowDiskAlertsKey, QString(), true});
        ASSERT_TRUE(settled());
        EXPECT_EQ(NotSavedRecord::beside(settingsFile()).read().problem, std::optional<QString>(c.reason));
        if (!changes().standing().isEmpty() && changes().standing().last().asked.key == Preferences::lowDiskAlertsKey)
            EXPECT_TRUE(changes()
                            .quitSentence(SettingsChanges::names(changes().standing()))
                            .endsWith(QStringLiteral("Plenwick could not keep it for its next start either (%1: %2): "
                                                     "make the change again in Settings then.")
                                          .arg(record, c.reason)));

        // Set aside, it is kept beside under another name, and nothing binds any more.
        changes().drop(binding.first().serial);
        EXPECT_TRUE(changes().binding(SettingsChanges::removals).isEmpty());
        const QStringList aside = QDir(QFileInfo(recordFile()).path())
                                      .entryList({NotSavedRecord::fileName + QStringLiteral(".unreadable-*")},
                                                 QDir::AllEntries | QDir::Hidden);
        EXPECT_EQ(aside.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(recordFile()));
    }
    // Mended, and read again: what it keeps stands.
    model.reset();
    writeBytes(recordFile(), "not a record");
    fileSettings();
    ASSERT_EQ(changes().standing().size(), 1);
    const quint64 unreadable = changes().standing().first().serial;
    ASSERT_TRUE(NotSavedRecord(recordFile()).write({protecting(folder)}));
    const std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(150));
    changes().retry(unreadable);
    EXPECT_EQ(SettingsChanges::names(changes().binding(SettingsChanges::removals)),
              QStringList{QStringLiteral("Protect ~/Work")});
}

// Why the file refused a change, and what to do, wherever it is told: a full volume is no busy
// lock, and the refusals, the card and the quit say so.
TEST_F(SettingsChangesTest, EverySentenceSaysWhyTheFileRefusedAChange)
{
    fileSettings();
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const auto refusing = [](int error) {
        return [error](const Preferences&) {
            errno = error;
            return false;
        };
    };
    model->writeSettings(nullptr, refusing(ENOSPC), {}, protecting(folder));
    ASSERT_TRUE(standsAs({QStringLiteral("Protect ~/Work")}));
    ASSERT_TRUE(settled());
    const SettingsChanges::Standing full = changes().standing().first();
    EXPECT_EQ(full.cause, SettingsChanges::Cause::noRoom);
    EXPECT_EQ(changes().cardSentence(full),
              QStringLiteral("Protect ~/Work was not saved to %1. The volume the file is on is full: free some space, "
                             "then press Try again. Nothing is removed until it is saved or you drop it.")
                  .arg(settingsFile()));
    EXPECT_EQ(changes().heldBackSentence({full.asked.name}),
              QStringLiteral("No items were removed: a change to your settings was not saved. Not saved to "
                             "~/.config/Plenwick/preferences.json: Protect ~/Work. Nothing is removed until the change "
                             "is saved or you drop it in Settings. The volume the file is on is full: free some space, "
                             "then press Try again."));
    // The program ends with the quit's alert, whose only button is OK: what to do is for before
    // the next start, not a Try again that is no longer there.
    EXPECT_EQ(changes().quitSentence({full.asked.name}),
              QStringLiteral(
                  "Not saved to ~/.config/Plenwick/preferences.json: Protect ~/Work. The volume the file is "
                  "on is full: free some space before you start Plenwick again. Plenwick keeps the change and "
                  "tries to save it again at its next start."));
    EXPECT_EQ(changes().recordFile(), recordFile());

    const struct {
        int error;
        SettingsChanges::Cause cause;
        const char* said;
        const char* atQuit;
    } cases[] = {
        {EACCES, SettingsChanges::Cause::noPermission,
         "Plenwick may not write the file or its folder: let your account write them, then press Try again.",
         "Plenwick may not write the file or its folder: let your account write them before you start Plenwick "
         "again."},
        // No account may write a volume mounted read-only: letting one write would not help.
        {EROFS, SettingsChanges::Cause::readOnly,
         "The volume the file is on is read-only: make it writable, then press Try again.",
         "The volume the file is on is read-only: make it writable before you start Plenwick again."},
        // Nothing stands in the way by the time it is told.
        {EISDIR, SettingsChanges::Cause::inTheWay,
         "Something other than a file stands where the file, its folder or its lock file should be: move it aside, "
         "then press Try again.",
         "Something other than a file stands where the file, its folder or its lock file should be: move it aside "
         "before you start Plenwick again."},
        {EIO, SettingsChanges::Cause::other,
         "The file could not be written (Input/output error): press Try again once it can be.",
         "The file could not be written (Input/output error)."},
        {0, SettingsChanges::Cause::other, "The file did not take it: press Try again.",
         "The file did not take the change."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const Asked asked{QStringLiteral("Low disk alerts: On"), Preferences::lowDiskAlertsKey, QString(), true};
        model->writeSettings(nullptr, refusing(c.error), {}, asked);
        ASSERT_TRUE(settled());
        const auto at = std::find_if(changes().standing().cbegin(), changes().standing().cend(),
                                     [&](const SettingsChanges::Standing& s) { return s.asked == asked; });
        ASSERT_NE(at, changes().standing().cend());
        EXPECT_EQ(at->cause, c.cause);
        EXPECT_EQ(changes().causeSentence(*at), QString::fromUtf8(c.said));
        EXPECT_EQ(changes().causeSentence(*at, SettingsChanges::Remedy::nextStart), QString::fromUtf8(c.atQuit));
        EXPECT_EQ(changes().quitSentence({asked.name}),
                  QStringLiteral("Not saved to ~/.config/Plenwick/preferences.json: Low disk alerts: On. %1 Plenwick "
                                 "keeps the change and tries to save it again at its next start.")
                      .arg(QString::fromUtf8(c.atQuit)));
    }
}

// What stands in the file's way is named, as it stands when the failure is told: a plain file
// where the settings' folder or a folder above it should be, a folder where the file or its lock
// file should be. The quit says to move it before the next start.
TEST_F(SettingsChangesTest, WhatStandsInTheFilesWayIsNamed)
{
    fileSettings();
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const QString plenwick = QFileInfo(settingsFile()).path();
    const QString config = QFileInfo(plenwick).path();
    ASSERT_EQ(HomePath::display(plenwick, home()), QStringLiteral("~/.config/Plenwick"));
    const auto aside = [](const QString& path) { return path + QStringLiteral(".aside"); };
    const auto fileAt = [](const QString& path) { writeBytes(path, "not a folder"); };

    // A plain file where ~/.config/Plenwick should be: the real write meets it.
    ASSERT_TRUE(QDir().rename(plenwick, aside(plenwick)));
    fileAt(plenwick);
    changes().ask(nullptr, protecting(folder));
    ASSERT_TRUE(standsAs({QStringLiteral("Protect ~/Work")}));
    ASSERT_TRUE(settled());
    const SettingsChanges::Standing standing = changes().standing().first();
    EXPECT_EQ(standing.cause, SettingsChanges::Cause::inTheWay);
    EXPECT_EQ(standing.error, ENOTDIR);
    EXPECT_EQ(changes().causeSentence(standing),
              QStringLiteral(
                  "~/.config/Plenwick stands where a folder should be: move it aside, then press Try again."));
    EXPECT_EQ(
        changes().causeSentence(standing, SettingsChanges::Remedy::nextStart),
        QStringLiteral(
            "~/.config/Plenwick stands where a folder should be: move it aside before you start Plenwick again."));
    ASSERT_TRUE(QFile::remove(plenwick));
    ASSERT_TRUE(QDir().rename(aside(plenwick), plenwick));
    // Told from now on while the tree is changed under it: no watch for the lock touches it.
    changes().stopAll();

    const struct {
        const char* what;
        QString path;    // where it stands
        bool forAFolder; // else something that is no plain file where one should be
    } cases[] = {
        {"a plain file where a folder above it should be", config, true},
        {"a folder where the file should be", settingsFile(), false},
        {"a folder where the lock file should be", lockFile(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().rename(c.path, aside(c.path)));
        if (c.forAFolder)
            fileAt(c.path);
        else
            ASSERT_TRUE(QDir().mkpath(c.path + QStringLiteral("/inside")));
        const QString named = HomePath::display(c.path, home());
        const QString should = c.forAFolder ? QStringLiteral("a folder") : QStringLiteral("a plain file");
        EXPECT_EQ(changes().causeSentence(standing),
                  QStringLiteral("%1 stands where %2 should be: move it aside, then press Try again.")
                      .arg(named, should));
        EXPECT_EQ(changes().causeSentence(standing, SettingsChanges::Remedy::nextStart),
                  QStringLiteral("%1 stands where %2 should be: move it aside before you start Plenwick again.")
                      .arg(named, should));
        ASSERT_TRUE(c.forAFolder ? QFile::remove(c.path) : QDir(c.path).removeRecursively());
        ASSERT_TRUE(QDir().rename(aside(c.path), c.path));
    }
}

// A settings file of another account is neither read nor written as the user's: a change stands,
// and its card says whose the file is and what to do, not that the account may not write it.
TEST_F(SettingsChangesTest, AChangeRefusedByAFileOfAnotherAccountSaysWhoseTheFileIs)
{
    fileSettings();
    ASSERT_EQ(::chown(QFile::encodeName(settingsFile()).constData(), 65534, 65534), 0);
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    changes().ask(nullptr, protecting(folder));
    ASSERT_TRUE(standsAs({QStringLiteral("Protect ~/Work")}));
    ASSERT_TRUE(settled());
    const SettingsChanges::Standing standing = changes().standing().first();
    EXPECT_EQ(standing.cause, SettingsChanges::Cause::ofAnother);
    EXPECT_EQ(changes().cardSentence(standing),
              QStringLiteral("Protect ~/Work was not saved to %1. The file belongs to another account: move it away "
                             "or make it yours, then press Try again. Nothing is removed until it is saved or you drop "
                             "it.")
                  .arg(settingsFile()));
}

// Where even the record of changes not saved cannot be written, Settings and the quit say so: the
// change is not kept for the next start, and what stands in the record's place (here a folder,
// which the next start cannot read as a record) stops every removal then until it is dropped.
TEST_F(SettingsChangesTest, ARecordThatCannotBeWrittenIsSaid)
{
    fileSettings();
    // A folder with something in it where the record goes: nothing can be renamed over it.
    ASSERT_TRUE(QDir().mkpath(recordFile() + QStringLiteral("/inside")));
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(150));
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    changes().ask(nullptr, protecting(folder));
    const QString record = QStringLiteral("~/.config/Plenwick/changes-not-saved.json");
    // What is left there stops every removal at the next start: an entry of its own says so.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList names = SettingsChanges::names(changes().standing());
            return QSet<QString>(names.cbegin(), names.cend())
                == QSet<QString>{QStringLiteral("Changes kept in ") + record, QStringLiteral("Protect ~/Work")};
        },
        10000));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(changes().recordNotKept().has_value());
    const QString why = *changes().recordNotKept();
    const auto record_ = std::find_if(changes().standing().cbegin(), changes().standing().cend(),
                                      [](const SettingsChanges::Standing& s) { return s.ofRecord(); });
    ASSERT_NE(record_, changes().standing().cend());
    const SettingsChanges::Standing left = *record_;
    const SettingsChanges::Standing protect = *std::find_if(changes().standing().cbegin(), changes().standing().cend(),
                                                            [](const SettingsChanges::Standing& s) {
                                                                return s.asked.name == QStringLiteral("Protect ~/Work");
                                                            });
    EXPECT_EQ(left.record, SettingsChanges::RecordTrouble::left);
    EXPECT_EQ(left.binds, 0) << "what the user said in this run holds";
    EXPECT_FALSE(SettingsChanges::droppable(left));
    EXPECT_EQ(changes().cardSentence(left),
              QStringLiteral("%1 stands where a plain file should be, and Plenwick could not write the record there "
                             "(%2): at the next start nothing is removed until you move it aside or drop it in "
                             "Settings. Press Try again once the file can be written.")
                  .arg(record, why));
    EXPECT_EQ(changes().cardSentence(protect),
              QStringLiteral("Protect ~/Work was not saved: another program keeps %1 busy. Nothing is removed until it "
                             "is saved or you drop it. It is not kept for the next start either: %2 cannot be written "
                             "(%3).")
                  .arg(settingsFile(), record, why));
    const std::optional<SettingsChanges::Telling> telling = changes().quitTelling();
    ASSERT_TRUE(telling.has_value());
    EXPECT_EQ(telling->title, QStringLiteral("A change to your settings was not saved")) << "the record is no change";
    EXPECT_EQ(telling->sentence,
              QStringLiteral("%1 stands where a plain file should be, and Plenwick could not write the record there "
                             "(%2): at the next start nothing is removed until you move it aside or drop it in "
                             "Settings. Not saved to ~/.config/Plenwick/preferences.json: Protect ~/Work. Another "
                             "program keeps the file busy. Plenwick could not keep it for its next start either (%1: "
                             "%2): make the change again in Settings then.")
                  .arg(record, why));

    // Moved aside, Try again writes the record as the changes stand, and the entry goes.
    ASSERT_TRUE(QDir(recordFile()).removeRecursively());
    changes().retry(left.serial);
    ASSERT_TRUE(standsAs({QStringLiteral("Protect ~/Work")}));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(changes().recordNotKept().has_value());
    EXPECT_EQ(NotSavedRecord(recordFile()).read().changes, QList<Asked>{protecting(folder)});
}

// What the user asks for counts from the moment it is asked, while its write still waits for the
// lock: what the scans, the report and every guard read protects it, the scheduled run's guard
// included, and the quit names only what the file still lacks.
TEST_F(SettingsChangesTest, AChangeCountsFromTheMomentItIsAskedAndTheQuitNamesWhatTheFileLacks)
{
    const Preferences settings = fileSettings();
    model->refreshSchedule();
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const testkit::ShortLockWait wait(std::chrono::milliseconds(500));
    changes().ask(nullptr, protecting(folder));
    changes().ask(nullptr,
                  {QStringLiteral("Scan Python: Off"), Preferences::disabledModulesKey, QStringLiteral("python"),
                   true});
    changes().ask(nullptr, {QStringLiteral("Low disk alerts: On"), Preferences::lowDiskAlertsKey, QString(), true});
    // Nothing has answered yet.
    EXPECT_TRUE(changes().writesPending());
    EXPECT_EQ(changes().inForce()->protectedPaths(), QSet<QString>{folder});
    EXPECT_EQ(changes().inForce()->switchedOff(), QSet<ModuleID>{ModuleID::python});
    EXPECT_EQ(schedule->standing().protectedPaths, QSet<QString>{folder}) << "the scheduled run's guard";
    EXPECT_EQ(schedule->standing().switchedOff, QSet<ModuleID>{ModuleID::python});
    EXPECT_TRUE(model->reportGuard(settings.soundness()).isProtected(folder + QStringLiteral("/x")));
    // Taken away again before the file answers: the last word holds, and as the file does not
    // protect the folder either, nothing of it stands.
    changes().ask(nullptr, {QStringLiteral("Stop protecting ~/Work"), Preferences::protectedPathsKey, folder, false});
    EXPECT_TRUE(changes().inForce()->protectedPaths().isEmpty());
    ASSERT_TRUE(settled());
    EXPECT_EQ(SettingsChanges::names(changes().standing()),
              (QStringList{QStringLiteral("Scan Python: Off"), QStringLiteral("Low disk alerts: On")}));

    // Another copy of the program stores the module's switch meanwhile: the quit names the rest.
    held.reset();
    ASSERT_TRUE(settings.setModuleDisabled(ModuleID::python, true));
    changes().settleHeld();
    EXPECT_EQ(SettingsChanges::names(changes().standing()), QStringList{QStringLiteral("Low disk alerts: On")});
}

// A store over the settings file that counts what is asked of it to be written: every change the
// user makes is one write of the file, made in one transaction.
class CountedWrites final : public DefaultsStore {
public:
    explicit CountedWrites(const QString& path) : m_file(path) {}
    Reading read() const override { return m_file.read(); }
    QString location() const override { return m_file.location(); }
    std::optional<QJsonValue> object(const QString& key) const override { return m_file.object(key); }
    bool setObject(const QString& key, const QJsonValue& value) override
    {
        return counted(m_file.setObject(key, value));
    }
    bool removeObject(const QString& key) override { return counted(m_file.removeObject(key)); }
    bool changeObject(const QString& key, const ValueChange& change) override
    {
        return counted(m_file.changeObject(key, change));
    }
    bool repairAsRead(const Repairs& repairs) override { return counted(m_file.repairAsRead(repairs)); }
    bool transact(const Transaction& body, std::optional<Reading>* after) override
    {
        return counted(m_file.transact(body, after));
    }
    std::atomic<int> writes{0};

private:
    bool counted(bool written)
    {
        ++writes;
        return written;
    }
    FileDefaultsStore m_file;
};

// Each change, whatever it sets (the schedule switched off takes the automatic clean with it; a
// language is written with the platform's list beside it), is one write of the file under one
// holding of its lock: it lands whole or not at all, and a drop or a lock kept between two halves
// cannot leave one of them made.
TEST_F(SettingsChangesTest, EachChangeIsOneWriteOfTheFile)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const QString german = QStringLiteral("de");
    const struct {
        const char* name;
        Asked asked;
        std::function<bool(const Preferences&)> took;
    } cases[] = {
        {"the schedule off",
         {QStringLiteral("Scan on a schedule: Off"), Preferences::scheduledScansKey, QString(), false},
         [](const Preferences& settings) { return !settings.scheduledScansEnabled() && !settings.autoCleanEnabled(); }},
        {"a language",
         {QStringLiteral("Language: Deutsch"), Preferences::languageKey, QString(), true, german},
         [german](const Preferences& settings) {
             return settings.preferredLanguage() == german
                 && settings.defaults->textList(Preferences::appleLanguagesKey) == QStringList{german};
         }},
        {"a folder protected", protecting(folder),
         [folder](const Preferences& settings) { return settings.protectedPaths().contains(folder); }},
        {"a cadence",
         {QStringLiteral("How often: Every month"), Preferences::cadenceKey, QString(), true,
          QStringLiteral("monthly")},
         [](const Preferences& settings) { return settings.cadence() == SchedulerCadence::monthly; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        QFile::remove(settingsFile());
        auto store = std::make_shared<CountedWrites>(settingsFile());
        const Preferences settings(store, home());
        ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
        ASSERT_TRUE(settings.setScheduledScansEnabled(true));
        ASSERT_TRUE(settings.setAutoCleanEnabled(true));
        AppModel::Services s = services();
        s.preferences = settings;
        makeModel(s);
        store->writes = 0;
        changes().ask(nullptr, c.asked);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(changes().standing().isEmpty());
        EXPECT_TRUE(c.took(settings));
        EXPECT_EQ(store->writes.load(), 1);
    }
    CoreStrings::setOverrideLanguage(std::nullopt);
}

// Standing changes written again together go into the file in one write, each told on its own: a
// change dropped while that write waited for the lock writes nothing, and the rest land.
TEST_F(SettingsChangesTest, ChangesWrittenAgainTogetherAreOneWriteEachToldOnItsOwn)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    auto store = std::make_shared<CountedWrites>(settingsFile());
    const Preferences settings(store, home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    AppModel::Services s = services();
    s.preferences = settings;
    makeModel(s);
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const Asked python{QStringLiteral("Scan Python: Off"), Preferences::disabledModulesKey, QStringLiteral("python"),
                       true};
    const Asked alerts{QStringLiteral("Low disk alerts: On"), Preferences::lowDiskAlertsKey, QString(), true};
    {
        const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));
        for (const Asked& asked : {protecting(folder), python, alerts})
            changes().ask(nullptr, asked);
        ASSERT_TRUE(standsAs({QStringLiteral("Protect ~/Work"), python.name, alerts.name}));
        ASSERT_TRUE(settled());
    }
    const testkit::ShortLockWait long_(std::chrono::seconds(20));
    store->writes = 0;
    changes().retryAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings(lockFile()) >= 2; }, 10000)) << "the write waits";
    changes().drop(changes().standing().at(1).serial);
    held.reset();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(changes().standing().isEmpty());
    EXPECT_EQ(store->writes.load(), 1);
    EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
    EXPECT_TRUE(settings.lowDiskAlertsEnabled());
    EXPECT_TRUE(settings.disabledModules().isEmpty()) << "the dropped change never landed";
}

// What undoes a change the file took although the user dropped it writes back what the file held
// where the change changed it, no more: the schedule switched on and undone leaves the automatic
// clean as the file had it (on, its switch hidden while the schedule is off); one switched off and
// undone brings back what it took; a folder protected over a file that already protected it
// writes nothing back.
TEST_F(SettingsChangesTest, AWriteBackWritesBackWhatTheFileHeldNoMore)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const Asked on{QStringLiteral("Scan on a schedule: On"), Preferences::scheduledScansKey, QString(), true};
    const Asked off{QStringLiteral("Scan on a schedule: Off"), Preferences::scheduledScansKey, QString(), false};
    const struct {
        const char* name;
        bool scheduled;
        bool autoClean;
        bool protects;
        Asked asked;
        qsizetype writtenBack;
    } cases[] = {
        {"on, over the automatic clean on", false, true, false, on, 1},
        {"on, over the automatic clean off", false, false, false, on, 1},
        {"off, over both on", true, true, false, off, 1},
        {"off, over the schedule on alone", true, false, false, off, 1},
        {"off, over the automatic clean on alone", false, true, false, off, 1},
        {"a folder protected again", false, false, true, protecting(folder), 0},
        {"a folder protected anew", false, false, false, protecting(folder), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto memory = std::make_shared<InMemoryDefaultsStore>();
        const Preferences settings(memory, home());
        ASSERT_TRUE(settings.setScheduledScansEnabled(c.scheduled));
        ASSERT_TRUE(settings.setAutoCleanEnabled(c.autoClean));
        ASSERT_TRUE(settings.setProtectedPaths(c.protects ? QSet<QString>{folder} : QSet<QString>{}));
        const Preferences::Snapshot before = settings.read();
        auto prior = std::make_shared<ChangeWrites::Prior>();
        const auto guarded = ChangeWrites::guarded(
            memory, [] { return true; }, prior);
        ASSERT_TRUE(guarded->transact(
            [&](DefaultsStore& within) { return SettingsChanges::writeOf(c.asked)(settings.within(within)); }));
        const QList<Asked> back = ChangeWrites::undoOf(c.asked, *prior);
        ASSERT_EQ(back.size(), c.writtenBack);
        for (const Asked& undo : back) {
            EXPECT_TRUE(undo.undoes);
            ASSERT_TRUE(memory->transact(
                [&](DefaultsStore& within) { return SettingsChanges::writeOf(undo)(settings.within(within)); }));
            EXPECT_TRUE(ChangeWrites::holds(undo, settings.read()));
        }
        EXPECT_EQ(settings.scheduledScansEnabled(), before.scheduledScansEnabled());
        EXPECT_EQ(settings.autoCleanEnabled(), before.autoCleanEnabled());
        EXPECT_EQ(settings.protectedPaths(), before.protectedPaths());
    }
}

// "Drop change" pressed a moment after the file took the change, its row still in front of the
// user: the change is written back as a drop the file took as it came would be, and stands until
// it is stored. A press for a change that is not known any more does nothing, and says so.
TEST_F(SettingsChangesTest, ADropPressedAMomentAfterTheFileTookTheChangeWritesItBack)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const Preferences settings = fileSettings();
    ASSERT_TRUE(settings.addProtectedPath(folder));
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(150));
    changes().ask(nullptr, {QStringLiteral("Stop protecting ~/Work"), Preferences::protectedPathsKey, folder, false});
    ASSERT_TRUE(standsAs({QStringLiteral("Stop protecting ~/Work")}));
    const quint64 serial = changes().standing().first().serial;
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes().standing().isEmpty(); }, 10000));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(settings.protectedPaths().isEmpty()) << "the file took it";

    EXPECT_TRUE(changes().drop(serial));
    EXPECT_EQ(changes().inForce()->protectedPaths(), QSet<QString>{folder}) << "protected from the press on";
    ASSERT_TRUE(settled());
    EXPECT_EQ(settings.protectedPaths(), QSet<QString>{folder});
    EXPECT_TRUE(changes().standing().isEmpty());
    EXPECT_FALSE(changes().drop(serial)) << "once only";
    EXPECT_FALSE(changes().drop(serial + 1000));
}

// The promises of a drop and of a start: a drop ends its retry's wait for the lock while someone
// else still keeps it; a protection stored a moment before the drop over a file that already held
// that entry writes nothing back; and a change kept from the last run that binds nothing is
// written at the start, the lock free, without anyone pressing anything.
TEST_F(SettingsChangesTest, ADropEndsItsWaitAtOnceAndAKeptChangeIsWrittenAtTheStart)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const Preferences settings = fileSettings();
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const quint64 serial = standing(protecting(folder));
    const testkit::ShortLockWait long_(std::chrono::seconds(30));
    ASSERT_TRUE(retryWaiting(serial)) << "the retry waits";
    QElapsedTimer dropped;
    dropped.start();
    changes().drop(serial);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes().writesPending(); }, 5000)) << "the lock is still kept";
    EXPECT_LT(dropped.elapsed(), 5000);
    EXPECT_TRUE(settings.protectedPaths().isEmpty());

    // The file holds the entry already (someone who ignores the lock wrote it); the change is
    // asked again, stored, and dropped a moment after: nothing is written back.
    writeBytes(
        settingsFile(),
        QStringLiteral("{\"plenwick.onboarded\": true, \"plenwick.protectedPaths\": [\"%1\"]}").arg(folder).toUtf8());
    {
        const testkit::ShortLockWait briefly(std::chrono::milliseconds(150));
        changes().ask(nullptr, protecting(folder));
        ASSERT_TRUE(settled());
    }
    EXPECT_TRUE(changes().standing().isEmpty()) << "the file holds it";
    held.reset();
    model.reset();

    // A change kept from the last run that binds nothing: written at the start, without a press.
    ASSERT_TRUE(NotSavedRecord(recordFile())
                    .write({{QStringLiteral("Low disk alerts: On"), Preferences::lowDiskAlertsKey, QString(), true}}));
    ASSERT_FALSE(settings.lowDiskAlertsEnabled());
    fileSettings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.lowDiskAlertsEnabled(); }, 10000));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(changes().standing().isEmpty());
    EXPECT_FALSE(QFile::exists(recordFile()));
}

// What the next start reads in the record may be older than the user's last word (a drop the
// record could not take). A change read there that would let more go than the file allows stands,
// binding nothing, with the file's stricter setting in force, until the user presses Try again;
// no retry of the program's own stores it (the lock let go, a removal, the quit). One that lets
// nothing more go is saved at once, as before.
TEST_F(SettingsChangesTest, AKeptChangeThatWouldLetMoreGoWaitsForTheUsersPress)
{
    const QString kept = environment->home.dir(QStringLiteral("Kept"));
    const QString other = environment->home.dir(QStringLiteral("Other"));
    const auto change = [](const char* name, const QString& key, const QString& entry, bool adds,
                           const QString& value = QString(), bool undoes = false) {
        return Asked{QString::fromUtf8(name), key, entry, adds, value, undoes};
    };
    const struct {
        Asked asked;
        bool waits;
    } cases[] = {
        {change("Stop protecting ~/Kept", Preferences::protectedPathsKey, kept, false), true},
        {change("Drop change: Protect ~/Kept", Preferences::protectedPathsKey, kept, false, QString(), true), true},
        {change("Scan Docker: On", Preferences::disabledModulesKey, QStringLiteral("docker"), false), true},
        {change("Add ~/Other", Preferences::projectRootsKey, other, true), true},
        {change("Scan on a schedule: On", Preferences::scheduledScansKey, QString(), true), true},
        {change("Clean up automatically: On", Preferences::autoCleanKey, QString(), true), true},
        {change("Scan: Every day", Preferences::cadenceKey, QString(), true, QStringLiteral("daily")), true},
        {change("Clear trend", StorageTrend::storageKey, QString(), true), true},
        {change("Protect ~/Other", Preferences::protectedPathsKey, other, true), false},
        {change("Scan Python: Off", Preferences::disabledModulesKey, QStringLiteral("python"), true), false},
        {change("Scan: Every month", Preferences::cadenceKey, QString(), true, QStringLiteral("monthly")), false},
        {change("Low disk alerts: On", Preferences::lowDiskAlertsKey, QString(), true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.name.toStdString());
        model.reset();
        QFile::remove(settingsFile());
        QFile::remove(recordFile());
        {
            const Preferences file(std::make_shared<FileDefaultsStore>(settingsFile()), home());
            ASSERT_TRUE(file.setHasCompletedOnboarding(true));
            ASSERT_TRUE(file.setProtectedPaths({kept}));
            ASSERT_TRUE(file.setModuleDisabled(ModuleID::docker, true));
            ASSERT_TRUE(file.setCadence(SchedulerCadence::weekly));
        }
        ASSERT_TRUE(NotSavedRecord(recordFile()).write({c.asked}));
        const Preferences settings = fileSettings();
        ASSERT_TRUE(settled());
        // Every retry of the program's own: what a removal, the lock let go and the start do.
        changes().retryAll();
        ASSERT_TRUE(settled());
        const bool holds = ChangeWrites::holds(c.asked, settings.read());
        if (!c.waits) {
            EXPECT_TRUE(changes().standing().isEmpty());
            if (c.asked.key != StorageTrend::storageKey)
                EXPECT_TRUE(holds);
            continue;
        }
        ASSERT_EQ(changes().standing().size(), 1);
        const SettingsChanges::Standing standing = changes().standing().first();
        EXPECT_TRUE(standing.waitsForUser);
        EXPECT_EQ(standing.cause, SettingsChanges::Cause::kept);
        EXPECT_EQ(standing.binds, 0);
        EXPECT_FALSE(holds) << "the file's stricter setting stays in force";
        EXPECT_TRUE(changes().binding(SettingsChanges::removals).isEmpty());
        const QString card = changes().cardSentence(standing);
        EXPECT_TRUE(card.startsWith(c.asked.name
                                    + QStringLiteral(" was not saved when Plenwick last ended, and would let more go: "
                                                     "Plenwick saves it only once you press Try again.")));
        EXPECT_TRUE(card.endsWith(QStringLiteral("Until it is saved, the setting the file holds stays in force.")));
        // The quit keeps it for the next start, where it waits again.
        EXPECT_TRUE(changes()
                        .quitSentence({c.asked.name})
                        .endsWith(QStringLiteral("Plenwick keeps the change for its next start, which saves it only "
                                                 "once you press Try again in Settings, as it would let more go.")));
        EXPECT_EQ(NotSavedRecord(recordFile()).read().changes, QList<Asked>{c.asked});
        // The user's press stores it.
        changes().retry(standing.serial);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(changes().standing().isEmpty());
        if (c.asked.key != StorageTrend::storageKey)
            EXPECT_TRUE(ChangeWrites::holds(c.asked, settings.read()));
        EXPECT_FALSE(QFile::exists(recordFile()));
    }
}

// A write that fails once it has the settings' lock (its volume full as the new file is written,
// something put in the file's place before the rename) leaves the file as it was and its change
// standing, told with why, binding every removal: the file did not take it.
TEST_F(SettingsChangesTest, AWriteThatFailsAfterItHasTheLockLeavesItsChangeStanding)
{
    const QString folder = environment->home.dir(QStringLiteral("Work"));
    const QString config = QFileInfo(settingsFile()).path();
    static QString inTheWay;
    inTheWay = settingsFile();
    const struct {
        const char* name;
        SettingsChanges::Cause cause;
    } cases[] = {{"the volume full", SettingsChanges::Cause::noRoom},
                 {"a folder put in the file's place", SettingsChanges::Cause::inTheWay}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        const bool full = c.cause == SettingsChanges::Cause::noRoom;
        std::optional<testkit::TmpfsMount> volume;
        if (full) {
            volume.emplace(config, 256 * 1024);
            if (!volume->ok())
                GTEST_SKIP() << volume->reason().toStdString();
        }
        fileSettings();
        {
            // The lock file is there, and free: the write has the lock before it fails.
            const LockedFile::Lock had = LockedFile(settingsFile()).lock(std::chrono::milliseconds(0));
            ASSERT_TRUE(had.ok());
        }
        std::shared_ptr<void> filler;
        if (full) {
            filler = fill(config);
        } else {
            LockedFile::beforeNamingForTests = [] {
                QFile::remove(inTheWay);
                QDir().mkpath(inTheWay + QStringLiteral("/inside"));
                LockedFile::beforeNamingForTests = nullptr;
            };
        }
        changes().ask(nullptr, protecting(folder));
        ASSERT_TRUE(settled());
        LockedFile::beforeNamingForTests = nullptr;
        ASSERT_EQ(SettingsChanges::names(changes().standing()), QStringList{QStringLiteral("Protect ~/Work")});
        EXPECT_EQ(changes().standing().first().cause, c.cause);
        EXPECT_EQ(SettingsChanges::names(changes().binding(SettingsChanges::removals)),
                  QStringList{QStringLiteral("Protect ~/Work")});
        filler.reset();
        if (!full)
            ASSERT_TRUE(QDir(settingsFile()).removeRecursively());
        EXPECT_FALSE(
            Preferences(std::make_shared<FileDefaultsStore>(settingsFile()), home()).protectedPaths().contains(folder));
        model.reset();
    }
}

// The quit's title, a removal's first sentence and the list in Settings count the changes as every
// other figure is written, grouped.
// A settings file that cannot be read says nothing of a switch: that it reads as off is no sign
// that the file holds the user's "Off". Switched off while the file cannot be read (a pipe in its
// place, a file far too large, another account's), the schedule or the automatic clean stands, told
// and binding the scheduled runs, whether the user just said it or the record kept it from the last
// run; once the file reads again with the switch on, the change is stored, not forgotten.
TEST_F(SettingsChangesTest, ASwitchTurnedOffWhileTheFileCannotBeReadStandsUntilTheFileHoldsIt)
{
    const struct {
        const char* shape;
        std::function<void(const QString&)> make;
    } shapes[] = {
        {"a pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"too large", [](const QString& path) { writeBytes(path, QByteArray(FileDefaultsStore::sizeLimit + 1, ' ')); }},
        {"another account's",
         [](const QString& path) {
             writeBytes(path, "{}");
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
         }},
    };
    const Asked offs[] = {
        {QStringLiteral("Scan on a schedule: Off"), Preferences::scheduledScansKey, QString(), false},
        {QStringLiteral("Clean up automatically: Off"), Preferences::autoCleanKey, QString(), false},
    };
    for (const auto& shape : shapes) {
        for (const Asked& off : offs) {
            for (const bool fromRecord : {false, true}) {
                SCOPED_TRACE(std::string(shape.shape) + ", " + off.name.toStdString()
                             + (fromRecord ? ", kept from the last run" : ", asked now"));
                model.reset();
                QFile::remove(settingsFile());
                QFile::remove(recordFile());
                const Preferences settings(std::make_shared<FileDefaultsStore>(settingsFile()), home());
                ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
                ASSERT_TRUE(settings.setScheduledScansEnabled(true));
                ASSERT_TRUE(settings.setAutoCleanEnabled(true));
                const QByteArray on = testkit::readBytes(settingsFile());
                ASSERT_TRUE(QFile::remove(settingsFile()));
                shape.make(settingsFile());
                if (fromRecord) {
                    ASSERT_TRUE(NotSavedRecord(recordFile()).write({off}));
                }
                AppModel::Services s = services();
                s.preferences = settings;
                makeModel(s);
                if (!fromRecord)
                    changes().ask(nullptr, off);
                ASSERT_TRUE(settled());
                ASSERT_EQ(SettingsChanges::names(changes().standing()), QStringList{off.name})
                    << "a file that cannot be read is not told as having taken it";
                EXPECT_FALSE(changes().binding(SettingsChanges::automaticClean).isEmpty());
                EXPECT_EQ(NotSavedRecord(recordFile()).read().changes, QList<Asked>{off});

                // The file reads again, as it was: the change is stored over it.
                ASSERT_TRUE(QFile::remove(settingsFile()));
                writeBytes(settingsFile(), on);
                changes().retryAll();
                ASSERT_TRUE(settled());
                EXPECT_TRUE(changes().standing().isEmpty());
                EXPECT_FALSE(off.key == Preferences::scheduledScansKey ? settings.scheduledScansEnabled()
                                                                       : settings.autoCleanEnabled());
                EXPECT_FALSE(QFile::exists(recordFile()));
            }
        }
    }
}

// How often the scheduled runs go cannot be read from a file that cannot be read: a cadence kept
// from the last run then waits for the user's press unless it is the rarest, and does not overwrite
// the file's rarer runs once the file reads again.
TEST_F(SettingsChangesTest, AKeptCadenceReadWhileTheFileCannotBeReadWaitsForThePress)
{
    const Asked weekly{QStringLiteral("Scan: Every week"), Preferences::cadenceKey, QString(), true,
                       QStringLiteral("weekly")};
    const Preferences settings(std::make_shared<FileDefaultsStore>(settingsFile()), home());
    ASSERT_TRUE(settings.setHasCompletedOnboarding(true));
    ASSERT_TRUE(settings.setCadence(SchedulerCadence::monthly));
    const QByteArray monthly = testkit::readBytes(settingsFile());
    ASSERT_TRUE(QFile::remove(settingsFile()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);
    ASSERT_TRUE(NotSavedRecord(recordFile()).write({weekly}));
    AppModel::Services s = services();
    s.preferences = settings;
    makeModel(s);
    ASSERT_TRUE(settled());
    ASSERT_EQ(changes().standing().size(), 1);
    EXPECT_TRUE(changes().standing().first().waitsForUser);

    ASSERT_TRUE(QFile::remove(settingsFile()));
    writeBytes(settingsFile(), monthly);
    changes().retryAll();
    ASSERT_TRUE(settled());
    EXPECT_EQ(settings.cadence(), SchedulerCadence::monthly);
    ASSERT_EQ(changes().standing().size(), 1);
    changes().retry(changes().standing().first().serial);
    ASSERT_TRUE(settled());
    EXPECT_EQ(settings.cadence(), SchedulerCadence::weekly) << "the user's press stores it";
}

TEST(SettingsChangesSentences, CountsOfChangesAreWrittenAsEveryOtherFigure)
{
    EXPECT_EQ(SettingsChanges::title(3000), QStringLiteral("3,000 changes to your settings were not saved"));
    EXPECT_EQ(SettingsChanges::stopped(3000),
              QStringLiteral("No items were removed: 3,000 changes to your settings were not saved."));
    EXPECT_EQ(SettingsChanges::stopped(3000, true),
              QStringLiteral("The copies were not moved: 3,000 changes to your settings were not saved."));
}

// The quit's alert over many changes names the first ten and counts the rest, and still says what
// the next start does with them.
TEST_F(SettingsChangesTest, TheQuitOverManyChangesNamesTheFirstAndCountsTheRest)
{
    fileSettings();
    const testkit::ShortLockWait wait(std::chrono::milliseconds(100));
    const std::unique_ptr<testkit::ForeignLock> held = holdLock();
    for (int i = 1; i <= 13; ++i) {
        const QString folder = environment->home.dir(QStringLiteral("f%1").arg(i));
        changes().ask(nullptr, {QStringLiteral("Protect ~/f%1").arg(i), Preferences::protectedPathsKey, folder, true});
    }
    ASSERT_TRUE(settled());
    ASSERT_EQ(changes().standing().size(), 13);
    const std::optional<SettingsChanges::Telling> telling = changes().quitTelling();
    ASSERT_TRUE(telling.has_value());
    EXPECT_EQ(telling->title, QStringLiteral("13 changes to your settings were not saved"));
    EXPECT_TRUE(telling->sentence.contains(QStringLiteral("Protect ~/f1; ")));
    EXPECT_TRUE(telling->sentence.contains(QStringLiteral("Protect ~/f10; and 3 more.")));
    EXPECT_FALSE(telling->sentence.contains(QStringLiteral("~/f11")));
    EXPECT_TRUE(telling->sentence.contains(QStringLiteral("next start"))) << telling->sentence.toStdString();
}

// A sentence names a long list of changes in part, the first ten and how many more, so that the
// quit's alert and a removal's outcome over thousands fit the screen; a few left over are named.
TEST(SettingsChangesSentences, ALongListOfChangesIsNamedInPart)
{
    const auto names = [](int count) {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list.append(QStringLiteral("Protect ~/f%1").arg(i));
        return list;
    };
    const QString ten = names(10).join(QStringLiteral("; "));
    const struct {
        int count;
        QString joined;
    } cases[] = {
        {1, QStringLiteral("Protect ~/f1")},
        {10, ten},
        {12, names(12).join(QStringLiteral("; "))},
        {13, ten + QStringLiteral("; and 3 more")},
        {3000, ten + QStringLiteral("; and 2,990 more")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsChanges::joined(names(c.count)), c.joined) << c.count;
}

} // namespace
} // namespace plenwick
