// The record of changes not saved says what the user last said, or nothing the next start would
// act on: a rewrite that fails on a full volume takes the record away rather than leave an earlier
// word of the user's, room kept aside lets the next rewrite through a volume that filled, and only
// the copy of the program that holds the record reads or writes it, so a copy still ending cannot
// write over what the next one recorded.
#include "Support/SettingsChangesFixture.h"

#include "Support/QtValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {
namespace {

// The file at `path` made immutable (it can be neither written, renamed over nor taken away, as a
// volume turned read-only leaves it) while the value lives, where the file system keeps the flag.
class Immutable {
public:
    explicit Immutable(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) != 0)
            return;
        int set = m_flags | FS_IMMUTABLE_FL;
        m_ok = ::ioctl(m_fd, FS_IOC_SETFLAGS, &set) == 0;
    }
    ~Immutable() { release(); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool ok() const { return m_ok; }
    // Writable again from here on.
    void release()
    {
        if (m_ok)
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        m_ok = false;
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd;
    int m_flags = 0;
    bool m_ok = false;
};

class RecordOfChangesNotSaved : public testkit::SettingsChangesFixture {
protected:
    // The changes the record holds, by name; none when there is no record.
    QStringList recorded() const
    {
        QStringList names;
        for (const Asked& asked : NotSavedRecord(recordFile()).read().changes)
            names.append(asked.name);
        return names;
    }
    Asked stopProtecting(const QString& folder) const
    {
        return {QStringLiteral("Stop protecting ~/Registry"), Preferences::protectedPathsKey, folder, false};
    }
    Asked protect(const QString& name, const QString& folder) const
    {
        return {QStringLiteral("Protect ~/") + name, Preferences::protectedPathsKey, folder, true};
    }
    // The file protects `folder`; another program keeps the settings' lock while the returned value
    // lives, and the user stops protecting it: the change stands, kept in the record.
    std::unique_ptr<testkit::ForeignLock> stopProtectingWhileTheLockIsKept(const QString& folder)
    {
        EXPECT_TRUE(fileSettings().setProtectedPaths({folder}));
        std::unique_ptr<testkit::ForeignLock> held = holdLock();
        const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));
        changes().ask(nullptr, stopProtecting(folder));
        EXPECT_TRUE(standsAs({QStringLiteral("Stop protecting ~/Registry")}));
        EXPECT_TRUE(settled());
        return held;
    }
};

