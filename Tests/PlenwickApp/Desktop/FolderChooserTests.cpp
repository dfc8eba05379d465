#include "Desktop/FolderChooser.h"

#include "Screens/Settings/SettingsLogic.h"
#include "Settings/Preferences.h"
#include "Support/AppFixture.h"
#include "Support/PathCodec.h"
#include "Support/ResolvedPath.h"
#include "Support/BusService.h"
#include "Support/BusClientTest.h"
#include "Support/WidgetTestKit.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace plenwick {
namespace {

// The file dialog keeps its own settings in the home folder: a temporary one.
class FolderChooserTest : public testkit::WidgetTest {
protected:
    testkit::HomeEnvironment environment;
};

// Answers the chooser's dialog as soon as it shows: `answer` gets it, the test's hands, and is
// asked again until it says it answered (the dialog lists its folder on a thread of its own, so
// what it can select may come a little later).
void answerTheDialog(std::function<bool(QFileDialog&)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("folderChooser") || !dialog->isVisible())
            return;
        if (!answer(*dialog))
            return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// The desktop portal's file chooser: its version, and the one answer it gives to OpenFile,
// recording what it was asked.
class FakeFileChooserPortal : public QDBusVirtualObject {
public:
    void answer(uint version, uint code, const QStringList& uris)
    {
        QMutexLocker lock(&m_lock);
        m_version = version;
        m_code = code;
        m_uris = uris;
    }
    struct Asked {
        QString parent;
        QString title;
        QVariantMap options;
    };
    QList<Asked> asked() const
    {
        QMutexLocker lock(&m_lock);
        return m_asked;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&m_lock);
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && message.member() == QLatin1String("Get")) {
            const bool version = message.arguments().value(0) == QStringLiteral("org.freedesktop.portal.FileChooser")
                && message.arguments().value(1) == QStringLiteral("version");
            connection.send(version ? message.createReply(QVariant::fromValue(QDBusVariant(m_version)))
                                    : message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no")));
            return true;
        }
        if (message.interface() != QLatin1String("org.freedesktop.portal.FileChooser")
            || message.member() != QLatin1String("OpenFile"))
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(2));
        m_asked.append({message.arguments().value(0).toString(), message.arguments().value(1).toString(), options});
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/'
            + options.value(QStringLiteral("handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QDBusMessage response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                           QStringLiteral("Response"));
        response << m_code << QVariantMap{{QStringLiteral("uris"), m_uris}};
        connection.send(response);
        return true;
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.FileChooser\"/>");
    }

private:
    mutable QMutex m_lock;
    uint m_version = 3;
    uint m_code = 0;
    QStringList m_uris;
    QList<Asked> m_asked;
};

// A private bus, with the portal on it when a test starts one.
class DesktopChooserTest : public testkit::BusClientTest<FolderChooserTest> {
protected:
    DesktopChooserTest() : BusClientTest(QStringLiteral("chooser")) {}
    void TearDown() override
    {
        service.reset();
        BusClientTest::TearDown();
    }
    void startPortal()
    {
        service = std::make_unique<testkit::BusService>(bus.address(), QStringLiteral("org.freedesktop.portal.Desktop"),
                                                        QStringLiteral("/org/freedesktop/portal/desktop"), portal);
        ASSERT_TRUE(service->isServing());
    }

    FakeFileChooserPortal portal;
    std::unique_ptr<testkit::BusService> service;
};

TEST_F(DesktopChooserTest, TheDesktopsOwnChooserIsAskedForOneFolderWithTheCallersWords)
{
    startPortal();
    portal.answer(3, 0, {QStringLiteral("file:///home/u/My%20Work/")});
    DesktopFolderChooser chooser(client);
    const FolderChooser::Request request{QStringLiteral("Choose a folder Plenwick should never touch."),
                                         QStringLiteral("Protect"), QStringLiteral("/home/u/Projects")};
    EXPECT_EQ(chooser.chooseFolder(nullptr, request), std::optional<QString>(QStringLiteral("/home/u/My Work")));
    const QList<FakeFileChooserPortal::Asked> asked = portal.asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().title, request.title);
    EXPECT_EQ(asked.first().parent, QString()); // offscreen: no window handle to give
    const QVariantMap& options = asked.first().options;
    EXPECT_EQ(options.value(QStringLiteral("accept_label")), QVariant(QStringLiteral("Protect")));
    EXPECT_EQ(options.value(QStringLiteral("directory")), QVariant(true));
    EXPECT_EQ(options.value(QStringLiteral("modal")), QVariant(true));
    EXPECT_EQ(options.value(QStringLiteral("current_folder")).toByteArray(), QByteArray("/home/u/Projects", 17));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DesktopChooserTest, ACancelAnEndedDialogOrAnAnswerThatIsNoLocalFolderChoosesNothing)
{
    startPortal();
    struct Case {
        const char* name;
        uint code;
        QStringList uris;
    };
    const Case cases[] = {
        {"cancelled", 1, {}},
        {"ended otherwise", 2, {QStringLiteral("file:///home/u/x")}},
        {"no folder", 0, {}},
        {"a remote place", 0, {QStringLiteral("https://example.org/x")}},
        {"the Trash", 0, {QStringLiteral("trash:///x")}},
        {"another host", 0, {QStringLiteral("file://server/share")}},
    };
    DesktopFolderChooser chooser(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal.answer(3, c.code, c.uris);
        EXPECT_EQ(chooser.chooseFolder(nullptr, {QStringLiteral("Choose"), QString(), QString()}), std::nullopt);
    }
    ASSERT_EQ(portal.asked().size(), 6);
    EXPECT_FALSE(portal.asked().first().options.contains(QStringLiteral("accept_label")));
    EXPECT_EQ(DesktopFolderChooser::folderOf({QStringLiteral("file:///"), QStringLiteral("file:///b")}),
              std::optional<QString>(QStringLiteral("/")));
}

