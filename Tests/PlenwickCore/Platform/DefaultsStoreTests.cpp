#include "Platform/DefaultsStore.h"

#include "Platform/LockedFile.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plenwick {
namespace {

TEST(DefaultsStore, TypedReadersRefuseOtherTypes)
{
    InMemoryDefaultsStore store;
    store.setText(QStringLiteral("k"), QStringLiteral("2026-12-14T09:00:00.000Z"));
    EXPECT_EQ(store.text(QStringLiteral("k")), QStringLiteral("2026-12-14T09:00:00.000Z"));
    EXPECT_EQ(store.date(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(store.data(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(store.boolean(QStringLiteral("k")), std::nullopt);

    store.setData(QStringLiteral("d"), QByteArray("\x00\x01[]", 4));
    EXPECT_EQ(store.data(QStringLiteral("d")), QByteArray("\x00\x01[]", 4));
    EXPECT_EQ(store.text(QStringLiteral("d")), std::nullopt);
    EXPECT_EQ(store.date(QStringLiteral("d")), std::nullopt);

    store.setUnsignedNumber(QStringLiteral("n"), 18'000'000'000'000'000'000ULL);
    EXPECT_EQ(store.unsignedNumber(QStringLiteral("n")), 18'000'000'000'000'000'000ULL);
    store.setObject(QStringLiteral("n"), QJsonValue(2.5));
    EXPECT_EQ(store.unsignedNumber(QStringLiteral("n")), 2U);
    store.setObject(QStringLiteral("n"), QJsonValue(-1));
    EXPECT_EQ(store.unsignedNumber(QStringLiteral("n")), std::nullopt);
    EXPECT_EQ(store.boolean(QStringLiteral("n")), std::nullopt);

    store.remove(QStringLiteral("n"));
    EXPECT_FALSE(store.object(QStringLiteral("n")).has_value());
}

TEST(FileDefaultsStore, TheStandardPathFollowsAnAbsoluteXdgConfigHome)
{
    {
        const testkit::VariableScope absolute("XDG_CONFIG_HOME", "/tmp/somewhere/");
        EXPECT_EQ(FileDefaultsStore::standardPath(), QStringLiteral("/tmp/somewhere/Plenwick/preferences.json"));
    }
    const testkit::VariableScope relative("XDG_CONFIG_HOME", "relative/config");
    EXPECT_FALSE(FileDefaultsStore::standardPath().startsWith(QStringLiteral("relative")));
    EXPECT_TRUE(FileDefaultsStore::standardPath().endsWith(QStringLiteral("/.config/Plenwick/preferences.json")));
}

TEST(FileDefaultsStore, AMissingFileReadsAsEmptyAndSoundAndIsMadeOnWrite)
{
    testkit::TempHome dir;
    const QString path = dir.abs(QStringLiteral("prefs/preferences.json"));
    FileDefaultsStore store(path);
    EXPECT_FALSE(store.object(QStringLiteral("a")).has_value());
    EXPECT_EQ(store.read().state, DefaultsStore::Reading::State::sound);
    EXPECT_EQ(store.location(), path);
    store.setBoolean(QStringLiteral("b"), true);
    const DefaultsStore::Reading reading = store.read();
    EXPECT_EQ(reading.state, DefaultsStore::Reading::State::sound);
    EXPECT_EQ(reading.values, (QJsonObject{{QStringLiteral("b"), true}}));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// A folder on the way to the file that is a link to nothing (the volume it leads to is not
// mounted, the folder was moved) hides the file rather than shows there is none: it reads as
// unreadable, not as empty settings, and a write stores nothing there. A link to a folder that
// is there, holding no file yet, is as good as the folder.
TEST(FileDefaultsStore, AFolderOnTheWayThatLeadsNowhereHidesTheFileRatherThanEmptiesIt)
{
    const struct {
        const char* name;
        const char* link;   // made in the home, leading to `target`
        const char* target; // in the home; made as a folder only when `targetThere`
        bool targetThere;
        DefaultsStore::Reading::State state;
    } cases[] = {
        {"the settings' folder, to a volume not mounted", ".config/Plenwick", "media/disk/Plenwick", false,
         DefaultsStore::Reading::State::unreadable},
        {"the folder above it, moved away", ".config", "dotfiles/config", false,
         DefaultsStore::Reading::State::unreadable},
        {"the settings' folder, to a folder that is there", ".config/Plenwick", "media/disk/Plenwick", true,
         DefaultsStore::Reading::State::sound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome home;
        const QString target = home.abs(QString::fromUtf8(c.target));
        if (c.targetThere)
            home.dir(QString::fromUtf8(c.target));
        home.dir(QFileInfo(home.abs(QString::fromUtf8(c.link))).dir().path().mid(home.path().size() + 1));
        home.symlink(target, QString::fromUtf8(c.link));
        const QString path = home.abs(QStringLiteral(".config/Plenwick/preferences.json"));

        FileDefaultsStore store(path);
        EXPECT_EQ(store.read().state, c.state);
        EXPECT_EQ(store.setBoolean(QStringLiteral("plenwick.autoClean"), true), c.targetThere);
        EXPECT_EQ(store.boolean(QStringLiteral("plenwick.autoClean")),
                  c.targetThere ? std::optional<bool>(true) : std::nullopt);
        EXPECT_TRUE(QFileInfo(home.abs(QString::fromUtf8(c.link))).isSymLink());
        EXPECT_EQ(QFileInfo::exists(target), c.targetThere);
    }
}

// Whatever a damaged file held (perhaps all that says what the user protected), the next write
// keeps it whole beside it first, under a name of its own, and records where.
TEST(FileDefaultsStore, ADamagedFileIsKeptAsideWholeBeforeTheNextWriteWhichSaysWhere)
{
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"cut short", "{\"plenwick.protectedPaths\": [\"/home/al/.npm\", tru"},
        {"empty", ""},
        {"a list, not settings", "[\"plenwick.autoClean\"]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome dir;
        const QString path = dir.write(QStringLiteral("prefs/preferences.json"), c.contents);
        FileDefaultsStore store(path);
        EXPECT_EQ(store.read().state, DefaultsStore::Reading::State::damaged);
        EXPECT_TRUE(store.read().values.isEmpty());
        EXPECT_FALSE(store.object(QStringLiteral("a")).has_value());

        store.setBoolean(QStringLiteral("b"), true);
        const QStringList kept = QDir(dir.abs(QStringLiteral("prefs")))
                                     .entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^preferences\\.json\\.damaged-\\d{8}T\\d{6}Z$"))
                        .match(kept.first())
                        .hasMatch())
            << kept.first().toStdString();
        const QString copy = dir.abs(QStringLiteral("prefs/") + kept.first());
        EXPECT_EQ(testkit::readBytes(copy), c.contents);
        EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        const DefaultsStore::Reading reading = store.read();
        EXPECT_EQ(reading.state, DefaultsStore::Reading::State::sound);
        EXPECT_EQ(reading.values, (QJsonObject{{DefaultsStore::keptAsideKey, copy}, {QStringLiteral("b"), true}}));

        // Damaged again, perhaps within the same second: a second copy, the first left as it was.
        dir.write(QStringLiteral("prefs/preferences.json"), "{\"again");
        store.setBoolean(QStringLiteral("c"), true);
        const QStringList both = QDir(dir.abs(QStringLiteral("prefs")))
                                     .entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
        EXPECT_EQ(both.size(), 2);
        EXPECT_EQ(testkit::readBytes(copy), c.contents);
        EXPECT_NE(store.text(DefaultsStore::keptAsideKey), copy);
        EXPECT_EQ(testkit::readBytes(*store.text(DefaultsStore::keptAsideKey)), QByteArray("{\"again"));
    }
}

// A pipe nobody writes to in the settings file's place, in a folder of its own.
QString fifoInPlaceOfTheFile(const testkit::TempHome& dir)
{
    const QString fifo = dir.abs(QStringLiteral("fifo/preferences.json"));
    dir.dir(QStringLiteral("fifo"));
    return ::mkfifo(PathCodec::encode(fifo).constData(), 0600) == 0 ? fifo : QString();
}

// Where a device stands in the file's place, its folder made.
QString devicePlaceOfTheFile(const testkit::TempHome& dir)
{
    dir.dir(QStringLiteral("device"));
    return dir.abs(QStringLiteral("device/preferences.json"));
}

// A settings file another account owns (here nobody; root's is the user's) says nothing the user
// chose: it reads as owned by another, with no value of it, and no write of any kind replaces or
// changes it (nor keeps it aside as damaged).
TEST(FileDefaultsStore, AFileOfAnotherAccountIsNeitherReadNorWrittenOver)
{
    const QByteArray theirs = "{\"plenwick.autoClean\": true, \"plenwick.scheduledScans\": true}";
    const QString autoClean = QStringLiteral("plenwick.autoClean");
    const struct {
        const char* name;
        std::function<bool(FileDefaultsStore&)> write;
    } writes[] = {
        {"a value set", [&](FileDefaultsStore& store) { return store.setBoolean(autoClean, false); }},
        {"a value removed", [&](FileDefaultsStore& store) { return store.remove(autoClean); }},
        {"a value changed as it stands",
         [&](FileDefaultsStore& store) {
             return store.changeObject(autoClean, [](const QList<QJsonValue>&) { return QJsonValue(false); });
         }},
        {"a repair", [](FileDefaultsStore& store) { return store.repair(QJsonObject{}); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        testkit::TempHome dir;
        const QString path = dir.write(QStringLiteral("Plenwick/preferences.json"), theirs);
        FileDefaultsStore store(path);
        EXPECT_EQ(store.read().state, DefaultsStore::Reading::State::sound) << "root's file is the user's";
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), testkit::kNobody, testkit::kNobody), 0);

        const DefaultsStore::Reading reading = store.read();
        EXPECT_EQ(reading.state, DefaultsStore::Reading::State::ownedByAnother);
        EXPECT_TRUE(reading.values.isEmpty());
        EXPECT_EQ(store.boolean(autoClean), std::nullopt);
        errno = 0;
        EXPECT_FALSE(w.write(store));
        EXPECT_EQ(errno, EPERM);
        EXPECT_EQ(testkit::readBytes(path), theirs);
        EXPECT_EQ(QFileInfo(path).ownerId(), testkit::kNobody);
        EXPECT_EQ(QDir(dir.abs(QStringLiteral("Plenwick"))).entryList(QDir::Files),
                  QStringList{QStringLiteral("preferences.json")})
            << "nothing kept aside, nothing left beside it";
    }
}

// Something that is no plain file in the file's place (a pipe nobody writes to, a device that
// never ends) must neither hang nor swallow memory: it reads as empty and is left alone.
TEST(FileDefaultsStore, SomethingOtherThanAFileInItsPlaceReadsAsEmptyAndIsKept)
{
    testkit::TempHome dir;
    const QString fifo = fifoInPlaceOfTheFile(dir);
    ASSERT_FALSE(fifo.isEmpty());
    const QString device = devicePlaceOfTheFile(dir);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));

    for (const QString& path : {fifo, device}) {
        SCOPED_TRACE(path.toStdString());
        FileDefaultsStore store(path);
        EXPECT_FALSE(store.object(QStringLiteral("a")).has_value());
        EXPECT_EQ(store.read().state, DefaultsStore::Reading::State::unreadable);
        store.setBoolean(QStringLiteral("a"), true);
        EXPECT_FALSE(store.boolean(QStringLiteral("a")).has_value());
    }
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(QFileInfo(device).symLinkTarget(), QStringLiteral("/dev/zero"));
}

// The settings file is looked at before it is opened: a device node or a FIFO in its place is
// never opened, since opening some devices does something by itself.
TEST(FileDefaultsStore, SomethingOtherThanAFileInItsPlaceIsNeverOpened)
{
    testkit::TempHome dir;
    const QString fifo = fifoInPlaceOfTheFile(dir);
    ASSERT_FALSE(fifo.isEmpty());
    const QString device = devicePlaceOfTheFile(dir);
    if (!testkit::makeNullDevice(device))
        GTEST_SKIP() << "this process may not make a device node";
    for (const QString& path : {fifo, device}) {
        SCOPED_TRACE(path.toStdString());
        const testkit::OpenWatch watch(path);
        ASSERT_TRUE(watch.ok());
        FileDefaultsStore store(path);
        EXPECT_FALSE(store.object(QStringLiteral("a")).has_value());
        store.setBoolean(QStringLiteral("a"), true);
        EXPECT_FALSE(watch.opened());
    }
}

// A writer killed at any moment leaves either the old or the new file, never a torn one.
TEST(FileDefaultsStore, AWriterKilledMidWriteLeavesAWholeFile)
{
    testkit::TempHome dir;
    const QString path = dir.abs(QStringLiteral("Plenwick/preferences.json"));
    FileDefaultsStore store(path);
    const QString big(200'000, u'x');
    store.setText(QStringLiteral("payload"), big);
    store.setText(QStringLiteral("kept"), QStringLiteral("yes"));

    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileDefaultsStore writer(path);
            for (int i = 0;; ++i)
                writer.setText(QStringLiteral("payload"), QString(200'000 + i % 7, QChar(u'a' + i % 26)));
        }
        usleep(2'000 + round * 1'500);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << "round " << round;
        EXPECT_EQ(document.object().value(QStringLiteral("kept")).toString(), QStringLiteral("yes"));
        EXPECT_GE(document.object().value(QStringLiteral("payload")).toString().size(), 200'000);
    }
    // The store still writes after the crashes, and their temporary files stay out of its way:
    // none is left once it has.
    store.setText(QStringLiteral("after"), QStringLiteral("fine"));
    EXPECT_EQ(FileDefaultsStore(path).text(QStringLiteral("after")), QStringLiteral("fine"));
    EXPECT_EQ(QDir(dir.abs(QStringLiteral("Plenwick")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".preferences.json.lock"), QStringLiteral("preferences.json")}));
}

// A key given twice is damage for that key alone: it reads as absent (its values kept apart for
// whoever judges it), the keys beside it read as written, and a write of another key keeps both
// of its values, so that nothing the user wrote is lost before they have seen it.
TEST(FileDefaultsStore, AKeyGivenTwiceReadsAsNeitherAndOutlivesWritesOfOtherKeys)
{
    testkit::TempHome dir;
    const QString path = dir.write(QStringLiteral("prefs/preferences.json"),
                                   "{\"plenwick.protectedPaths\": [\"/a\"], \"plenwick.autoClean\": true, "
                                   "\"plenwick.protectedPaths\": [{\"path\": \"/b\"}]}");
    FileDefaultsStore store(path);
    const auto expectRepeated = [&](const char* when) {
        SCOPED_TRACE(when);
        const DefaultsStore::Reading reading = store.read();
        EXPECT_EQ(reading.state, DefaultsStore::Reading::State::sound);
        EXPECT_FALSE(reading.values.contains(QStringLiteral("plenwick.protectedPaths")));
        EXPECT_EQ(reading.repeated.value(QStringLiteral("plenwick.protectedPaths")),
                  (QList<QJsonValue>{QJsonArray{QStringLiteral("/a")},
                                     QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/b")}}}}));
        EXPECT_FALSE(store.object(QStringLiteral("plenwick.protectedPaths")).has_value());
    };
    expectRepeated("as the user wrote it");
    EXPECT_EQ(store.boolean(QStringLiteral("plenwick.autoClean")), true);
    EXPECT_TRUE(store.setText(QStringLiteral("plenwick.cadence"), QStringLiteral("daily")));
    EXPECT_TRUE(store.remove(QStringLiteral("plenwick.autoClean")));
    expectRepeated("after writes of other keys");
    EXPECT_EQ(store.text(QStringLiteral("plenwick.cadence")), QStringLiteral("daily"));
    EXPECT_FALSE(store.object(QStringLiteral("plenwick.autoClean")).has_value());

    // Repaired once the user has seen it: the old file kept whole, the key given once.
    const QByteArray before = testkit::readBytes(path);
    EXPECT_TRUE(store.repair(
        {{QStringLiteral("plenwick.protectedPaths"), QJsonArray{QStringLiteral("/a"), QStringLiteral("/b")}}}));
    const DefaultsStore::Reading repaired = store.read();
    EXPECT_TRUE(repaired.repeated.isEmpty());
    EXPECT_EQ(repaired.values,
              (QJsonObject{{QStringLiteral("plenwick.cadence"), QStringLiteral("daily")},
                           {QStringLiteral("plenwick.protectedPaths"),
                            QJsonArray{QStringLiteral("/a"), QStringLiteral("/b")}}}));
    const QStringList kept =
        QDir(dir.abs(QStringLiteral("prefs"))).entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(testkit::readBytes(dir.abs(QStringLiteral("prefs/") + kept.first())), before);
}

// A byte-order mark an editor put first says nothing about the settings: they read as written.
// A key given twice inside a value leaves nothing of the file that can be trusted.
TEST(FileDefaultsStore, AByteOrderMarkIsPassedOverAndAKeyTwiceInsideAValueDamagesTheFile)
{
    testkit::TempHome dir;
    FileDefaultsStore marked(
        dir.write(QStringLiteral("a/preferences.json"), "\xEF\xBB\xBF{\"plenwick.autoClean\": true}"));
    EXPECT_EQ(marked.read().state, DefaultsStore::Reading::State::sound);
    EXPECT_EQ(marked.boolean(QStringLiteral("plenwick.autoClean")), true);
    FileDefaultsStore nested(
        dir.write(QStringLiteral("b/preferences.json"), "{\"k\": {\"$date\": \"x\", \"$date\": \"y\"}}"));
    EXPECT_EQ(nested.read().state, DefaultsStore::Reading::State::damaged);
}

// A write that cannot take the settings' lock (a folder, or a link that leads nowhere, in the
// lock file's place) stores nothing and says so: unlocked, it could lose a second writer's
// change.
TEST(FileDefaultsStore, AWriteThatCannotTakeItsLockStoresNothing)
{
    const struct {
        const char* name;
        std::function<void(const testkit::TempHome&)> block;
    } cases[] = {
        {"a folder", [](const testkit::TempHome& dir) { dir.dir(QStringLiteral("prefs/.preferences.json.lock")); }},
        {"a dangling link",
         [](const testkit::TempHome& dir) {
             dir.symlink(QStringLiteral("nowhere"), QStringLiteral("prefs/.preferences.json.lock"));
         }},
        {"a link to a file",
         [](const testkit::TempHome& dir) {
             dir.write(QStringLiteral("elsewhere"), "");
             dir.symlink(dir.abs(QStringLiteral("elsewhere")), QStringLiteral("prefs/.preferences.json.lock"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome dir;
        const QString path = dir.write(QStringLiteral("prefs/preferences.json"), "{\"plenwick.autoClean\": true}");
        c.block(dir);
        FileDefaultsStore store(path);
        EXPECT_FALSE(store.setBoolean(QStringLiteral("plenwick.autoClean"), false));
        EXPECT_FALSE(store.remove(QStringLiteral("plenwick.autoClean")));
        EXPECT_FALSE(store.repair({}));
        EXPECT_EQ(testkit::readBytes(path), QByteArray("{\"plenwick.autoClean\": true}"));
    }
}

// A lock another process keeps is waited for only so long: the write then stores nothing and
// says why (errno), and the settings read as they were all along.
TEST(FileDefaultsStore, AWriteGivesUpOnALockAnotherProcessKeeps)
{
    testkit::TempHome dir;
    const QString path = dir.write(QStringLiteral("prefs/preferences.json"), "{\"plenwick.autoClean\": true}");
    const testkit::ForeignLock held(dir.abs(QStringLiteral("prefs/.preferences.json.lock")));
    ASSERT_TRUE(held.ok());
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    FileDefaultsStore store(path);
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_FALSE(store.setBoolean(QStringLiteral("plenwick.autoClean"), false));
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(store.boolean(QStringLiteral("plenwick.autoClean")), true);
    EXPECT_EQ(testkit::readBytes(path), QByteArray("{\"plenwick.autoClean\": true}"));
}

// A transaction is one change of the file: what it sets goes in with one write, under one holding
// of the lock, on what the file holds then (another writer's keys kept), or none of it goes (the
// body refuses, or the lock is kept), and it says how it left the file. In memory alike.
TEST(FileDefaultsStore, ATransactionWritesAllItSetsInOneWriteOrNothing)
{
    const QString autoClean = QStringLiteral("plenwick.autoClean");
    const QString scheduled = QStringLiteral("plenwick.scheduledScans");
    const QByteArray before = "{\"plenwick.autoClean\": true, \"plenwick.scheduledScans\": true}";
    const auto switchOff = [&](DefaultsStore& within) {
        return within.setBoolean(scheduled, false) && within.setBoolean(autoClean, false);
    };
    static std::atomic<int> writes{0};
    LockedFile::beforeNamingForTests = [] { ++writes; };
    const auto restore = qScopeGuard([] { LockedFile::beforeNamingForTests = nullptr; });

    testkit::TempHome dir;
    const QString path = dir.write(QStringLiteral("prefs/preferences.json"), before);
    FileDefaultsStore store(path);
    // Another writer stored a key meanwhile: the transaction is made on the file as it stands.
    FileDefaultsStore(path).setBoolean(QStringLiteral("plenwick.lowDiskAlerts"), true);
    writes = 0;
    std::optional<DefaultsStore::Reading> after;
    ASSERT_TRUE(store.transact(switchOff, &after));
    EXPECT_EQ(writes.load(), 1) << "one write for both keys";
    EXPECT_EQ(store.boolean(scheduled), false);
    EXPECT_EQ(store.boolean(autoClean), false);
    EXPECT_EQ(store.boolean(QStringLiteral("plenwick.lowDiskAlerts")), true);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->values, store.read().values) << "it says how it left the file";

    // Refused half-way, or with the lock kept: nothing of it goes.
    QFile::remove(path);
    dir.write(QStringLiteral("prefs/preferences.json"), before);
    writes = 0;
    EXPECT_FALSE(store.transact([&](DefaultsStore& within) { return within.setBoolean(scheduled, false) && false; }));
    {
        const testkit::ForeignLock held(dir.abs(QStringLiteral("prefs/.preferences.json.lock")));
        ASSERT_TRUE(held.ok());
        const testkit::ShortLockWait wait(std::chrono::milliseconds(100));
        std::optional<DefaultsStore::Reading> unread;
        errno = 0;
        EXPECT_FALSE(store.transact(switchOff, &unread));
        EXPECT_EQ(errno, EWOULDBLOCK);
        EXPECT_FALSE(unread.has_value()) << "not read without the lock";
    }
    EXPECT_EQ(writes.load(), 0);
    EXPECT_EQ(testkit::readBytes(path), before);

    // A body that changes nothing writes nothing.
    EXPECT_TRUE(store.transact([](DefaultsStore&) { return true; }));
    EXPECT_EQ(writes.load(), 0);
    EXPECT_EQ(testkit::readBytes(path), before);

    InMemoryDefaultsStore memory;
    ASSERT_TRUE(memory.setBoolean(scheduled, true));
    ASSERT_TRUE(memory.setBoolean(autoClean, true));
    EXPECT_FALSE(memory.transact([&](DefaultsStore& within) { return within.setBoolean(scheduled, false) && false; }));
    EXPECT_EQ(memory.boolean(scheduled), true);
    EXPECT_TRUE(memory.transact(switchOff));
    EXPECT_EQ(memory.boolean(scheduled), false);
    EXPECT_EQ(memory.boolean(autoClean), false);
}

// Within a transaction the file reads as it stands: a damaged one as damaged until a change
// replaces it (kept aside first, as every write keeps it), and a repair keeps the file as it was
// aside before it writes.
TEST(FileDefaultsStore, ATransactionKeepsADamagedFileAsideAsEveryWriteDoes)
{
    testkit::TempHome dir;
    const QString path = dir.write(QStringLiteral("prefs/preferences.json"), "{not json");
    FileDefaultsStore store(path);
    DefaultsStore::Reading::State seen = DefaultsStore::Reading::State::sound;
    ASSERT_TRUE(store.transact([&](DefaultsStore& within) {
        seen = within.read().state;
        return within.setBoolean(QStringLiteral("plenwick.lowDiskAlerts"), true);
    }));
    EXPECT_EQ(seen, DefaultsStore::Reading::State::damaged);
    const std::optional<QString> kept = store.text(DefaultsStore::keptAsideKey);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(testkit::readBytes(*kept), QByteArray("{not json"));
    EXPECT_EQ(store.boolean(QStringLiteral("plenwick.lowDiskAlerts")), true);

    const QDir prefs(dir.abs(QStringLiteral("prefs")));
    const qsizetype asideBefore = prefs.entryList({QStringLiteral("preferences.json.damaged-*")}).size();
    ASSERT_TRUE(store.transact([](DefaultsStore& within) { return within.repair({}); }));
    EXPECT_FALSE(store.text(DefaultsStore::keptAsideKey).has_value()) << "the repair lets the copy go";
    EXPECT_GT(prefs.entryList({QStringLiteral("preferences.json.damaged-*")}).size(), asideBefore)
        << "the file as it was is kept aside first";
}

// A settings file past the size bound is refused before any wait for its lock, whoever keeps it:
// a change of a setting or a scheduled run's time then ends at once and stores nothing, and the
// reading says why (too large). A sparse file of 10 GB made such a write wait 87 minutes.
TEST(FileDefaultsStore, AWriteOverAFilePastTheBoundEndsAtOnceWhoeverKeepsTheLock)
{
    testkit::TempHome dir;
    const QString path = dir.write(QStringLiteral("prefs/preferences.json"), "{}");
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(10) << 30), 0);
    const testkit::ForeignLock held(dir.abs(QStringLiteral("prefs/.preferences.json.lock")));
    ASSERT_TRUE(held.ok());
    // Longer than the answer may take: a writer that waited at all fails the test.
    const testkit::ShortLockWait wait(std::chrono::seconds(3));
    FileDefaultsStore store(path);
    const auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_FALSE(store.setBoolean(QStringLiteral("plenwick.autoClean"), false));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(store.read().state, DefaultsStore::Reading::State::tooLarge);
    EXPECT_EQ(QFileInfo(path).size(), qint64(10) << 30);
}

// The size bound is 4 MB exactly: a settings file of that size is read, one a byte larger is
// judged too large by its size, whatever it holds, and never read as damaged.
TEST(FileDefaultsStore, TheSizeBoundIsFourMegabytes)
{
    ASSERT_EQ(FileDefaultsStore::sizeLimit, qint64(4) << 20);
    const QByteArray object = "{\"plenwick.autoClean\": true}";
    const struct {
        const char* name;
        QByteArray contents;
        DefaultsStore::Reading::State state;
    } cases[] = {
        {"a settings file of the bound", object + QByteArray(FileDefaultsStore::sizeLimit - object.size(), ' '),
         DefaultsStore::Reading::State::sound},
        {"a byte more", object + QByteArray(FileDefaultsStore::sizeLimit - object.size() + 1, ' '),
         DefaultsStore::Reading::State::tooLarge},
        {"a byte more, cut short", QByteArray(FileDefaultsStore::sizeLimit, ' ') + "{",
         DefaultsStore::Reading::State::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome dir;
        const QString path = dir.write(QStringLiteral("prefs/preferences.json"), c.contents);
        const DefaultsStore::Reading reading = FileDefaultsStore(path).read();
        EXPECT_EQ(reading.state, c.state);
        if (c.state == DefaultsStore::Reading::State::tooLarge) {
            EXPECT_EQ(reading.size, FileDefaultsStore::sizeLimit + 1);
        } else {
            EXPECT_EQ(reading.values.value(QStringLiteral("plenwick.autoClean")), QJsonValue(true));
        }
    }
}

// Only the store's own temporary files go (its infix, a plain file, the user's own): a user's
// backup beside the settings stays.
TEST(FileDefaultsStore, OnlyItsOwnLeftTemporaryFilesGo)
{
    testkit::TempHome dir;
    const QString path = dir.write(QStringLiteral("prefs/preferences.json"), "{}");
    dir.write(QStringLiteral("prefs/.preferences.json.backup"), "mine");
    dir.write(QStringLiteral("prefs/.preferences.json.plenwick-new-Ab12Cd"), "{\"left\": true}");
    FileDefaultsStore store(path);
    EXPECT_TRUE(store.setBoolean(QStringLiteral("plenwick.autoClean"), true));
    EXPECT_EQ(QDir(dir.abs(QStringLiteral("prefs"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral(".preferences.json.backup"), QStringLiteral(".preferences.json.lock"),
                           QStringLiteral("preferences.json")}));
    EXPECT_EQ(testkit::readBytes(dir.abs(QStringLiteral("prefs/.preferences.json.backup"))), QByteArray("mine"));
}

} // namespace
} // namespace plenwick