// The file protects ~/Registry. While another program keeps its lock, the user stops protecting it
// and protects ~/Elsewhere, and the record keeps both; the volume fills; the user drops the first
// (or protects the folder again). Whatever the record could do then, the next start never makes
// "Stop protecting ~/Registry" stand: with room kept aside by the last rewrite, the record says
// the user's last word; without (the record left by the last run), it is taken away, and
// Settings and the quit say that the change is not kept. The folder stays protected.
TEST_F(RecordOfChangesNotSaved, ARewriteThatFailsOnAFullVolumeLeavesNoEarlierWord)
{
    const QString registry = environment->home.dir(QStringLiteral("Registry"));
    const QString elsewhere = environment->home.dir(QStringLiteral("Elsewhere"));
    const QString folder = QFileInfo(settingsFile()).path();
    for (const bool roomKept : {true, false}) {
        for (const bool dropped : {true, false}) {
            SCOPED_TRACE(std::string(roomKept ? "a record this run wrote" : "the last run's record")
                         + (dropped ? ", dropped" : ", protected again"));
            model.reset();
            const testkit::TmpfsMount volume(folder, 512 * 1024);
            if (!volume.ok())
                GTEST_SKIP() << volume.reason().toStdString();
            const Preferences file(std::make_shared<FileDefaultsStore>(settingsFile()), home());
            ASSERT_TRUE(file.setProtectedPaths({registry}));
            ASSERT_TRUE(file.setHasCompletedOnboarding(true));
            std::unique_ptr<testkit::ForeignLock> held = holdLock();
            const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));
            if (!roomKept)
                ASSERT_TRUE(
                    NotSavedRecord(recordFile()).write({stopProtecting(registry), protect("Elsewhere", elsewhere)}));
            fileSettings();
            if (roomKept) {
                changes().ask(nullptr, stopProtecting(registry));
                changes().ask(nullptr, protect(QStringLiteral("Elsewhere"), elsewhere));
            }
            // Read from the last run's record, the protection taken away waits for the user's press;
            // the one added is tried at once, and meets the lock.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return changes().standing().size() == 2
                        && std::all_of(changes().standing().cbegin(), changes().standing().cend(),
                                       [&](const SettingsChanges::Standing& s) {
                                           return s.busy() || (!roomKept && s.waitsForUser);
                                       });
                },
                10000));
            ASSERT_TRUE(settled());
            ASSERT_EQ(recorded(),
                      (QStringList{QStringLiteral("Stop protecting ~/Registry"),
                                   QStringLiteral("Protect ~/Elsewhere")}));

            std::shared_ptr<void> full = fill(folder);
            if (dropped)
                changes().drop(changes().standing().first().serial);
            else
                changes().ask(nullptr, protect(QStringLiteral("Registry"), registry));
            ASSERT_TRUE(settled());
            // Protected again, the folder is what the file holds already: that change has ended.
            const QStringList last{QStringLiteral("Protect ~/Elsewhere")};
            EXPECT_FALSE(recorded().contains(QStringLiteral("Stop protecting ~/Registry")));
            if (roomKept) {
                EXPECT_EQ(recorded(), last) << "written through the room kept aside";
                EXPECT_FALSE(changes().recordNotKept().has_value());
            } else if (dropped) {
                EXPECT_FALSE(QFile::exists(recordFile())) << "taken away: no earlier word is left";
                ASSERT_TRUE(changes().recordNotKept().has_value());
                EXPECT_EQ(*changes().recordNotKept(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
                EXPECT_EQ(changes().recordLeft(), SettingsChanges::RecordLeft::nothing);
                EXPECT_TRUE(changes()
                                .quitSentence(SettingsChanges::names(changes().standing()))
                                .contains(QStringLiteral("could not keep it for its next start either")));
            } else {
                // The record taken away freed what a record of the last word needs.
                EXPECT_TRUE(!QFile::exists(recordFile()) || recorded() == last);
            }

            // The program ends on the full volume; room is made, the lock let go, and it starts again.
            model.reset();
            full.reset();
            held.reset();
            const Preferences settings = fileSettings();
            ASSERT_TRUE(QTest::qWaitFor([&] { return changes().standing().isEmpty(); }, 10000));
            ASSERT_TRUE(settled());
            EXPECT_TRUE(settings.protectedPaths().contains(registry)) << "the folder stays protected";
            EXPECT_FALSE(QFile::exists(recordFile()));
            model.reset();
        }
    }
}

// A copy of the program started while another runs hands over to it, and a probe or a picture run
// never takes the program's place: neither reads the record of changes not saved, nor writes its
// own reading of it back as it ends (which would drop what the file already holds, and undo a drop
// the running copy made meanwhile).
TEST_F(RecordOfChangesNotSaved, ACopyThatDoesNotGoOnRunningLeavesTheRecordByteForByte)
{
    const QString kept = environment->home.dir(QStringLiteral("Kept"));
    const QString other = environment->home.dir(QStringLiteral("Other"));
    ASSERT_TRUE(
        Preferences(std::make_shared<FileDefaultsStore>(settingsFile()), home()).setProtectedPaths({kept, other}));
    ASSERT_TRUE(NotSavedRecord(recordFile()).write({protect(QStringLiteral("Kept"), kept), stopProtecting(other)}));
    const QByteArray before = testkit::readBytes(recordFile());
    AppModel::Services s = services();
    s.preferences = Preferences(std::make_shared<FileDefaultsStore>(settingsFile()), home());
    s.takesSettingsRecord = false;
    makeModel(s);
    EXPECT_TRUE(changes().standing().isEmpty());
    model->settingsChanges().quit();
    model.reset();
    EXPECT_EQ(testkit::readBytes(recordFile()), before);

    // The copy that goes on running takes it: what the file holds is settled, the rest stands.
    s.takesSettingsRecord = true;
    makeModel(s);
    EXPECT_EQ(SettingsChanges::names(changes().standing()), QStringList{QStringLiteral("Stop protecting ~/Registry")});
}

