#include "Cleaning/HistoryStore.h"

#include "Cleaning/HistoryCodec.h"
#include "Platform/LockedFile.h"
#include "Platform/RegularFile.h"
#include "Support/PathCodec.h"
#include "Support/Findings.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <ostream>
#include <system_error>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/sysmacros.h>

namespace plenwick {

using testkit::exists;
using testkit::receiptOf;
using testkit::s;
using testkit::TempHome;

namespace {

ReceiptEntry entry(const QString& id, quint64 bytes = 10, RemovalMethod method = RemovalMethod::deleted)
{
    ReceiptEntry e;
    e.itemID = id;
    e.moduleID = ModuleID::node;
    e.title = s("Title of ") + id;
    e.paths = {s("/home/al/") + id};
    e.bytes = bytes;
    e.method = method;
    return e;
}

// What loadChecked makes of a file.
enum class Outcome { loaded, decodingError, invalidHistory, readError };

std::ostream& operator<<(std::ostream& out, Outcome o)
{
    const char* names[] = {"loaded", "decoding error", "invalid history", "read error"};
    return out << names[int(o)];
}

// The entries of `folder`, hidden ones too, sorted.
QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A safe finding that deletes `path`.
CleanupItem pathFinding(const QString& id, const QString& path)
{
    CleanupItem item =
        testkit::finding(id, ModuleID::system, Classification::safe, 4096, RemovalStrategy::deletePaths({path}));
    item.explanation.regeneratedBy = Regeneration::automatic(s("Rebuilt by the tool when it next runs."));
    return item;
}

Outcome outcomeOf(const HistoryStore& store, qsizetype* count = nullptr)
{
    try {
        const QList<Receipt> receipts = store.loadChecked();
        if (count)
            *count = receipts.size();
        return Outcome::loaded;
    } catch (const DecodingError&) {
        return Outcome::decodingError;
    } catch (const HistoryStore::ReadError&) {
        return Outcome::invalidHistory;
    } catch (const std::system_error&) {
        return Outcome::readError;
    }
}

// A receipt object as the file holds it; `entries` and `extra` are inserted as written.
QByteArray receiptText(const char* id, const QByteArray& entries, const char* performedAt = "2025-03-14T09:26:53Z",
                       const char* dryRun = "false", const QByteArray& extra = {})
{
    return QByteArray("{\"entries\": [") + entries + "], \"id\": \"" + id + "\", \"performedAt\": \"" + performedAt
        + "\", \"wasDryRun\": " + dryRun + extra + "}";
}

QByteArray entryText(const char* itemID = "a", const QByteArray& bytes = "1", const char* method = "deleted",
                     const QByteArray& extra = {})
{
    return QByteArray("{\"bytes\": ") + bytes + ", \"itemID\": \"" + itemID + "\", \"method\": \"" + method
        + "\", \"moduleID\": \"node\", \"paths\": [\"/p\"], \"title\": \"T\"" + extra + "}";
}

// An entry object with every key an entry must have but `missing`.
QByteArray entryWithout(const char* missing)
{
    const std::pair<const char*, const char*> members[] = {{"bytes", "1"},
                                                           {"itemID", "\"a\""},
                                                           {"method", "\"deleted\""},
                                                           {"moduleID", "\"node\""},
                                                           {"paths", "[\"/p\"]"},
                                                           {"title", "\"T\""}};
    QByteArrayList kept;
    for (const auto& [key, value] : members) {
        if (qstrcmp(key, missing) != 0)
            kept.append(QByteArray("\"") + key + "\": " + value);
    }
    return "{" + kept.join(", ") + "}";
}

const QByteArray kByteOrderMark = "\xEF\xBB\xBF";

const char* kId1 = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const char* kId2 = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

struct FileCase {
    const char* what;
    QByteArray contents;
    Outcome outcome;
    qsizetype receipts = 0;
};

std::ostream& operator<<(std::ostream& out, const FileCase& c)
{
    return out << c.what;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One table of files, good and hostile: what loading makes of each, and that a refused file is
// never replaced by an append.

class HistoryFiles : public ::testing::TestWithParam<FileCase> {
protected:
    TempHome home;
};

TEST_P(HistoryFiles, LoadOrRefuseWhole)
{
    const FileCase& c = GetParam();
    const HistoryStore store(home.dir(s("history")));
    home.write(s("history/history.json"), c.contents);

    qsizetype count = -1;
    EXPECT_EQ(outcomeOf(store, &count), c.outcome);
    if (c.outcome == Outcome::loaded) {
        EXPECT_EQ(count, c.receipts);
        EXPECT_EQ(store.load().size(), c.receipts);
        EXPECT_TRUE(store.append(receiptOf({entry(s("new"), 0)})));
        EXPECT_EQ(store.loadChecked().size(), c.receipts + 1);
        EXPECT_FALSE(testkit::readBytes(store.url).startsWith(kByteOrderMark));
    } else {
        EXPECT_TRUE(store.load().isEmpty());
        EXPECT_FALSE(store.append(receiptOf({entry(s("new"))})));
        EXPECT_EQ(testkit::readBytes(store.url), c.contents);
    }
}

const QByteArray kMax = QByteArray::number(std::numeric_limits<quint64>::max());

INSTANTIATE_TEST_SUITE_P(
    Table, HistoryFiles,
    ::testing::Values(
        FileCase{"an empty array", "[]", Outcome::loaded, 0},
        FileCase{"white space around the array", " \n[ ]\r\n\t", Outcome::loaded, 0},
        FileCase{"one receipt", "[" + receiptText(kId1, entryText()) + "]", Outcome::loaded, 1},
        FileCase{"a byte-order mark before it", kByteOrderMark + "[" + receiptText(kId1, entryText()) + "]",
                 Outcome::loaded, 1},
        FileCase{"a receipt without entries", "[" + receiptText(kId1, "") + "]", Outcome::loaded, 1},
        FileCase{"an id in lower case", "[" + receiptText("6f9619ff-8b86-d011-b42d-00c04fc964ff", entryText()) + "]",
                 Outcome::loaded, 1},
        FileCase{"a time with an offset", "[" + receiptText(kId1, entryText(), "2025-03-14T10:26:53+01:00") + "]",
                 Outcome::loaded, 1},
        FileCase{"unknown keys, nested, ignored",
                 "["
                     + receiptText(kId1, entryText("a", "1", "deleted", ", \"extra\": {\"x\": [1.5e3, null, -2]}"),
                                   "2025-03-14T09:26:53Z", "false", ", \"later\": true")
                     + "]",
                 Outcome::loaded, 1},
        FileCase{"optional fields null",
                 "["
                     + receiptText(
                         kId1,
                         entryText("a", "1", "deleted",
                                   ", \"note\": null, \"pathFailures\": null, \"action\": null, "
                                   "\"classification\": null, \"regeneratedBy\": null, \"trashedPaths\": null"))
                     + "]",
                 Outcome::loaded, 1},
        FileCase{"the largest byte count", "[" + receiptText(kId1, entryText("a", kMax)) + "]", Outcome::loaded, 1},
        FileCase{"an entry dated when its removal finished",
                 "[" + receiptText(kId1, entryText("a", "1", "deleted", ", \"removedAt\": \"2025-03-14T09:20:01Z\""))
                     + "]",
                 Outcome::loaded, 1},
        FileCase{"a removal date null",
                 "[" + receiptText(kId1, entryText("a", "1", "deleted", ", \"removedAt\": null")) + "]",
                 Outcome::loaded, 1},
        FileCase{"an entry whose end was not seen",
                 "[" + receiptText(kId1, entryText("a", "0", "failed", ", \"endNotSeen\": true")) + "]",
                 Outcome::loaded, 1},
        FileCase{"the same item in two receipts",
                 "[" + receiptText(kId1, entryText("a")) + "," + receiptText(kId2, entryText("a")) + "]",
                 Outcome::loaded, 2},
        FileCase{"a failed entry of 0 bytes", "[" + receiptText(kId1, entryText("a", "0", "failed")) + "]",
                 Outcome::loaded, 1},
        FileCase{"nesting of 64 levels",
                 "[" + receiptText(kId1, "", "2025-03-14T09:26:53Z", "false", ", \"x\": " + nested(62)) + "]",
                 Outcome::loaded, 1},

        FileCase{"an empty file", "", Outcome::decodingError}, FileCase{"not JSON", "hello", Outcome::decodingError},
        FileCase{"two byte-order marks", kByteOrderMark + kByteOrderMark + "[]", Outcome::decodingError},
        FileCase{"a byte-order mark after white space", " " + kByteOrderMark + "[]", Outcome::decodingError},
        FileCase{"an object at the top", "{}", Outcome::decodingError},
        FileCase{"bytes past 64 bits", "[" + receiptText(kId1, entryText("a", "18446744073709551616")) + "]",
                 Outcome::decodingError},
        FileCase{"negative bytes", "[" + receiptText(kId1, entryText("a", "-1")) + "]", Outcome::decodingError},
        FileCase{"bytes with a fraction", "[" + receiptText(kId1, entryText("a", "1.0")) + "]", Outcome::decodingError},
        FileCase{"bytes with an exponent", "[" + receiptText(kId1, entryText("a", "1e3")) + "]",
                 Outcome::decodingError},
        FileCase{"bytes as text", "[" + receiptText(kId1, entryText("a", "\"1\"")) + "]", Outcome::decodingError},
        FileCase{"bytes with a plus sign", "[" + receiptText(kId1, entryText("a", "+1")) + "]", Outcome::decodingError},
        FileCase{"bytes with a leading zero", "[" + receiptText(kId1, entryText("a", "01")) + "]",
                 Outcome::decodingError},
        FileCase{"a time with a fraction", "[" + receiptText(kId1, entryText(), "2025-03-14T09:26:53.5Z") + "]",
                 Outcome::decodingError},
        FileCase{"a time without a zone", "[" + receiptText(kId1, entryText(), "2025-03-14T09:26:53") + "]",
                 Outcome::decodingError},
        FileCase{"a removal date that is no time",
                 "[" + receiptText(kId1, entryText("a", "1", "deleted", ", \"removedAt\": \"2025-03-14T09:20:01.5Z\""))
                     + "]",
                 Outcome::decodingError},
        FileCase{"an end not seen as text",
                 "[" + receiptText(kId1, entryText("a", "0", "failed", ", \"endNotSeen\": \"true\"")) + "]",
                 Outcome::decodingError},
        FileCase{"a removal date as a number",
                 "[" + receiptText(kId1, entryText("a", "1", "deleted", ", \"removedAt\": 1741943")) + "]",
                 Outcome::decodingError},
        FileCase{"a day that does not exist", "[" + receiptText(kId1, entryText(), "2025-02-30T09:26:53Z") + "]",
                 Outcome::decodingError},
        FileCase{"an id in braces", "[" + receiptText("{6F9619FF-8B86-D011-B42D-00C04FC964FF}", entryText()) + "]",
                 Outcome::decodingError},
        FileCase{"an entry without bytes", "[" + receiptText(kId1, entryWithout("bytes")) + "]",
                 Outcome::decodingError},
        FileCase{"an entry without itemID", "[" + receiptText(kId1, entryWithout("itemID")) + "]",
                 Outcome::decodingError},
        FileCase{"an entry without method", "[" + receiptText(kId1, entryWithout("method")) + "]",
                 Outcome::decodingError},
        FileCase{"an entry without moduleID", "[" + receiptText(kId1, entryWithout("moduleID")) + "]",
                 Outcome::decodingError},
        FileCase{"an entry without paths", "[" + receiptText(kId1, entryWithout("paths")) + "]",
                 Outcome::decodingError},
        FileCase{"an entry without title", "[" + receiptText(kId1, entryWithout("title")) + "]",
                 Outcome::decodingError},
        FileCase{"no wasDryRun",
                 "[{\"entries\": [], \"id\": \"" + QByteArray(kId1) + "\", \"performedAt\": \"2025-03-14T09:26:53Z\"}]",
                 Outcome::decodingError},
        FileCase{"null for a required key",
                 "[" + receiptText(kId1, entryText()).replace("\"wasDryRun\": false", "\"wasDryRun\": null") + "]",
                 Outcome::decodingError},
        FileCase{"a method outside the five", "[" + receiptText(kId1, entryText("a", "1", "Deleted")) + "]",
                 Outcome::decodingError},
        FileCase{"an unknown module",
                 "[" + receiptText(kId1, entryText("a", "1").replace("\"node\"", "\"perl\"")) + "]",
                 Outcome::decodingError},
        FileCase{
            "a way back with two cases",
            "[" + receiptText(kId1, entryText("a", "1", "deleted", ", \"regeneratedBy\": {\"command\": {\"_0\": \"x\"}, \"action\": {\"_0\": \"y\"}}"))
                + "]",
            Outcome::decodingError},
        FileCase{"a key repeated",
                 "[" + receiptText(kId1, entryText("a", "1", "deleted", ", \"title\": \"again\"")) + "]",
                 Outcome::decodingError},
        FileCase{"a key repeated in an unknown part",
                 "[" + receiptText(kId1, entryText("a", "1", "deleted", ", \"x\": {\"k\": 1, \"k\": 2}")) + "]",
                 Outcome::decodingError},
        FileCase{"nesting deeper than 64",
                 "[" + receiptText(kId1, "", "2025-03-14T09:26:53Z", "false", ", \"x\": " + nested(63)) + "]",
                 Outcome::decodingError},
        FileCase{"a hostile depth", nested(100000), Outcome::decodingError},
        FileCase{"bytes that are not UTF-8", "[" + receiptText(kId1, entryText("a\xff")) + "]", Outcome::decodingError},
        FileCase{"trailing bytes", "[] x", Outcome::decodingError},
        FileCase{"a second document", "[][]", Outcome::decodingError},
        FileCase{"a trailing comma", "[" + receiptText(kId1, entryText()) + ",]", Outcome::decodingError},

        FileCase{"a dry run stored", "[" + receiptText(kId1, entryText(), "2025-03-14T09:26:53Z", "true") + "]",
                 Outcome::invalidHistory},
        FileCase{"one id twice", "[" + receiptText(kId1, entryText()) + "," + receiptText(kId1, entryText("b")) + "]",
                 Outcome::invalidHistory},
        FileCase{"one id twice, in other case",
                 "[" + receiptText(kId1, entryText()) + ","
                     + receiptText("6f9619ff-8b86-d011-b42d-00c04fc964ff", entryText("b")) + "]",
                 Outcome::invalidHistory},
        FileCase{"one item twice in a receipt", "[" + receiptText(kId1, entryText("a") + "," + entryText("a")) + "]",
                 Outcome::invalidHistory},
        FileCase{"bytes on a failed entry", "[" + receiptText(kId1, entryText("a", "1", "failed")) + "]",
                 Outcome::invalidHistory},
        FileCase{"bytes on a refused entry", "[" + receiptText(kId1, entryText("a", "1", "refused")) + "]",
                 Outcome::invalidHistory},
        FileCase{"an empty item id", "[" + receiptText(kId1, entryText("")) + "]", Outcome::invalidHistory},
        FileCase{"a total past 64 bits across receipts",
                 "[" + receiptText(kId1, entryText("a", kMax)) + "," + receiptText(kId2, entryText("b", "1")) + "]",
                 Outcome::invalidHistory}));

// ---------------------------------------------------------------------------------------------

TEST(HistoryStoreTests, NoFileIsAnEmptyHistoryAndTheFirstAppendMakesEverything)
{
    TempHome home;
    const QString folder = home.abs(s("Library/Application Support/Plenwick"));
    const HistoryStore store(folder);
    EXPECT_EQ(store.url, folder + s("/history.json"));
    EXPECT_TRUE(store.loadChecked().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.abs(s("Library"))));

    EXPECT_FALSE(store.append(receiptOf({entry(s("a"))}, CalendarClock().nowInWholeSeconds(), true)));
    EXPECT_FALSE(QFileInfo::exists(home.abs(s("Library"))));

    const Receipt first = receiptOf({entry(s("a"))});
    EXPECT_TRUE(store.append(first));
    EXPECT_EQ(store.loadChecked(), QList<Receipt>{first});
    EXPECT_FALSE(store.append(first));
    EXPECT_EQ(store.loadChecked(), QList<Receipt>{first});
}

// Where Linux keeps a program's own data: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share; the variable speaks for the running user only, never for another home.
TEST(HistoryStoreTests, TheDefaultPlaceIsTheUsersDataFolder)
{
    TempHome home;
    testkit::VariableScope variable("HOME", PathCodec::encode(home.path()));
    const struct {
        const char* name;
        std::optional<QByteArray> dataHome;
        QString expected;
    } cases[] = {
        {"no variable", std::nullopt, home.abs(s(".local/share/Plenwick/history.json"))},
        {"an empty variable", QByteArray(), home.abs(s(".local/share/Plenwick/history.json"))},
        {"a relative variable", QByteArray("data"), home.abs(s(".local/share/Plenwick/history.json"))},
        {"an absolute variable", PathCodec::encode(home.abs(s("data/"))), home.abs(s("data/Plenwick/history.json"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testkit::VariableScope> data;
        if (c.dataHome)
            data.emplace("XDG_DATA_HOME", *c.dataHome);
        else
            ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(HistoryStore().url, c.expected);
        EXPECT_EQ(HistoryStore::ofHome(home.path()).url, c.expected);
        EXPECT_EQ(HistoryStore().earlierUrl, home.abs(s("Library/Application Support/Plenwick/history.json")));
        // Another home folder keeps its own default place whatever the variable says.
        TempHome other;
        EXPECT_EQ(HistoryStore::ofHome(other.path()).url, other.abs(s(".local/share/Plenwick/history.json")));
        EXPECT_EQ(HistoryStore(home.abs(s("elsewhere"))).earlierUrl, std::nullopt);
    }
}

// A history where earlier builds kept it, written as they wrote it: its folders made in one go.
QByteArray writeEarlierHistory(const TempHome& home, const QList<Receipt>& receipts)
{
    const LockedFile earlier(HistoryStore::earlierDirectory(home.path()) + s("/history.json"));
    EXPECT_TRUE(earlier.makeFolder());
    const QByteArray bytes = HistoryCodec::encode(receipts);
    home.write(s("Library/Application Support/Plenwick/history.json"), bytes);
    home.write(s("Library/Application Support/Plenwick/.history.json.lock"), "");
    return bytes;
}

// The history moves once from where earlier builds kept it to where Linux keeps a program's
// data, on its first use, whichever use that is: the same bytes, nothing left at the earlier
// place, and the folders the program made for it gone as far as they are empty and were made
// with it.
TEST(HistoryStoreTests, AHistoryAtTheEarlierPlaceMovesOnceOnFirstUse)
{
    const struct {
        const char* name;
        std::function<void(const HistoryStore&)> use;
    } uses[] = {
        {"a load", [](const HistoryStore& store) { EXPECT_EQ(store.loadChecked().size(), 1); }},
        {"an append", [](const HistoryStore& store) { EXPECT_TRUE(store.append(receiptOf({entry(s("later"))}))); }},
        {"a reservation",
         [](const HistoryStore& store) {
             HistoryStore::Refusal refusal = HistoryStore::Refusal::noRoom;
             EXPECT_TRUE(store.reserve({}, 1, &refusal));
         }},
        // A user's clean-up holds the history before its first removal and appends what that
        // hold read: a hold that read the new place while the history still stood at the earlier
        // one would write a history without it, and the earlier one would never move.
        {"a hold and its append",
         [](const HistoryStore& store) {
             HistoryStore::Refusal refusal = HistoryStore::Refusal::noRoom;
             std::optional<HistoryStore::Reservation> held = store.hold(&refusal);
             ASSERT_TRUE(held);
             EXPECT_EQ(held->history().size(), 1);
             EXPECT_TRUE(store.append(receiptOf({entry(s("later"))}), &*held));
             EXPECT_EQ(store.loadChecked().size(), 2);
         }},
    };
    for (const auto& use : uses) {
        SCOPED_TRACE(use.name);
        TempHome home;
        const Receipt earlier = receiptOf({entry(s("earlier"))});
        const QByteArray bytes = writeEarlierHistory(home, {earlier});
        const HistoryStore store = HistoryStore::ofHome(home.path());
        EXPECT_EQ(store.url, home.abs(s(".local/share/Plenwick/history.json")));
        use.use(store);
        EXPECT_EQ(store.loadChecked().last(), earlier);
        EXPECT_FALSE(exists(home.abs(s("Library")))) << "a Linux home keeps no ~/Library of the program's";
        if (QString::fromUtf8(use.name) == s("a load")) {
            EXPECT_EQ(testkit::readBytes(store.url), bytes);
        }
    }
}

// What stays at the earlier place: folders that hold something else, a ~/Library the user had
// before the program made its folders in it, and a history that was never moved because one
// already stands at the new place.
TEST(HistoryStoreTests, TheMoveLeavesWhatIsNotTheProgramsAlone)
{
    {
        SCOPED_TRACE("a Library with other things in it");
        TempHome home;
        writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        home.write(s("Library/Preferences/other.plist"), "theirs");
        home.write(s("Library/Application Support/Other/data"), "theirs");
        EXPECT_EQ(HistoryStore::ofHome(home.path()).loadChecked().size(), 1);
        EXPECT_FALSE(exists(home.abs(s("Library/Application Support/Plenwick"))));
        EXPECT_TRUE(exists(home.abs(s("Library/Application Support/Other/data"))));
        EXPECT_TRUE(exists(home.abs(s("Library/Preferences/other.plist"))));
    }
    {
        SCOPED_TRACE("an empty Library the user made before");
        TempHome home;
        home.dir(s("Library"));
        // Its birth a little more than a second before the program's folders.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        EXPECT_EQ(HistoryStore::ofHome(home.path()).loadChecked().size(), 1);
        EXPECT_FALSE(exists(home.abs(s("Library/Application Support"))));
        EXPECT_TRUE(exists(home.abs(s("Library"))));
    }
    {
        SCOPED_TRACE("a history at both places");
        TempHome home;
        const QByteArray earlier = writeEarlierHistory(home, {receiptOf({entry(s("earlier"))})});
        const HistoryStore store = HistoryStore::ofHome(home.path());
        ASSERT_TRUE(HistoryStore(home.abs(s(".local/share/Plenwick"))).append(receiptOf({entry(s("new"))})));
        EXPECT_EQ(store.loadChecked().first().entries.first().itemID, s("new"));
        EXPECT_EQ(testkit::readBytes(home.abs(s("Library/Application Support/Plenwick/history.json"))), earlier);
    }
}

// Nothing is lost whichever step fails. When the history cannot be put at the new place, it
// counts as unreadable (nothing is removed on its account) and stays whole where it was; when
// only the earlier file cannot be removed after its copy, both stay and the new one is used.
TEST(HistoryStoreTests, AMoveThatFailsLosesNothing)
{
    {
        SCOPED_TRACE("the new folder cannot be made");
        TempHome home;
        const QByteArray bytes = writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        home.write(s(".local/share/Plenwick"), "a file in the folder's place");
        const HistoryStore store = HistoryStore::ofHome(home.path());
        EXPECT_THROW(store.loadChecked(), std::system_error);
        EXPECT_FALSE(store.append(receiptOf({entry(s("b"))})));
        HistoryStore::Refusal refusal = HistoryStore::Refusal::noRoom;
        EXPECT_FALSE(store.reserve({}, 1, &refusal));
        EXPECT_EQ(refusal, HistoryStore::Refusal::unreadable);
        EXPECT_EQ(testkit::readBytes(home.abs(s("Library/Application Support/Plenwick/history.json"))), bytes);
    }
    {
        SCOPED_TRACE("the copy to another volume runs out of room");
        TempHome home;
        QList<ReceiptEntry> many;
        for (int i = 0; i < 400; ++i)
            many.append(entry(s("item-") + QString::number(i)));
        const QByteArray bytes = writeEarlierHistory(home, {receiptOf(many)});
        testkit::TmpfsMount data(home.abs(s(".local/share")), 64 * 1024);
        if (!data.ok())
            GTEST_SKIP() << data.reason().toStdString();
        ASSERT_GT(bytes.size(), 64 * 1024);
        const HistoryStore store = HistoryStore::ofHome(home.path());
        EXPECT_THROW(store.loadChecked(), std::system_error);
        EXPECT_FALSE(exists(store.url));
        EXPECT_EQ(entriesOf(home.abs(s(".local/share/Plenwick"))), QStringList{s(".history.json.lock")});
        EXPECT_EQ(testkit::readBytes(home.abs(s("Library/Application Support/Plenwick/history.json"))), bytes);
    }
    {
        SCOPED_TRACE("copied to another volume; the earlier file cannot be removed");
        TempHome home;
        const QByteArray bytes = writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        const QString earlierFolder = home.abs(s("Library/Application Support/Plenwick"));
        testkit::BindMount readOnly(earlierFolder, earlierFolder);
        if (!readOnly.ok())
            GTEST_SKIP() << readOnly.reason().toStdString();
        ASSERT_EQ(::mount(nullptr, PathCodec::encode(earlierFolder).constData(), nullptr,
                          MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                  0);
        const HistoryStore store = HistoryStore::ofHome(home.path());
        EXPECT_EQ(store.loadChecked().size(), 1);
        EXPECT_EQ(testkit::readBytes(store.url), bytes);
        EXPECT_EQ(testkit::readBytes(earlierFolder + s("/history.json")), bytes);
        // From now on the new one is the history.
        EXPECT_TRUE(store.append(receiptOf({entry(s("b"))})));
        EXPECT_EQ(store.loadChecked().size(), 2);
        EXPECT_EQ(testkit::readBytes(earlierFolder + s("/history.json")), bytes);
    }
    {
        SCOPED_TRACE("copied to another volume");
        TempHome home;
        const QByteArray bytes = writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        testkit::TmpfsMount data(home.abs(s(".local/share")), 1024 * 1024);
        if (!data.ok())
            GTEST_SKIP() << data.reason().toStdString();
        const HistoryStore store = HistoryStore::ofHome(home.path());
        EXPECT_EQ(store.loadChecked().size(), 1);
        EXPECT_EQ(testkit::readBytes(store.url), bytes);
        EXPECT_FALSE(exists(home.abs(s("Library"))));
    }
}

// A move that fails on the history's own volume, where it is a rename: the earlier file cannot
// go (it is immutable, or its folder is closed to the user). Nothing is lost: the earlier
// history stays whole where it was, nothing stands at the new place, and the history counts as
// unreadable (no append, no room kept for an automatic clean) until the move can be made.
TEST(HistoryStoreTests, AMoveThatFailsOnTheSameVolumeLosesNothingAndTheHistoryStaysUnreadable)
{
    {
        SCOPED_TRACE("the earlier file immutable");
        TempHome home;
        const QByteArray bytes = writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        const QString earlierFile = home.abs(s("Library/Application Support/Plenwick/history.json"));
        const int fd = ::open(PathCodec::encode(earlierFile).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int flags = 0;
        const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (!immutable) {
            ::close(fd);
            GTEST_SKIP() << "this file system keeps no immutable flag";
        }
        const HistoryStore store = HistoryStore::ofHome(home.path());
        EXPECT_THROW(store.loadChecked(), std::system_error);
        EXPECT_FALSE(store.append(receiptOf({entry(s("b"))})));
        HistoryStore::Refusal refusal = HistoryStore::Refusal::noRoom;
        EXPECT_FALSE(store.reserve({}, 1, &refusal));
        EXPECT_EQ(refusal, HistoryStore::Refusal::unreadable);
        EXPECT_FALSE(exists(store.url));
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
        EXPECT_EQ(testkit::readBytes(earlierFile), bytes);
    }
    {
        SCOPED_TRACE("the earlier folder closed to the user");
        TempHome home;
        testkit::openUpFolders(home.path());
        const QByteArray bytes = writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        const QString earlierFolder = home.abs(s("Library/Application Support/Plenwick"));
        // The user's home, where the new place is made; the earlier folder readable, but root's.
        ASSERT_EQ(::chown(PathCodec::encode(home.path()).constData(), testkit::kNobody, testkit::kNobody), 0);
        home.chmod(s("Library/Application Support/Plenwick"), 0755);
        home.chmod(s("Library/Application Support/Plenwick/history.json"), 0644);
        const testkit::ProgramOutput run = testkit::runDriverUnprivileged({s("home-history"), home.path()});
        EXPECT_EQ(run.out, "read-error " + QByteArray::number(EACCES) + "\nfalse\nrefused unreadable\n")
            << run.err.toStdString();
        EXPECT_EQ(testkit::readBytes(earlierFolder + s("/history.json")), bytes);
        EXPECT_FALSE(exists(home.abs(s(".local/share/Plenwick/history.json"))));
    }
    {
        SCOPED_TRACE("another account's earlier history, closed to the user");
        TempHome home;
        testkit::openUpFolders(home.path());
        const QByteArray bytes = writeEarlierHistory(home, {receiptOf({entry(s("a"))})});
        const QString earlierFile = home.abs(s("Library/Application Support/Plenwick/history.json"));
        // Every folder the user's, so that the move could go; the file a third account's, its own.
        for (const QString& folder : {home.path(), home.abs(s("Library")), home.abs(s("Library/Application Support")),
                                      home.abs(s("Library/Application Support/Plenwick"))})
            ASSERT_EQ(::chown(PathCodec::encode(folder).constData(), testkit::kNobody, testkit::kNobody), 0);
        ASSERT_EQ(::chown(PathCodec::encode(earlierFile).constData(), testkit::kNobody - 1, testkit::kNobody - 1), 0);
        home.chmod(s("Library/Application Support/Plenwick/history.json"), 0600);
        const testkit::ProgramOutput run = testkit::runDriverUnprivileged({s("home-history"), home.path()});
        EXPECT_EQ(run.out, "read-error " + QByteArray::number(EPERM) + "\nfalse\nrefused ownedByAnother\n")
            << run.err.toStdString();
        EXPECT_EQ(testkit::readBytes(earlierFile), bytes) << "never moved";
        EXPECT_EQ(QFileInfo(earlierFile).ownerId(), testkit::kNobody - 1);
        EXPECT_FALSE(exists(home.abs(s(".local/share/Plenwick/history.json"))));
    }
}

// A history another account owns is not the user's record, at the new place or at the earlier
// one: its receipts are not read (nor the ways back they name), nothing is appended to it, no
// room is kept in it, it is never moved, and it stays byte for byte as that account left it.
TEST(HistoryStoreTests, AHistoryOfAnotherAccountIsNotTheUsersAndIsLeftAsItIs)
{
    for (const bool atTheEarlierPlace : {false, true}) {
        SCOPED_TRACE(atTheEarlierPlace ? "at the earlier place" : "at its place");
        TempHome home;
        const HistoryStore store = HistoryStore::ofHome(home.path());
        ReceiptEntry trashed = entry(s("theirs"));
        trashed.method = RemovalMethod::trashed;
        trashed.trashedPaths = QStringList{s("/srv/theirs/.Trash/files/theirs")};
        const QList<Receipt> receipts{receiptOf({trashed}), receiptOf({entry(s("more"))})};
        const QByteArray bytes =
            atTheEarlierPlace ? writeEarlierHistory(home, receipts) : HistoryCodec::encode(receipts);
        const QString theirs = atTheEarlierPlace ? *store.earlierUrl : store.url;
        if (!atTheEarlierPlace) {
            home.write(s(".local/share/Plenwick/history.json"), bytes);
            ASSERT_EQ(store.loadChecked().size(), 2) << "root's history is the user's";
        }
        ASSERT_EQ(::chown(PathCodec::encode(theirs).constData(), testkit::kNobody, testkit::kNobody), 0);

        try {
            store.loadChecked();
            ADD_FAILURE() << "read as the user's";
        } catch (const HistoryStore::OwnerError& error) {
            EXPECT_EQ(error.path(), theirs);
            EXPECT_EQ(error.code().value(), EPERM);
        }
        EXPECT_TRUE(store.load().isEmpty());
        EXPECT_FALSE(store.append(receiptOf({entry(s("mine"))})));
        HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
        EXPECT_FALSE(store.hold(&refusal));
        EXPECT_EQ(refusal, HistoryStore::Refusal::ownedByAnother);
        refusal = HistoryStore::Refusal::unreadable;
        EXPECT_FALSE(store.reserve({}, 1, &refusal));
        EXPECT_EQ(refusal, HistoryStore::Refusal::ownedByAnother);
        EXPECT_EQ(store.fileOfAnother(), theirs);

        EXPECT_EQ(testkit::readBytes(theirs), bytes);
        EXPECT_EQ(QFileInfo(theirs).ownerId(), testkit::kNobody);
        EXPECT_EQ(exists(store.url), !atTheEarlierPlace) << "nothing moved, nothing started beside it";
    }
}

// The user the program runs as owns its history as root does: an unprivileged user reads its
// own and root's, and not a third account's, whether or not it may open that one (mode 0600: it
// is judged by the name the open refused, and still told as another account's).
TEST(HistoryStoreTests, AnUnprivilegedUserReadsItsOwnHistoryAndRootsButNoOtherAccounts)
{
    TempHome home;
    testkit::openUpFolders(home.path());
    const QByteArray valid = HistoryCodec::encode({receiptOf({entry(s("a"))})});
    const struct {
        const char* folder;
        unsigned owner;
        QByteArray load;
        mode_t mode = 0644;
    } cases[] = {
        {"own", testkit::kNobody, "loaded 1"},
        {"root", 0, "loaded 1"},
        {"third", testkit::kNobody - 1, "read-error " + QByteArray::number(EPERM)},
        {"third-closed", testkit::kNobody - 1, "read-error " + QByteArray::number(EPERM), 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString path = home.write(QString::fromUtf8(c.folder) + s("/history.json"), valid);
        ASSERT_EQ(::chmod(PathCodec::encode(path).constData(), c.mode), 0);
        ASSERT_EQ(::chown(PathCodec::encode(home.abs(QString::fromUtf8(c.folder))).constData(), testkit::kNobody,
                          testkit::kNobody),
                  0);
        ASSERT_EQ(::chown(PathCodec::encode(path).constData(), c.owner, c.owner), 0);
        const testkit::ProgramOutput load =
            testkit::runDriverUnprivileged({s("load-history"), home.abs(QString::fromUtf8(c.folder))});
        EXPECT_EQ(load.out.trimmed(), c.load) << load.err.toStdString();
        EXPECT_EQ(testkit::readBytes(path), valid);
    }
}

TEST(HistoryStoreTests, AReceiptComesBackEqualWithEveryField)
{
    TempHome home;
    const HistoryStore store(home.path());
    ReceiptEntry full = entry(s("xcode.derivedData"), std::numeric_limits<quint64>::max(), RemovalMethod::trashed);
    full.moduleID = ModuleID::leftovers;
    full.title = s("Caf\u00e9 \"quoted\" \\ tab\t line\nfeed \U0001F600 \u0001");
    const QString oddPath = PathCodec::decode(QByteArray("/home/al/\xff\xfe name"));
    full.paths = {oddPath, s("/home/al/Library/Caches/x")};
    full.regeneratedBy = Regeneration::action(s("Download it again."));
    full.note = s("1 path could not be removed (of 2):\n/x: busy");
    full.classification = Classification::review;
    full.action = s("/home/al/a\n/home/al/b");
    full.pathFailures = QStringList{s("/x: busy")};
    full.trashedPaths = QStringList{oddPath + s(" 2")};
    full.removedAt = QDateTime(QDate(2025, 3, 14), QTime(9, 20, 1), Qt::UTC);
    full.endNotSeen = true;
    ReceiptEntry bare = entry(s("b"), 0, RemovalMethod::failed);
    bare.paths = {};
    Receipt stored = receiptOf({full, bare}, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC));

    ASSERT_TRUE(store.append(stored));
    const QList<Receipt> back = store.loadChecked();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first(), stored);
    EXPECT_EQ(PathCodec::encode(back.first().entries.first().paths.first()), QByteArray("/home/al/\xff\xfe name"));
    // An older receipt appended later still stands first.
    Receipt older = receiptOf({entry(s("c"), 0)});
    older.performedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(store.append(older));
    EXPECT_EQ(store.loadChecked().first().id, older.id);
}

TEST(HistoryStoreTests, TheFileIsPrettyPrintedWithSortedKeysUpperCaseIdsAndUtcTimes)
{
    TempHome home;
    const HistoryStore store(home.path());
    ReceiptEntry full = entry(s("full"), 5, RemovalMethod::deleted);
    full.regeneratedBy = Regeneration::command(s("npm install"));
    full.note = s("n");
    full.classification = Classification::safe;
    full.action = s("/home/al/full");
    full.pathFailures = QStringList{};
    full.trashedPaths = QStringList{};
    full.removedAt = QDateTime(QDate(2025, 3, 14), QTime(10, 20, 1), QTimeZone(3600));
    full.endNotSeen = true;
    Receipt stored = receiptOf({full, entry(s("bare"))});
    stored.performedAt = QDateTime(QDate(2025, 3, 14), QTime(10, 26, 53), QTimeZone(3600));
    ASSERT_TRUE(store.append(stored));
    const QString text = QString::fromUtf8(testkit::readBytes(store.url));

    const auto orderOf = [&](const QStringList& keys, qsizetype from) {
        QList<qsizetype> at;
        for (const QString& key : keys)
            at.append(text.indexOf(u'"' + key + s("\":"), from));
        return at;
    };
    const QStringList receiptKeys{s("entries"), s("id"), s("performedAt"), s("wasDryRun")};
    const QList<qsizetype> receiptAt = orderOf(receiptKeys, 0);
    EXPECT_TRUE(std::is_sorted(receiptAt.cbegin(), receiptAt.cend()) && receiptAt.first() >= 0) << text.toStdString();
    QStringList entryKeys{s("action"),        s("bytes"),     s("classification"), s("endNotSeen"),   s("itemID"),
                          s("method"),        s("moduleID"),  s("note"),           s("pathFailures"), s("paths"),
                          s("regeneratedBy"), s("removedAt"), s("title"),          s("trashedPaths")};
    EXPECT_TRUE(std::is_sorted(entryKeys.cbegin(), entryKeys.cend()));
    const QList<qsizetype> entryAt = orderOf(entryKeys, 0);
    EXPECT_TRUE(std::is_sorted(entryAt.cbegin(), entryAt.cend()) && entryAt.first() >= 0) << text.toStdString();

    // The bare entry writes only its six keys.
    const qsizetype bareStart = text.lastIndexOf(u'{', text.indexOf(s("\"bare\"")));
    const QString bareObject =
        text.mid(bareStart, text.indexOf(u'}', text.indexOf(s("\"paths\""), bareStart)) - bareStart);
    for (const char* absent : {"\"action\"", "\"classification\"", "\"pathFailures\"", "\"trashedPaths\"", "\"note\"",
                               "\"regeneratedBy\"", "\"removedAt\"", "\"endNotSeen\""})
        EXPECT_FALSE(bareObject.contains(s(absent))) << absent << " in " << bareObject.toStdString();

    EXPECT_TRUE(text.contains(s("\"id\": \"") + stored.id.toString(QUuid::WithoutBraces).toUpper() + u'"'));
    EXPECT_TRUE(text.contains(s("\"performedAt\": \"2025-03-14T09:26:53Z\"")));
    EXPECT_TRUE(text.contains(s("\"removedAt\": \"2025-03-14T09:20:01Z\"")));
    EXPECT_TRUE(text.contains(s("\"regeneratedBy\": {\n          \"command\": {\n            \"_0\": \"npm install\"")))
        << text.toStdString();
    EXPECT_TRUE(text.startsWith(s("[\n  {\n    \"entries\": [\n      {\n")));
}

struct RefusedAppend {
    const char* what;
    std::function<Receipt(const Receipt& stored)> make;
};

std::ostream& operator<<(std::ostream& out, const RefusedAppend& c)
{
    return out << c.what;
}

class RefusedAppends : public ::testing::TestWithParam<RefusedAppend> {};

TEST_P(RefusedAppends, LeaveTheFileByteForByte)
{
    TempHome home;
    const HistoryStore store(home.path());
    const Receipt stored = receiptOf({entry(s("a"), std::numeric_limits<quint64>::max() - 10)});
    ASSERT_TRUE(store.append(stored));
    const QByteArray before = testkit::readBytes(store.url);
    EXPECT_FALSE(store.append(GetParam().make(stored)));
    EXPECT_EQ(testkit::readBytes(store.url), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedAppends,
    ::testing::Values(
        RefusedAppend{"a dry run",
                      [](const Receipt&) {
                          return receiptOf({entry(s("b"))}, CalendarClock().nowInWholeSeconds(), true);
                      }},
        RefusedAppend{"a stored id",
                      [](const Receipt& stored) {
                          return Receipt{stored.id, CalendarClock().nowInWholeSeconds(), {entry(s("b"))}, false};
                      }},
        RefusedAppend{"an item twice",
                      [](const Receipt&) {
                          return receiptOf({entry(s("b"), 1), entry(s("b"), 1)});
                      }},
        RefusedAppend{"an empty item id", [](const Receipt&) { return receiptOf({entry(QString())}); }},
        RefusedAppend{"bytes on a refused entry",
                      [](const Receipt&) { return receiptOf({entry(s("b"), 1, RemovalMethod::refused)}); }},
        RefusedAppend{"a total past 64 bits", [](const Receipt&) { return receiptOf({entry(s("b"), 11)}); }},
        RefusedAppend{"a time with no stored form", [](const Receipt&) {
                          Receipt r = receiptOf({entry(s("b"))});
                          r.performedAt = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
                          return r;
                      }}));

TEST(HistoryStoreTests, EntriesOfOtherKindsThanFilesAreReadErrorsWithoutWaiting)
{
    TempHome home;
    const QString fifo = home.dir(s("fifo")) + s("/history.json");
    ASSERT_EQ(::mkfifo(PathCodec::encode(fifo).constData(), 0600), 0);
    EXPECT_EQ(outcomeOf(HistoryStore(home.abs(s("fifo")))), Outcome::readError);
    EXPECT_FALSE(HistoryStore(home.abs(s("fifo"))).append(receiptOf({entry(s("a"))})));

    home.dir(s("folder/history.json"));
    EXPECT_EQ(outcomeOf(HistoryStore(home.abs(s("folder")))), Outcome::readError);
    EXPECT_FALSE(HistoryStore(home.abs(s("folder"))).append(receiptOf({entry(s("a"))})));

    const QString device = home.dir(s("device")) + s("/history.json");
    if (::mknod(PathCodec::encode(device).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0) { // /dev/zero
        EXPECT_EQ(outcomeOf(HistoryStore(home.abs(s("device")))), Outcome::readError);
    }
    // A file where a folder of the path should be.
    home.write(s("plain"), "x");
    EXPECT_EQ(outcomeOf(HistoryStore(home.abs(s("plain")))), Outcome::readError);
    EXPECT_FALSE(HistoryStore(home.abs(s("plain/deeper"))).append(receiptOf({entry(s("a"))})));
}

// What a test puts in the history's place between the load's look at it and its open.
struct Swap {
    QByteArray path; // the history
    QByteArray next; // a history of one receipt more, renamed over it
    int limit = 0;   // swaps still to make
    int made = 0;
    bool asFifo = false; // a FIFO in its place rather than a newer history
};
Swap* swap = nullptr;

void swapHistory()
{
    if (!swap || swap->made >= swap->limit)
        return;
    ++swap->made;
    if (swap->asFifo) {
        ::unlink(swap->path.constData());
        ::mkfifo(swap->path.constData(), 0600);
        return;
    }
    // A file written whole and renamed into place, as an append does.
    const QByteArray fresh = swap->next + ".copy";
    QFile::remove(QString::fromUtf8(fresh));
    QFile::copy(QString::fromUtf8(swap->next), QString::fromUtf8(fresh));
    ::rename(fresh.constData(), swap->path.constData());
}

// A load reads the history another process's append puts in place meanwhile: the append's rename
// may fall between the look at the file and its open, and what took the name is the newer
// history, read whole. Only where the name keeps changing past a few looks, or something that is
// not a plain file took it, is the load refused.
TEST(HistoryStoreTests, ALoadDuringAnAppendReadsTheHistoryPutInPlace)
{
    const struct {
        const char* what;
        int swaps;
        bool asFifo;
        Outcome outcome;
        qsizetype receipts;
    } cases[] = {
        {"one append meanwhile", 1, false, Outcome::loaded, 2},
        {"two appends, one after each look", 2, false, Outcome::loaded, 2},
        {"a newer history after every look", 100, false, Outcome::readError, 0},
        {"a FIFO in its place", 1, true, Outcome::readError, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const HistoryStore earlier(home.abs(s("earlier")));
        ASSERT_TRUE(earlier.append(receiptOf({entry(s("a"))})));
        ASSERT_TRUE(earlier.append(receiptOf({entry(s("b"))})));
        const HistoryStore store(home.path());
        ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
        Swap made{PathCodec::encode(store.url), PathCodec::encode(earlier.url), c.swaps, 0, c.asFifo};
        swap = &made;
        RegularFile::betweenLookAndOpenForTests = swapHistory;
        qsizetype count = 0;
        const Outcome outcome = outcomeOf(store, &count);
        RegularFile::betweenLookAndOpenForTests = nullptr;
        swap = nullptr;
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(count, c.receipts);
        EXPECT_EQ(made.made, std::min(c.swaps, RegularFile::looksMax));
    }
}

TEST(HistoryStoreTests, AFolderThatCannotBeSearchedOrAFileThatCannotBeReadIsNoEmptyHistory)
{
    // Root reads everything: the user who is refused is an unprivileged one.
    TempHome home;
    testkit::openUpFolders(home.path());
    const QByteArray valid = "[" + receiptText(kId1, entryText()) + "]";
    home.write(s("closed/history.json"), valid);
    home.chmod(s("closed"), 0700);
    home.write(s("unreadable/history.json"), valid);
    home.chmod(s("unreadable/history.json"), 0600);
    ASSERT_EQ(::chown(PathCodec::encode(home.abs(s("unreadable"))).constData(), testkit::kNobody, testkit::kNobody), 0);
    home.dir(s("fresh"));
    ASSERT_EQ(::chown(PathCodec::encode(home.abs(s("fresh"))).constData(), testkit::kNobody, testkit::kNobody), 0);

    const QByteArray refused = "read-error " + QByteArray::number(EACCES);
    for (const char* folder : {"closed", "unreadable"}) {
        const testkit::ProgramOutput load = testkit::runDriverUnprivileged({s("load-history"), home.abs(s(folder))});
        EXPECT_EQ(load.out.trimmed(), refused) << folder << load.err.toStdString();
        const testkit::ProgramOutput append =
            testkit::runDriverUnprivileged({s("append-history"), home.abs(s(folder)), s("item")});
        EXPECT_EQ(append.out.trimmed(), "false") << folder << append.err.toStdString();
        EXPECT_EQ(testkit::readBytes(home.abs(s(folder)) + s("/history.json")), valid) << folder;
    }
    // Where nothing is there yet, the same user starts the history.
    EXPECT_EQ(testkit::runDriverUnprivileged({s("load-history"), home.abs(s("fresh"))}).out.trimmed(), "loaded 0");
    EXPECT_EQ(testkit::runDriverUnprivileged({s("append-history"), home.abs(s("fresh")), s("item")}).out.trimmed(),
              "true");
    // Read back as that user's: another account (root here) does not take it for its own.
    EXPECT_EQ(testkit::runDriverUnprivileged({s("load-history"), home.abs(s("fresh"))}).out.trimmed(), "loaded 1");
}

// Before an unattended clean-up: could its receipt be kept? The room is kept in a file without a
// name, so nothing but the folder and the lock an append would make is written.
TEST(HistoryStoreTests, RoomIsKeptOnlyWhereAnAppendCouldGoAndLeavesTheHistoryAsItWas)
{
    constexpr quint64 largest = std::numeric_limits<quint64>::max();
    const struct {
        const char* name;
        std::optional<quint64> storedBytes; // one stored receipt of this many bytes; none: no file
        const char* otherContents;          // a history file of these bytes instead
        bool lockFolder;                    // a folder where the append's lock file goes
        quint64 bytes;
        bool expected;
    } cases[] = {
        {"no history yet", std::nullopt, nullptr, false, largest, true},
        {"room left", largest - 10, nullptr, false, 10, true},
        {"one byte short", largest - 10, nullptr, false, 11, false},
        {"a full total, nothing to add", largest, nullptr, false, 0, true},
        {"a full total", largest, nullptr, false, 1, false},
        {"not a history", std::nullopt, "[{\"id\": 1", false, 0, false},
        {"the lock cannot be taken", 5, nullptr, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const HistoryStore store(home.abs(s("Plenwick")));
        if (c.storedBytes) {
            ASSERT_TRUE(store.append(receiptOf({entry(s("earlier"), *c.storedBytes)})));
        }
        if (c.otherContents)
            home.write(s("Plenwick/history.json"), c.otherContents);
        if (c.lockFolder) {
            QFile::remove(home.abs(s("Plenwick/.history.json.lock")));
            home.dir(s("Plenwick/.history.json.lock"));
        }
        const QByteArray before = testkit::readBytes(store.url);

        HistoryStore::Refusal refusal = HistoryStore::Refusal::noRoom;
        std::optional<HistoryStore::Reservation> room =
            store.reserve({pathFinding(s("system.a"), s("/h/a"))}, c.bytes, &refusal);
        EXPECT_EQ(room.has_value(), c.expected);
        if (!c.expected) {
            EXPECT_EQ(refusal, HistoryStore::Refusal::unreadable);
        }
        EXPECT_EQ(testkit::readBytes(store.url), before);
        EXPECT_EQ(exists(store.url), c.storedBytes.has_value() || c.otherContents);
        QStringList left =
            QDir(home.abs(s("Plenwick"))).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(s("history.json"));
        EXPECT_EQ(left, QStringList{s(".history.json.lock")}) << "nothing else is left behind";
        if (room) {
            // The receipt then goes through the room kept for it.
            ASSERT_TRUE(store.append(receiptOf({entry(s("system.a"), 0)}), &*room));
            EXPECT_EQ(store.loadChecked().first().entries.first().itemID, s("system.a"));
        }
    }
}

// The room is kept before anything is removed: a volume that fills afterwards (a full disk is
// what a removal's Trash or a tool's output may leave) still takes the receipt, and one that has
// no room to begin with refuses the reservation as such.
TEST(HistoryStoreTests, KeptRoomTakesTheReceiptOnAVolumeThatFilledMeanwhile)
{
    TempHome home;
    testkit::TmpfsMount volume(home.abs(s("small")), 1024 * 1024);
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    const HistoryStore store(volume.path());
    ASSERT_TRUE(store.append(receiptOf({entry(s("earlier"))})));
    QList<CleanupItem> items;
    QList<ReceiptEntry> entries;
    for (int i = 0; i < 5; ++i) {
        const QString id = s("system.item-") + QString::number(i);
        items.append(pathFinding(id, home.abs(s("Library/Caches/tool-") + QString::number(i))));
        entries.append(entry(id));
    }
    HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
    std::optional<HistoryStore::Reservation> room = store.reserve(items, 1000, &refusal);
    ASSERT_TRUE(room);
    EXPECT_GE(room->room(), HistoryStore::receiptBound(items));

    // Whatever is left of the volume is taken now.
    const auto fill = [&volume] {
        QFile filler(volume.path() + s("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::Append));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
    };
    fill();
    EXPECT_FALSE(store.append(receiptOf({entry(s("unreserved"))}))) << "the volume is full";
    EXPECT_TRUE(store.append(receiptOf(entries), &*room));
    EXPECT_EQ(store.loadChecked().size(), 2);

    // Full: no room can be kept for the next one. The pages the kept room had left over and the
    // earlier file freed as the new one took its place are taken first.
    fill();
    EXPECT_FALSE(store.reserve(items, 1000, &refusal));
    EXPECT_EQ(refusal, HistoryStore::Refusal::noRoom);
    EXPECT_EQ(entriesOf(volume.path()), (QStringList{s(".history.json.lock"), s("filler"), s("history.json")}));
}

// What the room is kept for holds whatever the run writes: a receipt at its widest (every note,
// failure line and Trash location as long as a receipt keeps them, in characters that take six
// bytes each) is never larger than the bound, and fitting cuts only what is beyond it.
TEST(HistoryStoreTests, AFittedReceiptNeverOutgrowsItsBound)
{
    const QString wide(HistoryStore::textLimit * 2, QChar(0xDC80)); // a byte of a name that is not UTF-8
    const struct {
        const char* name;
        QStringList paths;
        bool command;
    } cases[] = {
        {"a command", {}, true},
        {"one path", {s("/h/Library/Caches/a")}, false},
        {"three paths", {s("/h/.cache/a"), s("/h/.cache/b"), s("/h/.cache/c")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupItem item = pathFinding(s("system.a"), s("/h/a"));
        item.removal = c.command ? RemovalStrategy::runCommand(s("npm"), {s("cache"), s("clean"), s("--force")})
                                 : RemovalStrategy::deletePaths(c.paths);
        ReceiptEntry widest = entry(item.id, std::numeric_limits<quint64>::max(), RemovalMethod::command);
        widest.paths = item.removal.affectedPaths();
        widest.title = item.title();
        widest.regeneratedBy = item.explanation.regeneratedBy;
        widest.classification = Classification::protected_;
        widest.action = item.removal.description();
        widest.note = QStringList(8, wide).join(u'\n');
        widest.pathFailures = QStringList(widest.paths.size() + 3, wide);
        widest.trashedPaths = QStringList(widest.paths.size() + 3, wide);
        widest.removedAt = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
        const Receipt fitted = HistoryStore::fitted(receiptOf({widest}));
        const ReceiptEntry& kept = fitted.entries.first();
        EXPECT_EQ(kept.pathFailures->size(), std::max<qsizetype>(widest.paths.size(), 1));
        EXPECT_EQ(kept.trashedPaths->size(), widest.paths.size());
        EXPECT_EQ(kept.pathFailures->first().size(), HistoryStore::textLimit);
        EXPECT_LE(HistoryCodec::encode({fitted}).size(), HistoryStore::receiptBound({item}));

        // An ordinary receipt is kept whole.
        ReceiptEntry plain = entry(item.id);
        plain.note = s("gone");
        plain.pathFailures = QStringList{s("/h/a: in use")};
        EXPECT_EQ(HistoryStore::fitted(receiptOf({plain})).entries.first(), plain);
    }
}

// An append that cannot take the history's lock (a folder, or a link leading anywhere or
// nowhere, in the lock file's place) stores nothing and says so, and no room is kept for one.
TEST(HistoryStoreTests, AnAppendThatCannotTakeItsLockStoresNothing)
{
    const struct {
        const char* name;
        std::function<void(const TempHome&)> block;
    } cases[] = {
        {"a folder", [](const TempHome& home) { home.dir(s("history/.history.json.lock")); }},
        {"a dangling link", [](const TempHome& home) { home.symlink(s("nowhere"), s("history/.history.json.lock")); }},
        {"a link to a file",
         [](const TempHome& home) {
             home.write(s("elsewhere"), "");
             home.symlink(home.abs(s("elsewhere")), s("history/.history.json.lock"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const HistoryStore store(home.dir(s("history")));
        ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
        QFile::remove(home.abs(s("history/.history.json.lock")));
        c.block(home);
        const QByteArray before = testkit::readBytes(store.url);
        EXPECT_FALSE(store.append(receiptOf({entry(s("b"))})));
        HistoryStore::Refusal refusal = HistoryStore::Refusal::noRoom;
        EXPECT_FALSE(store.reserve({}, 1, &refusal));
        EXPECT_EQ(refusal, HistoryStore::Refusal::unreadable);
        EXPECT_EQ(testkit::readBytes(store.url), before);
    }
}

// Another process keeps the history's lock: nothing waits on it for longer than the bound. The
// append stores nothing and leaves the file as it was; a hold or a reservation is refused as
// busy, so that no clean-up removes what it could not then record.
TEST(HistoryStoreTests, ALockAnotherProcessKeepsIsWaitedForOnlyAsLongAsTheBound)
{
    TempHome home;
    const HistoryStore store(home.dir(s("history")));
    ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
    const QByteArray before = testkit::readBytes(store.url);
    const testkit::ForeignLock held(home.abs(s("history/.history.json.lock")));
    ASSERT_TRUE(held.ok());
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.append(receiptOf({entry(s("b"))})));
    HistoryStore::Refusal refusal = HistoryStore::Refusal::unreadable;
    EXPECT_FALSE(store.hold(&refusal));
    EXPECT_EQ(refusal, HistoryStore::Refusal::busy);
    refusal = HistoryStore::Refusal::unreadable;
    EXPECT_FALSE(store.reserve({}, 1, &refusal));
    EXPECT_EQ(refusal, HistoryStore::Refusal::busy);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(testkit::readBytes(store.url), before);
    EXPECT_EQ(store.loadChecked().size(), 1) << "reading takes no lock";
}

// A hold keeps the history's lock from before the clean-up's first removal to its append: a
// writer meanwhile (another thread, its own opening of the lock) is kept out, the append through
// the hold waits on nobody, and afterwards the lock is free again.
TEST(HistoryStoreTests, AHoldKeepsTheLockToItsAppend)
{
    for (const bool reserving : {false, true}) {
        SCOPED_TRACE(reserving ? "a reservation" : "a hold");
        TempHome home;
        const HistoryStore store(home.dir(s("history")));
        ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
        HistoryStore::Refusal refusal = HistoryStore::Refusal::busy;
        std::optional<HistoryStore::Reservation> held =
            reserving ? store.reserve({pathFinding(s("system.b"), s("/h/b"))}, 1, &refusal) : store.hold(&refusal);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->room() > 0, reserving);
        {
            const testkit::ShortLockWait wait(std::chrono::milliseconds(100));
            bool other = true;
            std::thread writer(
                [&] { other = HistoryStore(home.abs(s("history"))).append(receiptOf({entry(s("c"))})); });
            writer.join();
            EXPECT_FALSE(other) << "kept out while the hold lasts";
        }
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(store.append(receiptOf({entry(s("system.b"))}), &*held));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(store.append(receiptOf({entry(s("d"))}))) << "the lock went with the append";
        EXPECT_EQ(store.loadChecked().size(), 3);
        EXPECT_EQ(entriesOf(home.abs(s("history"))), (QStringList{s(".history.json.lock"), s("history.json")}));
    }
}

namespace {

// Counts the openings of one file of a folder while it lives (inotify, nothing but reads).
class OpeningsOf {
public:
    OpeningsOf(const QString& folder, QByteArray name)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(std::move(name))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, PathCodec::encode(folder).constData(), IN_OPEN);
    }
    ~OpeningsOf()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // The openings of the file since the last call.
    int count()
    {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    QByteArray m_name;
};

} // namespace

// A clean-up reads the history once: what its hold read under the lock is what it works with
// and what the append writes anew with the receipt first. Someone who ignores the lock and
// changes the file meanwhile loses nothing: the append then reads it again.
TEST(HistoryStoreTests, AHoldReadsTheHistoryOnceToItsAppend)
{
    for (const bool reserving : {false, true}) {
        SCOPED_TRACE(reserving ? "a reservation" : "a hold");
        TempHome home;
        const HistoryStore store(home.dir(s("history")));
        ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
        ASSERT_TRUE(store.append(receiptOf({entry(s("b"))})));
        const QList<Receipt> before = store.loadChecked();
        OpeningsOf openings(home.abs(s("history")), "history.json");
        ASSERT_TRUE(openings.ok());

        HistoryStore::Refusal refusal = HistoryStore::Refusal::busy;
        std::optional<HistoryStore::Reservation> held =
            reserving ? store.reserve({pathFinding(s("system.c"), s("/h/c"))}, 1, &refusal) : store.hold(&refusal);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->history(), before);
        const Receipt next = receiptOf({entry(s("system.c"))});
        EXPECT_TRUE(store.append(next, &*held));
        EXPECT_EQ(openings.count(), 1) << "read more than once from the hold to the append";
        EXPECT_EQ(store.loadChecked(), QList<Receipt>{next} + before);

        // A writer that ignores the lock, between the hold and the append.
        std::optional<HistoryStore::Reservation> again =
            reserving ? store.reserve({pathFinding(s("system.e"), s("/h/e"))}, 1, &refusal) : store.hold(&refusal);
        ASSERT_TRUE(again);
        const Receipt aside = receiptOf({entry(s("d"))});
        const QList<Receipt> written = QList<Receipt>{aside} + store.loadChecked();
        QFile file(store.url);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(file.write(HistoryCodec::encode(written)), 0);
        file.close();
        const Receipt last = receiptOf({entry(s("system.e"))});
        EXPECT_TRUE(store.append(last, &*again));
        EXPECT_EQ(store.loadChecked(), QList<Receipt>{last} + written);
    }
}

TEST(HistoryStoreTests, TwoThreadsAppendingKeepEveryReceipt)
{
    TempHome home;
    const HistoryStore store(home.path());
    std::atomic<int> stored{0};
    const auto writer = [&](const QString& prefix) {
        for (int i = 0; i < 50; ++i) {
            if (HistoryStore(home.path()).append(receiptOf({entry(prefix + QString::number(i))})))
                ++stored;
        }
    };
    std::thread one(writer, s("one."));
    std::thread two(writer, s("two."));
    one.join();
    two.join();
    EXPECT_EQ(stored.load(), 100);
    EXPECT_EQ(store.loadChecked().size(), 100);
}

TEST(HistoryStoreTests, AWriteThatRunsOutOfSpaceKeepsTheOldFile)
{
    TempHome home;
    testkit::TmpfsMount volume(home.abs(s("small")), 256 * 1024);
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    const HistoryStore store(volume.path());
    ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
    const QByteArray before = testkit::readBytes(store.url);
    // Leave less room than the next version of the file needs.
    home.file(s("small/filler"), 256 * 1024 - 4096 - before.size() * 2);
    QList<ReceiptEntry> many;
    for (int i = 0; i < 200; ++i)
        many.append(entry(s("item-") + QString::number(i)));
    EXPECT_FALSE(store.append(receiptOf(many)));
    EXPECT_EQ(testkit::readBytes(store.url), before);
    EXPECT_EQ(QDir(volume.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{s(".history.json.lock"), s("filler"), s("history.json")}))
        << "no temporary file is left behind";
}

} // namespace plenwick

namespace plenwick {

namespace {

// Whether the file system of `folder` makes files without a name.
bool makesUnnamedFiles(const QString& folder)
{
    const int fd = ::open(PathCodec::encode(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

TEST(HistoryStoreTests, AWriterKilledBeforeItsHistoryIsInPlaceLeavesNothingBehind)
{
    TempHome home;
    const QString folder = home.dir(s("history"));
    if (!makesUnnamedFiles(folder))
        GTEST_SKIP() << "this file system makes no files without a name; the next writer removes what is left";
    const HistoryStore store(folder);
    ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
    const QByteArray before = testkit::readBytes(store.url);

    for (int i = 0; i < 3; ++i) {
        const testkit::ProgramOutput run =
            testkit::runProgram(testkit::driverPath(), {s("append-history-killed"), folder, s("item")});
        EXPECT_EQ(run.status, -1) << "killed";
    }
    EXPECT_EQ(testkit::readBytes(store.url), before);
    EXPECT_EQ(entriesOf(folder), (QStringList{s(".history.json.lock"), s("history.json")}));
}

// Only the program's own temporary files go: named with its infix, plain files, the user's own.
// A user's backup beside the history, or a file of the same shape another user owns, stays.
TEST(HistoryStoreTests, TemporaryFilesLeftByKilledWritersGoWithTheNextAppend)
{
    TempHome home;
    const HistoryStore store(home.dir(s("history")));
    ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
    const QByteArray copy = testkit::readBytes(store.url);
    // Full copies that writers killed in their last instant left, beside names that only look alike.
    home.write(s("history/.history.json.plenwick-new-Ab12Cd"), copy);
    home.write(s("history/.history.json.plenwick-new-zzzzzz"), copy.left(10));
    home.write(s("history/.history.json.plenwick-new-Ab12C"), "kept");
    home.write(s("history/.history.json.plenwick-new-Ab12Cde"), "kept");
    home.write(s("history/.history.json.plenwick-new-Ab-2Cd"), "kept");
    // The same length as the program's own, another infix or another file's name.
    home.write(s("history/.history.json.plenwick-old-Ab12Cd"), "kept");
    home.write(s("history/.history.jsox.plenwick-new-Ab12Cd"), "kept");
    home.write(s("history/.history.json.backup"), "the user's own");
    home.write(s("history/.history.json.Ab12Cd"), "the user's own");
    home.write(s("history/history.json.plenwick-new-Ab12Cd"), "kept");
    home.write(s("history/.history.json.plenwick-new-Others"), "someone else's");
    ASSERT_EQ(::chown(PathCodec::encode(home.abs(s("history/.history.json.plenwick-new-Others"))).constData(),
                      testkit::kNobody, testkit::kNobody),
              0);
    home.dir(s("history/.history.json.plenwick-new-Folder"));

    ASSERT_TRUE(store.append(receiptOf({entry(s("b"))})));
    EXPECT_EQ(store.loadChecked().size(), 2);
    EXPECT_EQ(entriesOf(home.abs(s("history"))),
              (QStringList{s(".history.json.Ab12Cd"), s(".history.json.backup"), s(".history.json.lock"),
                           s(".history.json.plenwick-new-Ab-2Cd"), s(".history.json.plenwick-new-Ab12C"),
                           s(".history.json.plenwick-new-Ab12Cde"), s(".history.json.plenwick-new-Folder"),
                           s(".history.json.plenwick-new-Others"), s(".history.json.plenwick-old-Ab12Cd"),
                           s(".history.jsox.plenwick-new-Ab12Cd"), s("history.json"),
                           s("history.json.plenwick-new-Ab12Cd")}));
    EXPECT_EQ(testkit::readBytes(home.abs(s("history/.history.json.backup"))), QByteArray("the user's own"));
}

// A file far larger than any history is judged by its size: refused at once, with a clear
// error, and without a byte of it in memory (a sparse file of 2 GB here).
TEST(HistoryStoreTests, AHistoryFarLargerThanAnyIsRefusedByItsSize)
{
    TempHome home;
    const HistoryStore store(home.dir(s("history")));
    const QByteArray path = PathCodec::encode(store.url);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);
    ::close(fd);
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    try {
        store.loadChecked();
        ADD_FAILURE() << "a 2 GB history was read";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EFBIG);
        EXPECT_NE(std::string(error.what()).find("too large"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(store.append(receiptOf({entry(s("a"))})));
    HistoryStore::Refusal refusal = HistoryStore::Refusal::noRoom;
    EXPECT_FALSE(store.reserve({}, 1, &refusal));
    EXPECT_EQ(refusal, HistoryStore::Refusal::unreadable);
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    // The peak this process ever reached (kilobytes) grew by far less than the file.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_size, off_t(2) << 30) << "left as it was";
}

// A history past its size bound is refused before any wait for its lock, whoever keeps it: the
// clean-up's hold, the automatic clean's reservation and an append each answer at once that it
// cannot be read, and nothing waits the 87 minutes a sparse file of 10 GB made them wait.
TEST(HistoryStoreTests, AHistoryPastItsBoundIsRefusedBeforeAnyWaitForItsLock)
{
    TempHome home;
    const HistoryStore store(home.dir(s("history")));
    const QByteArray path = PathCodec::encode(store.url);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(10) << 30), 0);
    ::close(fd);
    const testkit::ForeignLock held(home.abs(s("history/.history.json.lock")));
    ASSERT_TRUE(held.ok());
    // Longer than an answer may take: a road that waited at all fails the test.
    const testkit::ShortLockWait wait(std::chrono::seconds(3));

    const auto timed = [](const std::function<void()>& road) {
        const auto start = std::chrono::steady_clock::now();
        road();
        return std::chrono::steady_clock::now() - start;
    };
    HistoryStore::Refusal refusal = HistoryStore::Refusal::busy;
    EXPECT_LT(timed([&] { EXPECT_FALSE(store.hold(&refusal)); }), std::chrono::seconds(1));
    EXPECT_EQ(refusal, HistoryStore::Refusal::unreadable);
    refusal = HistoryStore::Refusal::busy;
    EXPECT_LT(timed([&] { EXPECT_FALSE(store.reserve({}, 1, &refusal)); }), std::chrono::seconds(1));
    EXPECT_EQ(refusal, HistoryStore::Refusal::unreadable);
    EXPECT_LT(timed([&] { EXPECT_FALSE(store.append(receiptOf({entry(s("a"))}))); }), std::chrono::seconds(1));
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_EQ(info.st_size, off_t(10) << 30) << "left as it was";
}

TEST(HistoryStoreTests, AHistoryThatCannotBeReplacedIsNotStored)
{
    // The folder is everyone's and sticky, the history root's: an unprivileged user may read it
    // and write beside it, but not rename anything over it.
    TempHome home;
    testkit::openUpFolders(home.path());
    const QString folder = home.dir(s("shared"));
    home.chmod(s("shared"), 01777);
    const HistoryStore store(folder);
    ASSERT_TRUE(store.append(receiptOf({entry(s("a"))})));
    home.chmod(s("shared/history.json"), 0644);
    ASSERT_EQ(::chown(PathCodec::encode(folder + s("/.history.json.lock")).constData(), testkit::kNobody,
                      testkit::kNobody),
              0);
    const QByteArray before = testkit::readBytes(store.url);

    const testkit::ProgramOutput append = testkit::runDriverUnprivileged({s("append-history"), folder, s("item")});
    EXPECT_EQ(append.out.trimmed(), "false") << append.err.toStdString();
    EXPECT_EQ(testkit::readBytes(store.url), before);
    EXPECT_EQ(entriesOf(folder), (QStringList{s(".history.json.lock"), s("history.json")}));
}

} // namespace plenwick
