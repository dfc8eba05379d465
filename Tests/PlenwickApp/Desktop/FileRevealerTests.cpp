// The file revealer against a D-Bus daemon of the test's own: the file manager's ShowItems gets
// the items' URIs and its ShowFolders the Trash; without a file manager the folder holding the
// first item is opened, never an item itself, and the Trash goes to the desktop's handler.
#include "Desktop/FileRevealer.h"

#include "Support/BusClientTest.h"
#include "Support/TestKit.h"

#include <QDBusConnection>
#include <QTest>
#include <gtest/gtest.h>

namespace plenwick {

// A stand-in file manager that records what it was asked to show.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each ShowItems call appends its whole URI list as one entry, so a test can check both the
    // order of the items and that they arrived in a single call.
    QList<QStringList> shown;
    QList<QStringList> shownFolders;
    QStringList startupIds;

public Q_SLOTS:
    // ExportAllSlots in startFileManager publishes this slot as a D-Bus method, so its name and
    // arguments must match the interface member exactly.
    void ShowFolders(const QStringList& uris, const QString& startupId)
    {
        shownFolders.append(uris);
        startupIds.append(startupId);
    }
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

namespace {

class FileRevealerTest : public testkit::BusClientTest<> {
protected:
    FileRevealerTest() : BusClientTest(QStringLiteral("revealer")) {}
    // The base teardown runs first. The file manager's connection exists only if startFileManager
    // ran, so tests without a file manager skip the disconnect.
    void TearDown() override
    {
        BusClientTest::TearDown();
        if (service.isConnected())
            QDBusConnection::disconnectFromBus(service.name());
    }
    void startFileManager()
    {
        // This is a second connection on the same private bus. Qt hands back an existing
        // connection when a name is reused, so `serial` keeps this name apart from others.
        service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("revealer-service-%1").arg(serial));
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportAllSlots));
        // Without this well-known name on the bus the revealer finds no file manager, which is the
        // situation the fallback tests rely on.
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    // The empty name leaves the connection unconnected until startFileManager replaces it.
    QDBusConnection service{QString()};
    StandInFileManager manager;
    QList<QUrl> opened;
    // The recorder reports success for every URL, so the revealer never tries a further fallback
    // after it.
    DesktopFileRevealer::OpenFolder recordOpen()
    {
        return [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
    }
};

TEST_F(FileRevealerTest, TheFileManagerReceivesTheItemsUris)
{
    startFileManager();
    testkit::TempHome home;
    // The space in the file name checks that the URIs are fully encoded, as %20.
    const QString first = home.file(QStringLiteral("Trash/files/My App.ipa"), 1);
    const QString second = home.file(QStringLiteral("Trash/files/b.apk"), 1);
    DesktopFileRevealer revealer(client, recordOpen());
    revealer.reveal({first, second});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 5000));
    EXPECT_EQ(manager.shown.first(),
              (QStringList{QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded),
                           QUrl::fromLocalFile(second).toString(QUrl::FullyEncoded)}));
    EXPECT_TRUE(manager.shown.first().first().contains(QStringLiteral("My%20App.ipa")));
    // This short wait gives a late fallback a chance to run before the test checks that none did.
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FileRevealerTest, WithoutAFileManagerTheParentFolderOpensNeverTheItem)
{
    testkit::TempHome home;
    const QString item = home.file(QStringLiteral("Trash/files/run-me.sh"), 1);
    DesktopFileRevealer revealer(client, recordOpen());
    revealer.reveal({item});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(home.abs(QStringLiteral("Trash/files")))});
}

TEST_F(FileRevealerTest, TheFallbackOpensOnlyARealFolder)
{
    testkit::TempHome home;
    home.file(QStringLiteral("plain"), 1);
    struct Case {
        QString item;
        std::optional<QString> folder;
    };
    // Only an absolute path whose parent exists as a directory yields a folder. The item itself
    // need not exist, as "gone" shows.
    const Case cases[] = {
        {home.abs(QStringLiteral("Missing/x")), std::nullopt}, // no such folder
        {home.abs(QStringLiteral("plain/x")), std::nullopt},   // a file, not a folder
        {QStringLiteral("relative/x"), std::nullopt},
        {home.dir(QStringLiteral("Trash/files")) + QStringLiteral("/gone"), home.abs(QStringLiteral("Trash/files"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopFileRevealer::fallbackFolder(c.item), c.folder) << c.item.toStdString();

    DesktopFileRevealer revealer(client, recordOpen());
    revealer.reveal({home.abs(QStringLiteral("plain/x"))});
    // No event will arrive to wait for, so a fixed wait lets any stray open happen before the
    // check.
    QTest::qWait(200);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FileRevealerTest, TheTrashOpensAsTheFileManagerShowsIt)
{
    startFileManager();
    testkit::TempHome home;
    const QString item = home.file(QStringLiteral(".local/share/Trash/files/App.ipa"), 1);
    DesktopFileRevealer revealer(client, recordOpen());
    revealer.showTrash({item});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shownFolders.isEmpty(); }, 5000));
    EXPECT_EQ(manager.shownFolders, QList<QStringList>{{QStringLiteral("trash:///")}});
    EXPECT_TRUE(manager.shown.isEmpty());
    QTest::qWait(50);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FileRevealerTest, WithoutAFileManagerTheTrashGoesToTheDesktopsHandlerElseItsFolder)
{
    testkit::TempHome home;
    const QString item = home.file(QStringLiteral(".local/share/Trash/files/run-me.sh"), 1);
    {
        DesktopFileRevealer revealer(client, recordOpen());
        revealer.showTrash({item});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("trash:///"))});
    }
    // A desktop with no handler for the Trash: the folder that holds the item, never the item.
    opened.clear();
    DesktopFileRevealer revealer(client, [this](const QUrl& url) {
        opened.append(url);
        return url.isLocalFile();
    });
    revealer.showTrash({item});
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 5000));
    EXPECT_EQ(opened,
              (QList<QUrl>{QUrl(QStringLiteral("trash:///")),
                           QUrl::fromLocalFile(home.abs(QStringLiteral(".local/share/Trash/files")))}));
    // Without a bus at all the handler is asked at once.
    opened.clear();
    // A connection with an empty name is not connected. showTrash then calls the handler before
    // returning, which is why no wait is needed before the check.
    DesktopFileRevealer offline(QDBusConnection(QString()), recordOpen());
    offline.showTrash({item});
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("trash:///"))});
}

} // namespace
} // namespace plenwick

#include "FileRevealerTests.moc"