// Only the copy that holds the record writes it. A copy that starts while the last one is still
// ending (it let the instance go as its quit began) finds the record held: until that copy has
// written its last and let it go, the record stands as one that cannot be read yet and stops every
// removal, and nothing of the new copy's is written into it; then it is read, with what the new
// copy was told meanwhile on top. What the ending copy dropped meanwhile never comes back.
TEST_F(RecordOfChangesNotSaved, ACopyStillEndingKeepsTheRecordUntilItsLastWrite)
{
    const QString registry = environment->home.dir(QStringLiteral("Registry"));
    const QString elsewhere = environment->home.dir(QStringLiteral("Elsewhere"));
    const Preferences settings = fileSettings();
    ASSERT_TRUE(settings.setProtectedPaths({registry}));
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));
    changes().ask(nullptr, stopProtecting(registry));
    ASSERT_TRUE(standsAs({QStringLiteral("Stop protecting ~/Registry")}));
    ASSERT_TRUE(settled());

    AppModel::Services s = services();
    s.preferences = settings;
    auto next = std::make_unique<AppModel>(s);
    SettingsChanges& nextChanges = next->settingsChanges();
    ASSERT_EQ(nextChanges.standing().size(), 1);
    EXPECT_EQ(nextChanges.standing().first().cause, SettingsChanges::Cause::record);
    EXPECT_FALSE(nextChanges.binding(SettingsChanges::removals).isEmpty()) << "nothing goes meanwhile";
    EXPECT_TRUE(nextChanges.cardSentence(nextChanges.standing().first())
                    .contains(QStringLiteral("another copy of Plenwick still holds it")));
    nextChanges.ask(nullptr, protect(QStringLiteral("Elsewhere"), elsewhere));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return nextChanges.standing().size() == 2 && !nextChanges.writesPending(); }, 10000));
    next->awaitScreenWork();
    EXPECT_EQ(recorded(), QStringList{QStringLiteral("Stop protecting ~/Registry")}) << "not the new copy's to write";

    // The ending copy drops its change and ends.
    changes().drop(changes().standing().first().serial);
    ASSERT_TRUE(settled());
    model.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return SettingsChanges::names(nextChanges.standing()) == QStringList{QStringLiteral("Protect ~/Elsewhere")};
        },
        10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recorded() == QStringList{QStringLiteral("Protect ~/Elsewhere")}; }, 10000));
    EXPECT_TRUE(nextChanges.binding(SettingsChanges::removals).size() == 1);
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nextChanges.standing().isEmpty(); }, 10000));
    EXPECT_EQ(settings.protectedPaths(), (QSet<QString>{registry, elsewhere}));
    next.reset();
}

