/*
 * Tests the first-run page: what it says about the toolchains it finds, the Full Disk Access note,
 * and what finishing does. The fixture builds an Onboarding over the shared AppModel. The model's
 * desktop services are replaced so the test controls the access probe and records the URLs opened.
 * The page can be shown with a chosen module list. It is read back through the object names of its
 * chips, its heading label and its note widgets, and through the defaults file it writes on
 * finishing.
 */
#include "Screens/Onboarding/Onboarding.h"

#include "DesignSystem/SectionLabel.h"
#include "Support/AppFixture.h"
#include "Support/PresentModule.h"
#include "Support/ScreenTestKit.h"
#include "Platform/FullDiskAccess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace plenwick {
namespace {

using namespace testkit;

class OnboardingPage : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Stored at the standard path, so storedOnboarded() reads the very file the page writes
        // when it finishes.
        store = std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath());
        preferences = std::make_unique<Preferences>(store, home());
    }
    void TearDown() override
    {
        // The page was built over *model, so it is dropped before the fixture tears the model
        // down.
        page.reset();
        AppFixture::TearDown();
    }

    // The model's services with the desktop the page reaches: a probe the test sets, an opener
    // that records.
    AppModel::Services services() override
    {
        AppModel::Services s = AppFixture::services();
        // The probe reads the `access` field on each call, so a test can flip it between
        // activations and the page sees the new value.
        s.desktop.fullDiskAccess = [this] { return access; };
        s.desktop.openURL = [this](const QUrl& url) { opened.append(url); };
        return s;
    }

    Onboarding& show(const Scanner::ModuleList& modules = {})
    {
        // The model is made on the first show only; later calls reuse it, so one test can show the
        // page several times over the same model.
        if (!model)
            makeModel();
        Onboarding::Services services;
        services.modules = modules;
        // Replacing `page` destroys the previous page before the next one is shown, so at most one
        // onboarding window is alive at a time.
        page = std::make_unique<Onboarding>(*model, services);
        page->show();
        return *page;
    }
    bool shows(const QString& name) const { return testkit::shows(page.get(), name); }
    QStringList chips() const
    {
        QStringList names;
        // Each chip is named "onboarding.chip.<id>"; mid(16) strips that 16-character prefix,
        // leaving ids such as "docker".
        for (QWidget* chip : page->findChildren<QWidget*>())
            if (chip->objectName().startsWith(QStringLiteral("onboarding.chip.")))
                names.append(chip->objectName().mid(16));
        return names;
    }
    QString heading() const
    {
        return page->findChild<SectionLabel*>(QStringLiteral("onboarding.toolchainsLabel"))->text();
    }
    bool storedOnboarded() const
    {
        QFile file(FileDefaultsStore::standardPath());
        // True only when the file opens, parses as a JSON object and holds exactly `true` under
        // the onboarded key; a missing file or key counts as not stored.
        return file.open(QIODevice::ReadOnly)
            && QJsonDocument::fromJson(file.readAll()).object().value(Preferences::onboardedKey) == QJsonValue(true);
    }

    std::shared_ptr<FileDefaultsStore> store;
    // Starts granted, so a plain show() expects no permission note.
    bool access = true;
    QList<QUrl> opened;
    std::unique_ptr<Onboarding> page;
};

TEST_F(OnboardingPage, NamesTheFoundToolchainsOrTheFiveItLooksFor)
{
    // Of the three present modules, only docker and go get chips: projects is expected to be left
    // off the chip list, and the chips need not follow the order given here.
    show({std::make_shared<PresentModule>(ModuleID::go), std::make_shared<PresentModule>(ModuleID::docker),
          std::make_shared<PresentModule>(ModuleID::projects)});
    EXPECT_EQ(heading(), QStringLiteral("Found on this Mac"));
    EXPECT_EQ(chips(), (QStringList{QStringLiteral("docker"), QStringLiteral("go")}));
    EXPECT_EQ(page->width(), 560);

    show({});
    EXPECT_EQ(heading(), QStringLiteral("Looking for"));
    // Only what this system's tools can have, in order: no Xcode.
    EXPECT_EQ(chips(),
              (QStringList{QStringLiteral("docker"), QStringLiteral("node"), QStringLiteral("python"),
                           QStringLiteral("android"), QStringLiteral("homebrew")}));

    // The program's own modules, in this test's empty home, with one Library folder of leftovers.
    environment->home.dir(QStringLiteral("Library/Caches"));
    // Built without Services, so the page finds modules on its own; the Caches folder created just
    // above is what makes leftovers count as found.
    page = std::make_unique<Onboarding>(*model);
    EXPECT_EQ(heading(), QStringLiteral("Found on this Mac"));
    EXPECT_TRUE(page->toolchains().contains(ModuleID::leftovers));
}

