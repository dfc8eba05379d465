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
#include <unistd.h>

namespace plenwick {
namespace {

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
    // Fills the volume of `folder` until it takes no more; the filler goes with the value.
    static std::shared_ptr<void> fill(const QString& folder)
    {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {}
        // The last few bytes of a page, too.
        while (::write(fd, "x", 1) > 0) {}
        ::close(fd);
        return std::shared_ptr<void>(nullptr, [path](void*) { ::unlink(path.constData()); });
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
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return changes().standing().size() == 2
                        && std::all_of(changes().standing().cbegin(), changes().standing().cend(),
                                       [](const SettingsChanges::Standing& s) { return s.busy(); });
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