// The case: the record holds "Stop protecting ~/Registry" while another program keeps the
// settings' lock; the record then can be neither rewritten nor taken away (an immutable record, as
// a volume turned read-only leaves it), and the user drops the change. Nothing stands any more,
// yet Settings and the quit say what the next start finds there; the next start, with the lock
// free, lets nothing more go without the user's press: the folder stays protected until the user
// drops the kept change or saves it.
TEST_F(RecordOfChangesNotSaved, ADropTheRecordCouldNotTakeLetsNothingGoAtTheNextStart)
{
    const QString registry = environment->home.dir(QStringLiteral("Registry"));
    const QString record = QStringLiteral("~/.config/Plenwick/changes-not-saved.json");
    std::unique_ptr<testkit::ForeignLock> held = stopProtectingWhileTheLockIsKept(registry);
    ASSERT_EQ(recorded(), QStringList{QStringLiteral("Stop protecting ~/Registry")});
    Immutable immutable(recordFile());
    if (!immutable.ok())
        GTEST_SKIP() << "this file system keeps no immutable flag";

    changes().drop(changes().standing().first().serial);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !changes().writesPending() && changes().standing().size() == 1
                && changes().standing().first().record == SettingsChanges::RecordTrouble::left;
        },
        10000));
    EXPECT_EQ(changes().recordLeft(), SettingsChanges::RecordLeft::earlier);
    EXPECT_TRUE(changes().binding(SettingsChanges::removals).isEmpty()) << "what the user said here holds";
    const QString why = QString::fromLocal8Bit(std::strerror(EPERM));
    EXPECT_EQ(
        changes().cardSentence(changes().standing().first()),
        QStringLiteral(
            "Plenwick could neither rewrite nor take away %1 (%2): the next start finds there what it "
            "kept before, among it Stop protecting ~/Registry. Of these, the next start saves at once only those that "
            "let nothing more go; the rest wait for you in Settings. Press Try again once the file can be written.")
            .arg(record, why));
    // The quit tells it, though no change stands.
    const std::optional<SettingsChanges::Telling> telling = changes().quitTelling();
    ASSERT_TRUE(telling.has_value());
    EXPECT_EQ(telling->title, QStringLiteral("The record of your changes not saved needs attention"));
    EXPECT_EQ(
        telling->sentence,
        QStringLiteral(
            "Plenwick could neither rewrite nor take away %1 (%2): the next start finds there what it "
            "kept before, among it Stop protecting ~/Registry. Of these, the next start saves at once only those that "
            "let nothing more go; the rest wait for you in Settings, where you can drop what you no longer want.")
            .arg(record, why));
    ASSERT_TRUE(await(model->prepareForQuit()));
    model.reset();

    // Writable again, the lock free: the next start waits for the user.
    immutable.release();
    held.reset();
    const Preferences settings = fileSettings();
    ASSERT_TRUE(settled());
    changes().retryAll();
    ASSERT_TRUE(settled());
    ASSERT_EQ(SettingsChanges::names(changes().standing()), QStringList{QStringLiteral("Stop protecting ~/Registry")});
    EXPECT_TRUE(changes().standing().first().waitsForUser);
    EXPECT_TRUE(settings.protectedPaths().contains(registry)) << "the folder stays protected";
    changes().drop(changes().standing().first().serial);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(QFile::exists(recordFile()));
    EXPECT_TRUE(settings.protectedPaths().contains(registry));
}