TEST_F(DesktopChooserTest, WithoutAPortalThatChoosesFoldersQtsDialogAsks)
{
    // No portal at all, then one too old to choose folders: Qt's dialog (the widget one here).
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "version 2" : "no portal");
        if (old) {
            startPortal();
            portal.answer(2, 0, {QStringLiteral("file:///home/u/x")});
        }
        answerTheDialog([](QFileDialog& dialog) {
            EXPECT_FALSE(dialog.testOption(QFileDialog::DontUseNativeDialog)); // the theme's own, where it has one
            EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
            dialog.reject();
            return true;
        });
        DesktopFolderChooser chooser(client);
        EXPECT_EQ(chooser.chooseFolder(nullptr, {QStringLiteral("Choose"), QString(), QString()}), std::nullopt);
    }
    EXPECT_TRUE(portal.asked().isEmpty());
}

TEST_F(FolderChooserTest, TheDialogOffersOneFolderWithTheCallersTitleAndAcceptLabel)
{
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    const std::unique_ptr<QFileDialog> dialog(
        DialogFolderChooser::makeDialog(nullptr,
                                        {QStringLiteral("Choose a folder to compare"), QStringLiteral("Compare"),
                                         start.path()}));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("folderChooser"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a folder to compare"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Compare"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory); // one folder, never several
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontResolveSymlinks));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(start.path()).canonicalPath());
    EXPECT_TRUE(dialog->isModal());

    // Where the platform theme has a dialog of its own, the native form may use it.
    const std::unique_ptr<QFileDialog> native(
        DialogFolderChooser::makeDialog(nullptr, {QStringLiteral("Choose"), QString(), start.path()}, true));
    EXPECT_FALSE(native->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(native->testOption(QFileDialog::DontResolveSymlinks));

    // Without a label of the caller's the dialog keeps its own.
    const std::unique_ptr<QFileDialog> plain(
        DialogFolderChooser::makeDialog(nullptr, {QStringLiteral("Choose"), QString(), start.path()}));
    EXPECT_FALSE(plain->labelText(QFileDialog::Accept).isEmpty());
}

TEST_F(DesktopChooserTest, ChoosingGivesTheFolderAsPickedAndCancellingGivesNone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("real/inner")));
    const QString link = root.filePath(QStringLiteral("shortcut"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("real")), link));
    // The program's chooser where no portal answers: Qt's dialog.
    const auto chooser = std::make_shared<DesktopFolderChooser>(client);
    const FolderChooser::Request request{QStringLiteral("Choose"), QStringLiteral("Compare"), root.path()};

    // A link is given as the link, not where it leads.
    int tries = 0;
    answerTheDialog([&](QFileDialog& dialog) {
        // Only a listed entry can be selected; after five seconds the answer is checked as it is.
        const auto* listing = dialog.findChild<QFileSystemModel*>();
        if ((!listing || !listing->index(link).isValid()) && ++tries < 500)
            return false;
        // As the user types it: the name field is what the dialog answers with.
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name && ++tries < 500)
            return false;
        if (name)
            name->setText(link);
        QMetaObject::invokeMethod(&dialog, "accept"); // as the accept button does
        return true;
    });
    EXPECT_EQ(chooser->chooseFolder(nullptr, request), std::optional<QString>(link));

    answerTheDialog([](QFileDialog& dialog) {
        dialog.reject();
        return true;
    });
    EXPECT_EQ(chooser->chooseFolder(nullptr, request), std::nullopt);

    // The dialog goes with its answer: nothing is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A dialog that ends while no window has the keyboard (a path typed and Return while the