TEST_F(OnboardingPage, TheAccessNoteFollowsTheProbeOnActivation)
{
    show();
    EXPECT_FALSE(shows(QStringLiteral("onboarding.permissionNote")));
    EXPECT_FALSE(shows(QStringLiteral("onboarding.openSystemSettings")));

    access = false;
    show();
    EXPECT_TRUE(shows(QStringLiteral("onboarding.permissionNote")));
    QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("onboarding.openSystemSettings")),
                      Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(FullDiskAccess::settingsURL())});

    access = true;
    // An activation makes the page probe again, so the note disappears once access is granted and
    // returns once it is revoked.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(shows(QStringLiteral("onboarding.permissionNote")));
    EXPECT_FALSE(shows(QStringLiteral("onboarding.openSystemSettings")));
    access = false;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(shows(QStringLiteral("onboarding.permissionNote")));

    // This platform's own probe has nothing to probe: no note.
    AppModel::Services platform = services();
    // An empty probe function stands for a platform with nothing to probe, and the page must then
    // keep its note hidden.
    platform.desktop.fullDiskAccess = {};
    AppModel platformModel(platform);
    Onboarding platformPage(platformModel);
    EXPECT_FALSE(
        platformPage.findChild<QWidget*>(QStringLiteral("onboarding.permissionNote"))->isVisibleTo(&platformPage));
}

TEST_F(OnboardingPage, FinishingStoresClosesAndScansOnlyWhenAllowed)
{
    preferences->setHasCompletedOnboarding(false);
    struct Case {
        const char* what;
        std::function<void(QWidget&)> finish;
        bool busy;
        // How many gated scans must have started once the case ends: one for each case, because a
        // finish made while a scan is running adds none.
        size_t scans;
    };
    const QList<Case> cases{
        {"the button",
         [](QWidget& p) {
             QTest::mouseClick(p.findChild<QAbstractButton*>(QStringLiteral("onboarding.scan")), Qt::LeftButton);
         },
         false, 1},
        {"Return", [](QWidget& p) { QTest::keyClick(&p, Qt::Key_Return); }, false, 1},
        {"while a scan runs", [](QWidget& p) { QTest::keyClick(&p, Qt::Key_Enter); }, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page.reset();
        model.reset();
        scan.open({}); // let an earlier case's scans end
        GatedScan gated;
        AppModel::Services services = this->services();
        services.scanOperation = gated.operation();
        makeModel(services);
        preferences->setHasCompletedOnboarding(false);
        model->setShowOnboarding(true);
        if (c.busy) {
            // Starts a scan and waits until the gate holds it, so that finishing happens while a
            // scan is already running.
            model->startScan();
            ASSERT_TRUE(gated.waitStarted(1));
        }
        show();
        c.finish(*page);
        EXPECT_FALSE(model->showOnboarding());
        if (!c.busy) {
            EXPECT_EQ(gated.started(), size_t(0)); // not before the next turn of the event loop
        }
        // Stored off the window's thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return storedOnboarded(); }, 5000));
        EXPECT_TRUE(gated.waitStarted(c.scans));
        // A short extra wait, so that a second scan started late would still push the count above
        // c.scans.
        QTest::qWait(20);
        EXPECT_EQ(gated.started(), c.scans);
        // Releases the held scans so the model can be dropped without one of them still in flight.
        gated.open({});
        page.reset();
        model.reset();
    }
}

} // namespace
} // namespace plenwick