// A copy started while the last one is still ending (its quit's alert open) cannot set aside the
// record that copy holds: a drop pressed there is carried out as this copy quits, once the ending
// copy lets the record go within a writer's wait; else the quit says it was not done, and the next
// start, which finds the dropped change, waits for the user's press before it lets anything go.
// Who keeps the record is named only where it is known: another program is not another copy.
TEST_F(RecordOfChangesNotSaved, ADropOfARecordAnotherCopyHoldsIsCarriedOutAtTheQuitOrTold)
{
    const QString registry = environment->home.dir(QStringLiteral("Registry"));
    const QString record = QStringLiteral("~/.config/Plenwick/changes-not-saved.json");
    for (const bool endsMeanwhile : {true, false}) {
        SCOPED_TRACE(endsMeanwhile ? "the ending copy lets it go meanwhile" : "the ending copy outlives the quit");
        model.reset();
        QDir(QFileInfo(recordFile()).path()).removeRecursively();
        std::unique_ptr<testkit::ForeignLock> held = stopProtectingWhileTheLockIsKept(registry);
        const Preferences settings = model->preferences();

        AppModel::Services s = services();
        s.preferences = settings;
        auto next = std::make_unique<AppModel>(s);
        SettingsChanges& nextChanges = next->settingsChanges();
        ASSERT_EQ(nextChanges.standing().size(), 1);
        EXPECT_EQ(nextChanges.standing().first().record, SettingsChanges::RecordTrouble::heldByCopy);
        ASSERT_TRUE(nextChanges.drop(nextChanges.standing().first().serial));
        EXPECT_TRUE(nextChanges.binding(SettingsChanges::removals).isEmpty());
        EXPECT_TRUE(nextChanges.recordDropPending());

        const testkit::ShortLockWait wait(std::chrono::milliseconds(endsMeanwhile ? 10000 : 300));
        const QFuture<void> quitting = next->prepareForQuit();
        if (endsMeanwhile)
            model.reset();
        ASSERT_TRUE(await(quitting));
        const std::optional<SettingsChanges::Telling> telling = nextChanges.quitTelling();
        if (endsMeanwhile) {
            EXPECT_FALSE(telling.has_value());
            next.reset();
            EXPECT_FALSE(QFile::exists(recordFile())) << "set aside";
            EXPECT_EQ(QDir(QFileInfo(recordFile()).path())
                          .entryList({NotSavedRecord::fileName + QStringLiteral(".unreadable-*")}, QDir::Files)
                          .size(),
                      1);
        } else {
            ASSERT_TRUE(telling.has_value());
            EXPECT_EQ(telling->title, QStringLiteral("The record of your changes not saved needs attention"));
            EXPECT_EQ(telling->sentence,
                      QStringLiteral("Plenwick could not set aside the changes you dropped, kept in %1 (another copy "
                                     "of Plenwick still holds it): the next start finds them, and saves none that "
                                     "would let more go unless you press Try again in Settings; drop them there then.")
                          .arg(record));
            next.reset();
            model.reset();
        }

        // The next start, with the lock free.
        held.reset();
        fileSettings();
        ASSERT_TRUE(settled());
        changes().retryAll();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(settings.protectedPaths().contains(registry)) << "the folder stays protected";
        if (endsMeanwhile)
            EXPECT_TRUE(changes().standing().isEmpty());
        else
            EXPECT_EQ(SettingsChanges::names(changes().standing()),
                      QStringList{QStringLiteral("Stop protecting ~/Registry")});
    }

    // Another program keeps the record's lock: it is told as that, not as a copy of Plenwick.
    model.reset();
    const testkit::ForeignLock other(LockedFile(recordFile()).lockPath());
    ASSERT_TRUE(other.ok());
    fileSettings();
    ASSERT_EQ(changes().standing().size(), 1);
    EXPECT_EQ(changes().standing().first().record, SettingsChanges::RecordTrouble::heldByOther);
    EXPECT_EQ(changes().stopSentence(SettingsChanges::names(changes().standing())),
              QStringLiteral("Another program keeps %1 locked, where Plenwick keeps the changes to your settings that "
                             "were not saved: nothing is removed until Plenwick can read it, or you drop them in "
                             "Settings.")
                  .arg(record));
}