// completer's list was open ends it from that list) gives the keyboard back to the window it was
// opened from, which would otherwise take no key until clicked.
TEST_F(FolderChooserTest, TheWindowBelowHasTheKeyboardBackOnceTheDialogEnds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    answerTheDialog([](QFileDialog& dialog) {
        QApplication::setActiveWindow(nullptr);
        dialog.reject();
        return true;
    });
    DialogFolderChooser(false).chooseFolder(&window, {QStringLiteral("Choose"), QString(), root.path()});
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
}

// A folder whose name is not UTF-8 ("caf" and the byte E9, inside the pip cache's folder) is
// chosen through each road and comes back as the engine names it (the byte kept as U+DCE9), not
// as Qt's decoding spells it (U+FFFD): protected from Settings, it keeps the guard from letting
// a finding inside it go, and it is the folder a project root or a comparison meets. Where the
// dialog's answer fits two folders, which one was picked cannot be told: the choice is refused,
// saying why.
TEST_F(DesktopChooserTest, AFolderWhoseNameIsNotUtf8IsChosenAsTheFileSystemNamesIt)
{
    const testkit::TempHome& home = environment.home;
    const QString cafe = QStringLiteral(".cache/caf") + QChar(0xDCE9);
    const QString folder = home.dir(cafe);
    const QByteArray bytes = PathCodec::encode(folder);
    ASSERT_TRUE(bytes.endsWith("/caf\xE9"));
    ASSERT_TRUE(resolvedPath(folder)) << "no such folder could be made here";
    // What Qt's dialog hands back for it, and what the portal answers.
    const QString decoded = QFile::decodeName(bytes);
    ASSERT_TRUE(decoded.endsWith(QStringLiteral("caf\uFFFD")));
    const QString uri = QString::fromLatin1("file://" + bytes.toPercentEncoding("/"));

    // Chosen, the folder protects: the guard lets nothing inside it go (unprotected it would), and
    // it is the folder a project root or a comparison meets.
    const auto expectTheFolder = [&](const std::optional<QString>& chosen) {
        ASSERT_EQ(chosen, std::optional<QString>(folder));
        const Preferences preferences(std::make_shared<InMemoryDefaultsStore>(), home.path());
        ASSERT_TRUE(preferences.addProtectedPath(*chosen));
        const QString inside = folder + QStringLiteral("/blob");
        const SafetyVerdict verdict = preferences.removalGuard(home.path()).verdictForDeleting(inside);
        EXPECT_FALSE(verdict.isAllowed());
        EXPECT_TRUE(verdict.reason().value_or(QString()).startsWith(QStringLiteral("inside a protected path")))
            << verdict.reason().value_or(QString()).toStdString();
        EXPECT_TRUE(Preferences::guard(home.path(), {}).verdictForDeleting(inside).isAllowed());
        EXPECT_EQ(SettingsLogic::acceptedRoot(*chosen, home.path()), std::optional<QString>(cafe));
        EXPECT_EQ(resolvedPath(*chosen), std::optional<QString>(folder));
    };
    // As the platform theme's dialog answers: the folder as Qt decodes its name.
    const auto answerAsQtDecodes = [&] {
        answerTheDialog([&](QFileDialog& dialog) {
            Q_EMIT dialog.filesSelected({decoded});
            static_cast<QDialog&>(dialog).done(QDialog::Accepted); // as a native dialog ends
            return true;
        });
    };
    const FolderChooser::Request request{QStringLiteral("Protect"), {}, {}};
    DesktopFolderChooser chooser(client);

    {
        SCOPED_TRACE("Qt's dialog");
        answerAsQtDecodes();
        expectTheFolder(chooser.chooseFolder(nullptr, request));
    }
    {
        SCOPED_TRACE("Qt's dialog, with a second folder it names alike");
        home.dir(QStringLiteral(".cache/caf") + QChar(0xDCE8));
        answerAsQtDecodes();
        try {
            chooser.chooseFolder(nullptr, request);
            ADD_FAILURE() << "a folder that cannot be told was chosen";
        } catch (const FolderChoiceError& error) {
            EXPECT_EQ(error.sentence(),
                      QStringLiteral("Plenwick cannot tell which folder you chose: its name is not valid UTF-8, and "
                                     "the chooser gave it back in a form that names no single folder. Rename the "
                                     "folder and choose it again."));
        }
    }
    {
        // The portal's answer carries the bytes: it tells the two apart.
        SCOPED_TRACE("the desktop portal");
        startPortal();
        portal.answer(3, 0, {uri});
        expectTheFolder(chooser.chooseFolder(nullptr, request));
    }
}

} // namespace
} // namespace plenwick