// The record's going and its setting aside last through a crash as its rewrite does: its folder is
// flushed once the name is gone, and a flush that fails is a write that failed (the record could
// come back).
TEST(RecordOfChangesNotSavedFile, TheRecordsGoingAndSettingAsideAreFlushedAsItsRewriteIs)
{
    testkit::TempHome dir;
    const QString path = dir.abs(QStringLiteral("record/changes-not-saved.json"));
    const NotSavedRecord record(path);
    const QList<SettingsChanges::Asked> changes{
        {QStringLiteral("Protect ~/Work"), Preferences::protectedPathsKey, dir.dir(QStringLiteral("Work")), true}};
    // What each flush of the record's folder found there: whether the record was still there.
    static QList<bool> flushes;
    static QByteArray watched;
    static int refusing = 0;
    watched = QFile::encodeName(QFileInfo(path).path());
    LockedFile::folderFlushForTests = [](const QByteArray& folder) {
        if (folder == watched) {
            struct stat info {};
            flushes.append(::lstat((watched + "/changes-not-saved.json").constData(), &info) == 0);
        }
        return folder == watched ? refusing : 0;
    };
    const auto reset = qScopeGuard([] { LockedFile::folderFlushForTests = nullptr; });
    const struct {
        const char* name;
        std::function<bool()> go;
    } cases[] = {
        {"nothing left to keep", [&] { return record.write({}); }},
        {"taken away after a rewrite failed",
         [&] { return record.takeAway() == SettingsChanges::RecordLeft::nothing; }},
        {"set aside", [&] { return record.setAside(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int failure : {0, EIO}) {
            refusing = 0;
            ASSERT_TRUE(record.write(changes));
            flushes.clear();
            refusing = failure;
            const bool gone = c.go();
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_EQ(flushes, QList<bool>{false}) << "flushed once its name was gone";
            EXPECT_EQ(gone, failure == 0) << "a flush that failed is told as a write that failed";
        }
    }
    // What the next start would meet after the crash a failed flush may bring: the record as it
    // was, which a takeAway says.
    refusing = 0;
    ASSERT_TRUE(record.write(changes));
    ASSERT_TRUE(QFile::remove(path));
    refusing = EIO;
    EXPECT_EQ(record.takeAway(), SettingsChanges::RecordLeft::earlier);
}

// As the program ends it writes the record once more where a change of it had not reached the file;
// a rewrite that fails then takes the record away rather than leave an earlier word of the user's.
TEST_F(RecordOfChangesNotSaved, TheLastWriteAsTheProgramEndsTakesTheRecordAwayWhereItFails)
{
    const QString registry = environment->home.dir(QStringLiteral("Registry"));
    const QString elsewhere = environment->home.dir(QStringLiteral("Elsewhere"));
    std::unique_ptr<testkit::ForeignLock> held = stopProtectingWhileTheLockIsKept(registry);
    ASSERT_EQ(recorded(), QStringList{QStringLiteral("Stop protecting ~/Registry")});
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));

    // Every flush of the record's folder fails from here on: no rewrite of it is sure to last.
    static QByteArray watched;
    watched = QFile::encodeName(QFileInfo(recordFile()).path());
    LockedFile::folderFlushForTests = [](const QByteArray& folder) { return folder == watched ? EIO : 0; };
    const auto reset = qScopeGuard([] { LockedFile::folderFlushForTests = nullptr; });
    // A change the record has not taken yet as the program ends: the end writes it.
    changes().ask(nullptr, protect(QStringLiteral("Elsewhere"), elsewhere));
    model.reset();
    EXPECT_FALSE(QFile::exists(recordFile())) << "no earlier word is left for the next start";
}

// Something where the record's lock file should be (a folder, a link, a pipe) is told as the
// settings' lock in that state is, and the record is neither read nor written meanwhile: another
// copy could write it unseen. Nothing is removed until it is moved aside (then Try again takes the
// record) or the changes it keeps are dropped.
TEST_F(RecordOfChangesNotSaved, WhatStandsWhereTheRecordsLockShouldBeIsToldAndBindsEveryRemoval)
{
    const QString work = environment->home.dir(QStringLiteral("Work"));
    const QString lock = LockedFile(recordFile()).lockPath();
    const QString shown = QStringLiteral("~/.config/Plenwick/.changes-not-saved.json.lock");
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"a folder", [&] { return QDir().mkpath(lock + QStringLiteral("/inside")); }},
        {"a link", [&] { return QFile::link(environment->home.abs(QStringLiteral("elsewhere")), lock); }},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        QDir(QFileInfo(recordFile()).path()).removeRecursively();
        ASSERT_TRUE(LockedFile(recordFile()).makeFolder());
        ASSERT_TRUE(NotSavedRecord(recordFile()).write({protecting(work)}));
        const QByteArray before = testkit::readBytes(recordFile());
        ASSERT_TRUE(c.make());
        fileSettings();
        ASSERT_EQ(changes().standing().size(), 1);
        const SettingsChanges::Standing entry = changes().standing().first();
        EXPECT_EQ(entry.record, SettingsChanges::RecordTrouble::lockRefused);
        EXPECT_EQ(SettingsChanges::names(changes().binding(SettingsChanges::removals)),
                  SettingsChanges::names({entry}));
        EXPECT_EQ(changes().cardSentence(entry),
                  QStringLiteral(
                      "Plenwick cannot get sole use of %1, where it keeps the changes to your settings that were not "
                      "saved: nothing is removed until it can, or you drop the changes it keeps. %2 stands "
                      "where a plain file should be: move it aside, then press Try again.")
                      .arg(recordFile(), shown));
        const std::optional<SettingsChanges::Telling> telling = changes().quitTelling();
        ASSERT_TRUE(telling.has_value());
        EXPECT_EQ(telling->sentence,
                  QStringLiteral(
                      "Plenwick cannot get sole use of ~/.config/Plenwick/changes-not-saved.json: at the next start "
                      "too nothing is removed until it can, or you drop it in Settings. %1 stands where a "
                      "plain file should be: move it aside before you start Plenwick again.")
                      .arg(shown));
        // A change of this run is not written into it.
        changes().ask(nullptr, {QStringLiteral("Low disk alerts: On"), Preferences::lowDiskAlertsKey, QString(), true});
        ASSERT_TRUE(settled());
        EXPECT_EQ(testkit::readBytes(recordFile()), before);

        // Moved aside, Try again takes the record: what it kept stands, and is saved.
        QFileInfo(lock).isDir() ? QDir(lock).removeRecursively() : QFile::remove(lock);
        changes().retry(entry.serial);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(std::none_of(changes().standing().cbegin(), changes().standing().cend(),
                                 [](const SettingsChanges::Standing& s) { return s.ofRecord(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes().standing().isEmpty(); }, 10000));
        EXPECT_TRUE(
            Preferences(std::make_shared<FileDefaultsStore>(settingsFile()), home()).protectedPaths().contains(work));
    }
}

// Where the record could be neither rewritten nor taken away, a change it still holds as it was
// left is kept for the next start all the same, and its card does not say otherwise; a change it
// could not take is not kept, and says so.
TEST_F(RecordOfChangesNotSaved, AChangeTheRecordLeftBehindStillHoldsIsNotToldAsLost)
{
    const QString registry = environment->home.dir(QStringLiteral("Registry"));
    const QString elsewhere = environment->home.dir(QStringLiteral("Elsewhere"));
    std::unique_ptr<testkit::ForeignLock> held = stopProtectingWhileTheLockIsKept(registry);
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));
    const Immutable immutable(recordFile());
    if (!immutable.ok())
        GTEST_SKIP() << "this file system keeps no immutable flag";

    changes().ask(nullptr, protect(QStringLiteral("Elsewhere"), elsewhere));
    ASSERT_TRUE(standsAs({QStringLiteral("Stop protecting ~/Registry"), QStringLiteral("Protect ~/Elsewhere")}));
    ASSERT_TRUE(settled());
    ASSERT_EQ(changes().recordLeft(), SettingsChanges::RecordLeft::earlier);
    const QString notKept = QStringLiteral("It is not kept for the next start either");
    EXPECT_FALSE(changes().cardSentence(changes().standing().first()).contains(notKept));
    EXPECT_TRUE(changes().cardSentence(changes().standing().last()).contains(notKept));
    // Nothing it holds is more than the user's last word: no entry of the record's own.
    EXPECT_EQ(changes().standing().size(), 2);
}

// A writer killed between naming the new record and putting it in place leaves its temporary
// file; the next rewrite clears it. Nobody else's file that merely looks alike goes.
TEST_F(RecordOfChangesNotSaved, WhatAKilledRewriteLeftGoesAtTheNextOne)
{
    fileSettings();
    const QString folder = QFileInfo(recordFile()).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString left = folder + QStringLiteral("/.changes-not-saved.json.plenwick-new-Ab12Cd");
    const QString alike = folder + QStringLiteral("/.changes-not-saved.json.plenwick-new-toolong1");
    for (const QString& path : {left, alike}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"changes\": []}");
    }
    std::unique_ptr<testkit::ForeignLock> held = holdLock();
    const testkit::ShortLockWait briefly(std::chrono::milliseconds(100));
    changes().ask(nullptr, protecting(environment->home.dir(QStringLiteral("Work"))));
    ASSERT_TRUE(standsAs({QStringLiteral("Protect ~/Work")}));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(QFile::exists(recordFile()));
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(alike));
}

// What a rewrite that failed leaves in the record's place: nothing where it can be taken away;
// where it cannot (a folder that keeps its entries), an emptied record, which the next start cannot
// read and so lets nothing go until the user drops it; the record as it was only where even that
// cannot be done (a read-only volume), which Settings and the quit then say.
TEST_F(RecordOfChangesNotSaved, ARecordThatCannotBeRewrittenIsTakenAwayOrEmptied)
{
    using Left = SettingsChanges::RecordLeft;
    testkit::TempHome dir;
    const QString path = dir.abs(QStringLiteral("record/changes-not-saved.json"));
    const NotSavedRecord record(path);
    const QList<Asked> changes{protect(QStringLiteral("Work"), dir.dir(QStringLiteral("Work")))};

    EXPECT_EQ(record.takeAway(), Left::nothing) << "nothing there";
    ASSERT_TRUE(record.write(changes));
    EXPECT_EQ(record.takeAway(), Left::nothing);
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    EXPECT_EQ(record.takeAway(), Left::unreadable) << "a folder in its place";
    ASSERT_TRUE(QDir(path).removeRecursively());

    // A folder whose entries stay (append-only): the record is emptied in place.
    ASSERT_TRUE(record.write(changes));
    const QByteArray folder = QFile::encodeName(dir.abs(QStringLiteral("record")));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && [&] {
        int set = flags | FS_APPEND_FL;
        return ::ioctl(fd, FS_IOC_SETFLAGS, &set) == 0;
    }();
    const auto restore = qScopeGuard([&] {
        if (appendOnly)
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    });
    if (appendOnly) {
        EXPECT_EQ(record.takeAway(), Left::unreadable);
        EXPECT_EQ(QFileInfo(path).size(), 0);
        const NotSavedRecord::Reading reading = record.read();
        ASSERT_TRUE(reading.problem.has_value());
        EXPECT_EQ(*reading.problem, QStringLiteral("it is empty"));
    }
    // (A file system without append-only folders cannot show the emptied record.)
    if (appendOnly)
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);

    // A read-only volume: neither can be done.
    const testkit::TmpfsMount volume(dir.abs(QStringLiteral("volume")), 64 * 1024);
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    const NotSavedRecord onVolume(volume.path() + QStringLiteral("/changes-not-saved.json"));
    ASSERT_TRUE(onVolume.write(changes));
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
              0)
        << std::strerror(errno);
    EXPECT_FALSE(onVolume.write({}));
    EXPECT_EQ(onVolume.takeAway(), Left::earlier);
    EXPECT_EQ(onVolume.read().changes, changes);
}

// A record another account keeps to itself (mode 0600) is told as that account's, as one the user
// can open is: judged by the name the open refused; one of root's is only unreadable.
TEST(RecordOfChangesNotSavedFile, ARecordOfAnotherAccountThatTheUserCannotOpenIsToldAsTheirs)
{
    testkit::TempHome home;
    testkit::openUpFolders(home.path());
    const struct {
        const char* folder;
        unsigned owner;
        int told; // 1: another account's, 2: another reason, 3: read
    } cases[] = {{"theirs", testkit::kNobody - 1, 1}, {"roots", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString path = home.abs(QString::fromUtf8(c.folder) + QStringLiteral("/changes-not-saved.json"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        testkit::openUpFolders(QFileInfo(path).path(), home.path());
        ASSERT_TRUE(NotSavedRecord(path).write({{QStringLiteral("Protect ~/Work"), Preferences::protectedPathsKey,
                                                 home.dir(QStringLiteral("Work")), true}}));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, c.owner), 0);
        const int told = testkit::runUnprivileged([&] {
            const NotSavedRecord::Reading reading = NotSavedRecord(path).read();
            if (!reading.problem)
                return 3;
            return *reading.problem == QStringLiteral("it belongs to another account") ? 1 : 2;
        });
        EXPECT_EQ(told, c.told);
    }
}

} // namespace
} // namespace plenwick
