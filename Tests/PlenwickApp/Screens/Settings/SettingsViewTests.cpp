#include "Screens/Settings/SettingsView.h"

#include "Support/PathIdentity.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/PopUpPicker.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SwitchToggle.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/WhyDisclosure.h"
#include "InterfaceStrings.h"
#include "DateText.h"
#include "Desktop/FolderChooser.h"
#include "Desktop/LoginItem.h"
#include "Operations/NotSavedRecord.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Settings/ChipFlow.h"
#include "Screens/Settings/NotSavedList.h"
#include "Screens/Settings/SettingsParts.h"
#include "Support/AppFixture.h"
#include "Support/CoreStrings.h"
#include "Support/CountingDefaultsStore.h"
#include "Support/Findings.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/ScreenTestKit.h"
#include "Platform/FullDiskAccess.h"
#include "Platform/LockedFile.h"
#include "Storage/StorageTrend.h"
#include "Updater.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QTimeZone>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace plenwick {
namespace {

using namespace testkit;

// A chooser that answers what the test says and remembers what it was asked.
class FakeChooser final : public FolderChooser {
public:
    std::optional<QString> chooseFolder(QWidget*, const Request& request) override
    {
        requests.append(request);
        if (refuses)
            throw FolderChoiceError::undecodableName();
        return answer;
    }
    std::optional<QString> answer;
    // As a chooser that cannot tell which folder was picked.
    bool refuses = false;
    QList<Request> requests;
};

class FakeController final : public UpdateController {
public:
    void checkForUpdates() override
    {
        ++checks;
        last = QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc());
    }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return last; }
    bool automaticallyChecksForUpdates() const override { return *automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { *automatic = enabled; }

    std::shared_ptr<bool> automatic = std::make_shared<bool>(true);
    std::optional<QDateTime> last;
    int checks = 0;
};

class SettingsScreen : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
        // Preferences in the real file under this test's XDG_CONFIG_HOME, asserted there.
        store = std::make_shared<FileDefaultsStore>(FileDefaultsStore::standardPath());
        preferences = std::make_unique<Preferences>(store, home());
        login = std::make_shared<AutostartLoginItem>(configHome(), QStringLiteral("/opt/Plen wick/plen%wick"));
        updater =
            std::make_unique<Updater>([](const QString&) { return std::optional<QVariant>(); }, QStringList(), nullptr);
    }
    void TearDown() override
    {
        view.reset();
        CoreStrings::setApplicationCatalogues(QString());
        AppFixture::TearDown();
    }

    // The model's services with the desktop the screen reaches: fakes that count and record.
    AppModel::Services services() override
    {
        AppModel::Services s = AppFixture::services();
        s.desktop.fullDiskAccess = [this] {
            ++probes;
            return access;
        };
        s.desktop.loginItem = login;
        s.desktop.updater = updater.get();
        s.desktop.folderChooser = chooser;
        s.desktop.openURL = [this](const QUrl& url) { opened.append(url); };
        s.desktop.relaunch = [this] { ++relaunches; };
        return s;
    }

    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString preferencesPath() const { return configHome() + QStringLiteral("/Plenwick/preferences.json"); }

    // Another program keeps the settings' lock, in `held`, until it is let go (reset).
    void keepLock(std::optional<testkit::ForeignLock>& held) const
    {
        ASSERT_TRUE(LockedFile(preferencesPath()).makeFolder());
        held.emplace(LockedFile(preferencesPath()).lockPath());
        ASSERT_TRUE(held->ok());
    }

    // Every change of the settings asked for has landed, and the screen has heard the file's
    // answers and drawn them, as it does when the turn of the event loop that brought them ends:
    // the window never waits for them itself.
    void settle() const
    {
        if (model)
            model->awaitScreenWork();
        if (view)
            QCoreApplication::sendPostedEvents(view.get(), QEvent::MetaCall);
    }

    // What the preferences file holds under `key` (undefined when absent), once every change
    // asked for has landed.
    QJsonValue stored(const QString& key) const
    {
        settle();
        QFile file(preferencesPath());
        if (!file.open(QIODevice::ReadOnly))
            return QJsonValue(QJsonValue::Undefined);
        return QJsonDocument::fromJson(file.readAll()).object().value(key);
    }
    static QJsonValue list(const QStringList& values) { return QJsonArray::fromStringList(values); }

    SettingsView& show()
    {
        if (!model)
            makeModel();
        settleApplicationState();
        view = std::make_unique<SettingsView>(*model);
        view->resize(1040, 1700);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }
    QString labelText(const QString& name) const
    {
        auto* label = find<StyledLabel>(name);
        return label && label->isVisibleTo(view.get()) ? label->text() : QString();
    }
    bool shows(const QString& name) const { return testkit::shows(view.get(), name); }
    // The rows of the changes not saved that `card` names under it, in the order shown (a row that
    // went may wait hidden for its deletion).
    QList<QWidget*> notSavedRows(const QString& card) const
    {
        QList<QWidget*> rows;
        QWidget* block = find(card + QStringLiteral(".notSaved"));
        if (!block || !block->isVisibleTo(view.get()))
            return rows;
        for (QWidget* row : block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (row->isVisibleTo(block))
                rows.append(row);
        return rows;
    }
    // The lines of the changes not saved that `card` names under it, in order; none while hidden.
    QStringList notSaved(const QString& card) const
    {
        QStringList lines;
        for (QWidget* row : notSavedRows(card))
            if (auto* line = row->findChild<StyledLabel*>(QStringLiteral("sentence")))
                lines.append(line->text());
        return lines;
    }
    // The button `which` ("retry", "drop") of the first change not saved `card` names.
    QAbstractButton* notSavedButton(const QString& card, const QString& which) const
    {
        const QList<QWidget*> rows = notSavedRows(card);
        return rows.isEmpty() ? nullptr : rows.first()->findChild<QAbstractButton*>(which);
    }
    void click(const QString& name) const
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void removeChip(const QString& name) const
    {
        QWidget* chip = find(name);
        ASSERT_NE(chip, nullptr) << name.toStdString();
        auto* remove = chip->findChild<QAbstractButton*>(QStringLiteral("remove"));
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    }
    bool isOn(const QString& name) const { return find<SwitchToggle>(name)->isOn(); }
    void activate() const { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive); }
    // The first window a test program shows makes the application active, which a view made
    // just then would take for the user coming back. Settle that before the view exists, so
    // only the activations a test sends count.
    static void settleApplicationState()
    {
        if (qGuiApp->applicationState() == Qt::ApplicationActive)
            return;
        QWidget first;
        first.show();
        // Best effort: a platform that never activates a window leaves nothing to settle.
        (void)QTest::qWaitFor([] { return qGuiApp->applicationState() == Qt::ApplicationActive; }, 500);
    }

    LanguageOverride language{std::nullopt};
    std::shared_ptr<FileDefaultsStore> store;
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
    std::shared_ptr<AutostartLoginItem> login;
    std::unique_ptr<Updater> updater;
    bool access = true;
    int probes = 0;
    QList<QUrl> opened;
    int relaunches = 0;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsScreen, ShowsBeforeAnyReportWithThePartialChipAndTheEightCardsInTwoColumns)
{
    show();
    auto* scaffold = find<ScreenScaffold>(QStringLiteral("ScreenScaffold"));
    ASSERT_NE(scaffold, nullptr);
    EXPECT_FALSE(scaffold->requiresReport());
    EXPECT_TRUE(scaffold->showsPartialChip());
    EXPECT_EQ(view->objectName(), QStringLiteral("settings"));
    EXPECT_EQ(labelText(QStringLiteral("title")), QStringLiteral("Settings"));
    const QStringList left{QStringLiteral("modules"), QStringLiteral("projectFolders"),
                           QStringLiteral("protectedSection")};
    const QStringList right{QStringLiteral("permissions"), QStringLiteral("automation"), QStringLiteral("updates"),
                            QStringLiteral("languageSection"), QStringLiteral("privacy")};
    auto x = [&](const QString& name) { return find(name)->mapTo(view.get(), QPoint()).x(); };
    auto y = [&](const QString& name) { return find(name)->mapTo(view.get(), QPoint()).y(); };
    for (const QStringList& column : {left, right})
        for (qsizetype i = 0; i < column.size(); ++i) {
            ASSERT_TRUE(shows(column[i])) << column[i].toStdString();
            EXPECT_EQ(x(column[i]), x(column[0]));
            if (i > 0) {
                EXPECT_GT(y(column[i]), y(column[i - 1]));
            }
        }
    // Two equal columns, 20 apart.
    EXPECT_EQ(find(QStringLiteral("modules"))->width(), find(QStringLiteral("permissions"))->width());
    EXPECT_EQ(x(QStringLiteral("permissions")) - x(QStringLiteral("modules"))
                  - find(QStringLiteral("modules"))->width(),
              20);
}

// Beside the language picker, as wide as its longest choice, the card's title wraps rather than
// lose its end, in the window as in its pictures: at the smallest window German read "Sprache
// der Oberfläc…", which the pictures, drawing a stand-in as wide as the choice shown, hid.
TEST_F(SettingsScreen, TheLanguageTitleStandsWholeBesideItsPickerAtTheSmallestWindow)
{
    const std::optional<QString> previous = InterfaceStrings::language();
    const auto restore = qScopeGuard([&] { InterfaceStrings::setLanguage(previous); });
    // The width the smallest window (1060 × 680) gives the screen.
    constexpr int kScreen = 762;
    for (const char* language : {"en", "de", "es", "fr", "pt-PT"}) {
        SCOPED_TRACE(language);
        InterfaceStrings::setLanguage(QString::fromLatin1(language));
        view.reset();
        show();
        view->resize(kScreen, 1700);
        QCoreApplication::processEvents();
        for (const bool still : {false, true}) {
            SCOPED_TRACE(still ? "picture" : "window");
            ViewEnvironment::setSnapshotting(view.get(), still);
            QCoreApplication::processEvents();
            auto* title = find<StyledLabel>(QStringLiteral("language.title"));
            ASSERT_TRUE(title);
            // On one line as wide as its words, or on as many lines as it takes, no word cut.
            const bool whole = title->wraps()
                ? !Type::measureWrapped(title->textStyle(), title->text(), title->width(), title->wrapMode()).cut
                    && title->height() >= title->heightForWidth(title->width())
                : title->width() >= title->sizeHint().width();
            EXPECT_TRUE(whole) << title->text().toStdString() << " in " << title->width();
            // The picture's stand-in is as wide as the picker the window shows.
            auto* picker = find<PopUpPicker>(QStringLiteral("language.picker"));
            auto* slot = picker ? qobject_cast<PickerSlot*>(picker->parentWidget()) : nullptr;
            ASSERT_TRUE(slot);
            EXPECT_EQ(slot->standIn()->sizeHint().width(), slot->picker()->sizeHint().width());
        }
        ViewEnvironment::setSnapshotting(view.get(), false);
    }
}

// The cadence picker is as wide as its longest choice in the language shown, at least 130: at
// 130 French read "Toutes les sem…" and Portuguese "Todas as sema…", with room beside it, in the
// window and in its pictures, at the default window's width and the smallest's.
TEST_F(SettingsScreen, EveryCadenceStandsWholeInItsPicker)
{
    const std::optional<QString> previous = InterfaceStrings::language();
    const auto restore = qScopeGuard([&] { InterfaceStrings::setLanguage(previous); });
    store->setBoolean(Preferences::scheduledScansKey, true);
    // The widths the default window (1280 × 820) and the smallest (1060 × 680) give the screen.
    for (const int screen : {1044, 762}) {
        for (const char* language : {"en", "de", "es", "fr", "pt-PT"}) {
            SCOPED_TRACE(std::to_string(screen) + " " + language);
            const LanguageOverride engine(QString::fromLatin1(language));
            InterfaceStrings::setLanguage(QString::fromLatin1(language));
            view.reset();
            show();
            view->resize(screen, 1700);
            QCoreApplication::processEvents();
            auto* picker = find<PopUpPicker>(QStringLiteral("automation.cadence"));
            ASSERT_TRUE(picker);
            auto* slot = qobject_cast<PickerSlot*>(picker->parentWidget());
            ASSERT_TRUE(slot);
            EXPECT_GE(picker->width(), 130);
            for (int i = 0; i < picker->count(); ++i) {
                for (const bool still : {false, true}) {
                    SCOPED_TRACE(picker->itemText(i).toStdString() + (still ? " picture" : " window"));
                    // Open before the choice is shown: the stand-in draws it once, when it first paints.
                    const Type::CutRecord record;
                    picker->setCurrentIndex(i);
                    slot->standIn()->setText(picker->itemText(i));
                    ViewEnvironment::setSnapshotting(view.get(), still);
                    QCoreApplication::processEvents();
                    view->grab();
                    slot->standIn()->setText(QString());
                    for (const Type::CutRecord::Cut& cut : record.cuts())
                        EXPECT_NE(cut.text, picker->itemText(i)) << "shown as " << cut.shown.toStdString();
                }
                ViewEnvironment::setSnapshotting(view.get(), false);
            }
        }
    }
}

TEST_F(SettingsScreen, ModuleSwitchesWriteTheDisabledSetAndRowsShowTheReport)
{
    store->setTextList(Preferences::disabledModulesKey, {QStringLiteral("go")});
    show();
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.go")));
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.docker")));
    EXPECT_EQ(find<SectionLabel>(QStringLiteral("modules.count"))->text(), QStringLiteral("11 of 12 on"));
    // No switch for what has no place here.
    EXPECT_EQ(find(QStringLiteral("modules.switch.xcode")), nullptr);
    EXPECT_EQ(find(QStringLiteral("modules.switch.system")), nullptr);
    EXPECT_EQ(find(QStringLiteral("modules.switch.docker"))->accessibleName(), QStringLiteral("Scan Docker"));

    click(QStringLiteral("modules.switch.docker"));
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({QStringLiteral("docker"), QStringLiteral("go")}));
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.docker")));
    EXPECT_EQ(find<SectionLabel>(QStringLiteral("modules.count"))->text(), QStringLiteral("10 of 12 on"));
    click(QStringLiteral("modules.switch.go"));
    click(QStringLiteral("modules.switch.docker"));
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({}));

    // Without a report no row has a status; with one, its size, "0 B", "not installed" or nothing.
    EXPECT_FALSE(shows(QStringLiteral("modules.status.docker")));
    ScanReport report = reportOf({finding(QStringLiteral("a"), ModuleID::docker, Classification::safe, 1'500'000'000)});
    report.modules.append(ModuleResult(ModuleID::go, {}, {}, true));
    report.modules.append(ModuleResult(ModuleID::rust, {}, {}, false));
    model->setReport(report);
    EXPECT_EQ(labelText(QStringLiteral("modules.status.docker")), QStringLiteral("1.5 GB"));
    EXPECT_EQ(labelText(QStringLiteral("modules.status.go")), QStringLiteral("0 B"));
    EXPECT_EQ(labelText(QStringLiteral("modules.status.rust")), QStringLiteral("not installed"));
    EXPECT_FALSE(shows(QStringLiteral("modules.status.node")));
}

TEST_F(SettingsScreen, ProjectFoldersAddAcceptedFoldersAndRemoveDownToNone)
{
    environment->home.dir(QStringLiteral("Work"));
    show();
    const QStringList
        defaults{QStringLiteral("Projects"), QStringLiteral("Developer"), QStringLiteral("Code"),
                 QStringLiteral("code"),     QStringLiteral("src"),       QStringLiteral("dev"),
                 QStringLiteral("work"),     QStringLiteral("repos"),     QStringLiteral("Documents/GitHub"),
                 QStringLiteral("Sites")};
    EXPECT_EQ(view->state().projectRoots, defaults);
    auto* chip = find<PathChip>(QStringLiteral("projectFolders.chip.Documents/GitHub"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("~/Documents/GitHub"));
    EXPECT_EQ(chip->removeButton()->accessibleName(), QStringLiteral("Stop scanning Documents/GitHub"));

    // Refused: the message, nothing stored; a cancelled chooser leaves the message.
    chooser->answer = home();
    click(QStringLiteral("projectFolders.add"));
    EXPECT_EQ(labelText(QStringLiteral("projectFolders.error")),
              QStringLiteral("Choose a folder inside your home folder, on the same volume."));
    EXPECT_TRUE(stored(Preferences::projectRootsKey).isUndefined());
    chooser->answer.reset();
    click(QStringLiteral("projectFolders.add"));
    EXPECT_TRUE(shows(QStringLiteral("projectFolders.error")));

    chooser->answer = home() + QStringLiteral("/Work");
    click(QStringLiteral("projectFolders.add"));
    QStringList eleven = defaults + QStringList{QStringLiteral("Work")};
    std::sort(eleven.begin(), eleven.end());
    EXPECT_EQ(stored(Preferences::projectRootsKey), list(eleven));
    EXPECT_EQ(view->state().projectRoots, eleven);
    EXPECT_FALSE(shows(QStringLiteral("projectFolders.error")));
    EXPECT_TRUE(shows(QStringLiteral("projectFolders.chip.Work")));
    EXPECT_TRUE(chooser->requests.first().acceptLabel.isEmpty());

    for (const QString& root : eleven)
        removeChip(QStringLiteral("projectFolders.chip.") + root);
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(Preferences::projectRootsKey), list({}));
    EXPECT_TRUE(find<PathChip>(QStringLiteral("projectFolders.chip.Work")) == nullptr);
    const auto none = view->findChildren<StyledLabel*>();
    EXPECT_TRUE(std::any_of(none.begin(), none.end(), [&](StyledLabel* label) {
        return label->text() == QStringLiteral("No project folders selected.") && label->isVisibleTo(view.get());
    }));
}

TEST_F(SettingsScreen, ProtectedPathsStoreTheStandardFormAndShowTheHomeAsTilde)
{
    show();
    QStringList builtIn;
    for (PathChip* chip : find(QStringLiteral("protectedSection"))->findChildren<PathChip*>())
        if (chip->objectName().startsWith(QStringLiteral("protected.builtIn.")))
            builtIn.append(chip->text());
    EXPECT_EQ(builtIn,
              (QStringList{QStringLiteral(".aws"), QStringLiteral(".git"), QStringLiteral(".gnupg"),
                           QStringLiteral(".kube"), QStringLiteral(".password-store"), QStringLiteral(".ssh"),
                           QStringLiteral("keyrings")}));
    EXPECT_EQ(find<EyebrowRow>(QStringLiteral("protected.caption"))->texts(),
              (QStringList{QStringLiteral("built in"), QStringLiteral("\u00B7"), QStringLiteral("anywhere")}));

    chooser->answer = home() + QStringLiteral("/Work/");
    click(QStringLiteral("protected.add"));
    EXPECT_EQ(chooser->requests.last().acceptLabel, QStringLiteral("Protect"));
    EXPECT_EQ(chooser->requests.last().title, QStringLiteral("Choose a folder Plenwick should never touch."));
    const QString work = home() + QStringLiteral("/Work");
    EXPECT_EQ(stored(Preferences::protectedPathsKey), list({work}));
    auto* chip = find<PathChip>(QStringLiteral("protected.chip.") + work);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("~/Work"));
    EXPECT_EQ(chip->removeButton()->accessibleName(), QStringLiteral("Stop protecting ~/Work"));

    removeChip(QStringLiteral("protected.chip.") + work);
    EXPECT_EQ(stored(Preferences::protectedPathsKey), list({}));
    EXPECT_FALSE(shows(QStringLiteral("protected.error")));
}

// A chip's remove button is a stop of the Tab chain where the chip stands, before its section's add
// button, with a target of at least 24 by 24 pixels around its glyph, which stays where it was;
// Space and Return remove the chip, and the keyboard stays on the list: on the chip now in its
// place, then on the add button.
TEST_F(SettingsScreen, ChipsAreRemovedByKeyboardAndTheKeyboardStaysOnTheList)
{
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const QString alpha = home() + QStringLiteral("/Alpha");
    const QString beta = home() + QStringLiteral("/Beta");
    for (const QString& folder : {alpha, beta}) {
        chooser->answer = folder;
        click(QStringLiteral("protected.add"));
    }
    const auto removeOf = [this](const QString& chip) -> QWidget* {
        auto* found = find<PathChip>(chip);
        return found ? found->removeButton() : nullptr;
    };
    const auto focused = [] { return QApplication::focusWidget(); };

    auto* chip = find<PathChip>(QStringLiteral("protected.chip.") + alpha);
    ASSERT_NE(chip, nullptr);
    QWidget* remove = chip->removeButton();
    EXPECT_TRUE(remove->focusPolicy() & Qt::TabFocus);
    EXPECT_GE(remove->width(), 24);
    EXPECT_GE(remove->height(), 24);
    EXPECT_TRUE(chip->rect().contains(remove->geometry())) << "the target reaches beyond the chip";
    // The glyph's own 14-pixel frame stood 5 pixels from the chip's end, centred; the chip keeps
    // its size.
    const QPointF centre = QRectF(remove->geometry()).center();
    EXPECT_NEAR(centre.x(), chip->width() - 5 - 7, 0.5);
    EXPECT_NEAR(centre.y(), chip->height() / 2.0, 0.5);
    EXPECT_EQ(chip->height(), int(std::ceil(std::max<qreal>(Type::lineHeight(Type::path), 14) + 2 * 5)));

    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), removeOf(QStringLiteral("protected.chip.") + beta));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), find(QStringLiteral("protected.add")));
    QTest::keyClick(focused(), Qt::Key_Backtab);
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(focused(), removeOf(QStringLiteral("protected.chip.") + alpha));

    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(stored(Preferences::protectedPathsKey), list({beta}));
    EXPECT_EQ(focused(), removeOf(QStringLiteral("protected.chip.") + beta)) << "the keyboard left the list";
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(stored(Preferences::protectedPathsKey), list({}));
    EXPECT_EQ(focused(), find(QStringLiteral("protected.add")));

    // The project folders' chips likewise stand before their add button.
    QWidget* last = removeOf(QStringLiteral("projectFolders.chip.") + view->state().projectRoots.last());
    ASSERT_NE(last, nullptr);
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), find(QStringLiteral("projectFolders.add")));
}

// A change of a list of a thousand protected paths makes and places the one chip it changes, at
// once: every other chip is the very widget it was, and the new chip's button stands in the Tab
// chain where the chip stands. Taken away, that chip alone goes, and the keyboard on it lands on
// the chip now in its place. Before, each change made every chip anew (2.4 s of the window's time).
TEST_F(SettingsScreen, AChangeOfALongListMakesOnlyTheChipItChanges)
{
    const auto pathOf = [this](int i) {
        return home() + QStringLiteral("/Kept/folder-%1").arg(i, 4, 10, QLatin1Char('0'));
    };
    QStringList paths;
    for (int i = 0; i < 1000; ++i)
        paths.append(pathOf(i));
    store->setTextList(Preferences::protectedPathsKey, paths);
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const auto chips = [this] {
        QHash<QString, PathChip*> shown;
        for (PathChip* chip : view->findChildren<PathChip*>())
            if (chip->objectName().startsWith(QStringLiteral("protected.chip.")) && chip->isVisibleTo(view.get()))
                shown.insert(chip->objectName().mid(QStringLiteral("protected.chip.").size()), chip);
        return shown;
    };
    const QHash<QString, PathChip*> before = chips();
    ASSERT_EQ(before.size(), 1000);
    const auto removeOf = [&chips](const QString& path) -> QWidget* {
        PathChip* chip = chips().value(path);
        return chip ? chip->removeButton() : nullptr;
    };

    const QString added = pathOf(500) + QStringLiteral("a");
    chooser->answer = added;
    click(QStringLiteral("protected.add"));
    QHash<QString, PathChip*> after = chips();
    ASSERT_EQ(after.size(), 1001);
    ASSERT_TRUE(after.contains(added)) << "shown at once";
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        ASSERT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " was made again";
    const auto focused = [] { return QApplication::focusWidget(); };
    removeOf(pathOf(500))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), removeOf(added));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), removeOf(pathOf(501)));
    settle();
    EXPECT_EQ(chips(), after) << "the file's answer makes no chip again";

    // Taken away from the keyboard: that chip goes, the keyboard lands on the one now in its place.
    removeOf(added)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Space);
    settle();
    after.remove(added);
    EXPECT_EQ(chips(), after);
    EXPECT_EQ(focused(), removeOf(pathOf(501)));
    EXPECT_EQ(stored(Preferences::protectedPathsKey), list(paths));
}

TEST_F(SettingsScreen, AProtectedPathOutsideAHomeWhoseNameItContinuesKeepsItsWholePath)
{
    AppModel::Services services = this->services();
    services.home = home() + QStringLiteral("/al");
    makeModel(services);
    const QString alice = home() + QStringLiteral("/alice/w");
    const QString own = home() + QStringLiteral("/al/w");
    store->setTextList(Preferences::protectedPathsKey, {own, alice});
    show();
    auto* chip = find<PathChip>(QStringLiteral("protected.chip.") + alice);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), alice);
    EXPECT_EQ(chip->removeButton()->accessibleName(), QStringLiteral("Stop protecting ") + alice);
    EXPECT_EQ(find<PathChip>(QStringLiteral("protected.chip.") + own)->text(), QStringLiteral("~/w"));
}

// A damaged settings file: the card says nothing is removed and names it; the next change keeps
// it aside and says where, until the user resumes clean-ups.
TEST_F(SettingsScreen, SettingsThatCannotBeTrustedAreNamedUntilTheUserResumes)
{
    environment->home.write(QStringLiteral(".config/Plenwick/preferences.json"), "{\"plenwick.protectedPaths\": [\"/x");
    environment->home.dir(QStringLiteral("Work"));
    show();
    EXPECT_EQ(labelText(QStringLiteral("protected.problem")),
              model->preferencesSoundness().problem.value_or(QString()));
    EXPECT_TRUE(labelText(QStringLiteral("protected.problem")).contains(preferencesPath()));
    EXPECT_EQ(find<StyledLabel>(QStringLiteral("protected.problem"))->color(), Palette::warn);
    EXPECT_FALSE(shows(QStringLiteral("protected.resume")));

    chooser->answer = home() + QStringLiteral("/Work");
    click(QStringLiteral("protected.add"));
    settle();
    const auto kept = model->preferencesSoundness().keptAsideAs;
    ASSERT_TRUE(kept);
    EXPECT_EQ(testkit::readBytes(*kept), QByteArray("{\"plenwick.protectedPaths\": [\"/x"));
    EXPECT_TRUE(labelText(QStringLiteral("protected.problem")).contains(*kept));
    EXPECT_TRUE(shows(QStringLiteral("protected.resume")));
    EXPECT_NE(find(QStringLiteral("protected.chip.") + home() + QStringLiteral("/Work")), nullptr);

    click(QStringLiteral("protected.resume"));
    settle();
    EXPECT_TRUE(model->preferencesSoundness().isSound());
    EXPECT_FALSE(shows(QStringLiteral("protected.problem")));
    EXPECT_FALSE(shows(QStringLiteral("protected.resume")));
    EXPECT_TRUE(stored(DefaultsStore::keptAsideKey).isUndefined());
}

// A settings file another account owns in the user's folder: its switches (the schedule, the
// automatic clean) are not the user's and show off, the card says whose file it is and names it,
// nothing offers to resume, and no change made here is written into it.
TEST_F(SettingsScreen, ASettingsFileOfAnotherAccountIsNamedAndNeitherReadNorWritten)
{
    const QByteArray theirs = "{\"plenwick.scheduledScans\": true, \"plenwick.autoClean\": true, "
                              "\"plenwick.onboarded\": true}";
    const QString file = environment->home.write(QStringLiteral(".config/Plenwick/preferences.json"), theirs);
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), testkit::kNobody, testkit::kNobody), 0);
    show();
    EXPECT_EQ(labelText(QStringLiteral("protected.problem")),
              QStringLiteral("Plenwick's settings file %1 belongs to another account, so Plenwick does not read it as "
                             "yours: it removes nothing and changes no setting until the file is yours or moved away.")
                  .arg(preferencesPath()));
    EXPECT_EQ(find<StyledLabel>(QStringLiteral("protected.problem"))->color(), Palette::warn);
    EXPECT_FALSE(shows(QStringLiteral("protected.resume")));
    EXPECT_FALSE(isOn(QStringLiteral("automation.scheduledScans")));
    EXPECT_FALSE(isOn(QStringLiteral("automation.autoClean")));

    click(QStringLiteral("automation.autoClean"));
    settle();
    EXPECT_EQ(testkit::readBytes(file), theirs);
    EXPECT_EQ(QFileInfo(file).ownerId(), testkit::kNobody);
    EXPECT_FALSE(model->preferencesSoundness().isSound());
}

// An entry of the protected list that is not text stops every removal: the card names the file
// and the entry, the path beside it still shows and protects, a change of the list or of a
// switched-off module waits until the user resumes, and resuming writes the lists back as they
// read. Other settings that cannot be read are said, by key.
TEST_F(SettingsScreen, ListsThatCannotBeReadAsIntendedAreNamedUntilTheUserResumes)
{
    const QString work = home() + QStringLiteral("/Work");
    store->setObject(Preferences::protectedPathsKey,
                     QJsonArray{work, 7, QJsonArray{home() + QStringLiteral("/Inner")}});
    // The module in a list of its own: resuming writes it back as the program names it.
    store->setObject(Preferences::disabledModulesKey,
                     QJsonArray{QStringLiteral("go"), QJsonArray{QStringLiteral("go")}});
    store->setObject(Preferences::cadenceKey, 3);
    show();
    EXPECT_NE(find(QStringLiteral("protected.chip.") + work), nullptr);
    EXPECT_NE(find(QStringLiteral("protected.chip.") + home() + QStringLiteral("/Inner")), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("protected.problem")),
              QStringLiteral(
                  "The setting plenwick.protectedPaths in %1 holds an entry that is not text, 7, so Plenwick removes "
                  "nothing until you have checked it and resumed clean-ups.")
                  .arg(preferencesPath()));
    EXPECT_EQ(labelText(QStringLiteral("protected.ignored")),
              QStringLiteral("Some settings in %1 cannot be read as intended and count as unset: plenwick.cadence")
                  .arg(preferencesPath()));
    EXPECT_TRUE(shows(QStringLiteral("protected.resume")));
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.go")));

    // Changes of the damaged lists are not taken: they stand where the user made them, and say
    // so, until the user resumes, which the file then takes them after.
    click(QStringLiteral("modules.switch.go"));
    settle();
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.go"))) << "the user's word";
    EXPECT_EQ(labelText(QStringLiteral("modules.notSaved.go")), QStringLiteral("not saved"));
    // Why, and what to do: the file cannot be read as intended.
    EXPECT_EQ(notSaved(QStringLiteral("modules")),
              QStringList{QStringLiteral("Scan Go: On was not saved to %1. The file cannot be read as intended: "
                                         "correct it, or resume clean-ups in Settings. Until it is saved, the setting "
                                         "the file holds stays in force.")
                              .arg(preferencesPath())});
    environment->home.dir(QStringLiteral("Other"));
    chooser->answer = home() + QStringLiteral("/Other");
    click(QStringLiteral("protected.add"));
    settle();
    EXPECT_EQ(notSaved(QStringLiteral("protectedSection")),
              QStringList{QStringLiteral("Protect ~/Other was not saved to %1. The file cannot be read as intended: "
                                         "correct it, or resume clean-ups in Settings. Nothing is removed until it is "
                                         "saved or you drop it.")
                              .arg(preferencesPath())});
    EXPECT_NE(find(QStringLiteral("protected.chip.") + home() + QStringLiteral("/Other")), nullptr);

    click(QStringLiteral("protected.resume"));
    settle();
    EXPECT_TRUE(model->preferencesSoundness().isSound());
    EXPECT_FALSE(shows(QStringLiteral("protected.problem")));
    EXPECT_FALSE(shows(QStringLiteral("protected.resume")));
    EXPECT_TRUE(notSaved(QStringLiteral("modules")).isEmpty());
    EXPECT_TRUE(notSaved(QStringLiteral("protectedSection")).isEmpty());
    EXPECT_TRUE(model->settingsChanges().standing().isEmpty());
    EXPECT_EQ(stored(Preferences::protectedPathsKey),
              list({home() + QStringLiteral("/Inner"), home() + QStringLiteral("/Other"), work}));
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({}));
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.go")));
    click(QStringLiteral("modules.switch.go"));
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({QStringLiteral("go")}));
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.go")));
}

// A switched-off module written otherwise than the program names it turns nothing off by itself:
// the card names the entry and that nothing is removed, the module the name means stays off
// meanwhile, and resuming writes it back as the program names it. An entry that names no module
// at all resuming keeps as it stands: the card then names it and says to mend the file, and no
// longer offers to resume.
TEST_F(SettingsScreen, ASwitchedOffModuleThatNamesNoModuleIsNamedUntilTheUserResumes)
{
    store->setTextList(Preferences::disabledModulesKey, {QStringLiteral("Python"), QStringLiteral("pip")});
    show();
    EXPECT_EQ(labelText(QStringLiteral("protected.problem")),
              QStringLiteral("The setting plenwick.disabledModules in %1 holds an entry that names no module, "
                             "\"Python\", so Plenwick removes nothing until you have checked it and resumed clean-ups.")
                  .arg(preferencesPath()));
    EXPECT_FALSE(model->preferencesSoundness().isSound());
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.python")));
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.node")));
    EXPECT_TRUE(shows(QStringLiteral("protected.resume")));

    click(QStringLiteral("protected.resume"));
    settle();
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({QStringLiteral("python"), QStringLiteral("pip")}));
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.python")));
    EXPECT_FALSE(model->preferencesSoundness().isSound());
    EXPECT_EQ(labelText(QStringLiteral("protected.problem")),
              QStringLiteral("The setting plenwick.disabledModules in %1 holds an entry that names no module, "
                             "\"pip\", so Plenwick removes nothing until you correct that entry or take it out of "
                             "the file.")
                  .arg(preferencesPath()));
    EXPECT_FALSE(shows(QStringLiteral("protected.resume")));
    EXPECT_FALSE(shows(QStringLiteral("protected.error")));
}

// A folder the chooser cannot hand back as the file system names it is refused where it was
// chosen, saying why; nothing is stored.
TEST_F(SettingsScreen, AFolderTheChooserCannotTellIsRefusedAndSaysWhy)
{
    show();
    const QString why = QStringLiteral("Plenwick cannot tell which folder you chose: its name is not valid UTF-8, and "
                                       "the chooser gave it back in a form that names no single folder. Rename the "
                                       "folder and choose it again.");
    chooser->refuses = true;
    struct Case {
        const char* add;
        const char* error;
        const char* key;
    };
    for (const Case& c : {Case{"protected.add", "protected.error", "plenwick.protectedPaths"},
                          Case{"projectFolders.add", "projectFolders.error", "plenwick.projectRoots"}}) {
        SCOPED_TRACE(c.add);
        click(QString::fromLatin1(c.add));
        EXPECT_EQ(labelText(QString::fromLatin1(c.error)), why);
        EXPECT_TRUE(stored(QString::fromLatin1(c.key)).isUndefined());
    }
    EXPECT_TRUE(view->state().protectedPaths.isEmpty());
}

// Another program keeps the settings' lock: no change of a setting keeps the window waiting for it.
// Each shows at once, is written off the window's thread (which waits for the lock no longer than
// the bound), and then, not saved, stays where the user put it, marked, its card naming it.
TEST_F(SettingsScreen, NoChangeOfASettingKeepsTheWindowWaitingForAnotherProgramsLock)
{
    environment->home.dir(QStringLiteral("Work"));
    store->setBoolean(Preferences::scheduledScansKey, true);
    show();
    const testkit::ForeignLock held(configHome() + QStringLiteral("/Plenwick/.preferences.json.lock"));
    ASSERT_TRUE(held.ok());
    // Long enough that a window that waited for the lock fails the test.
    const testkit::ShortLockWait wait(std::chrono::seconds(1));
    chooser->answer = home() + QStringLiteral("/Work");

    struct Case {
        const char* control;
        const char* card;
        const char* change;
    };
    const Case cases[] = {
        {"modules.switch.docker", "modules", "Scan Docker: Off"},
        {"automation.autoClean", "automation", "Clean safe items automatically: On"},
        {"automation.lowDiskAlerts", "automation", "Low disk alerts: On"},
        {"protected.add", "protectedSection", "Protect ~/Work"},
        {"projectFolders.add", "projectFolders", "Scan ~/Work"},
    };
    double longest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QElapsedTimer took;
        took.start();
        click(QString::fromLatin1(c.control));
        longest = std::max(longest, took.nsecsElapsed() / 1e9);
    }
    auto* language = find<QComboBox>(QStringLiteral("language.picker"));
    QElapsedTimer took;
    took.start();
    Q_EMIT language->activated(language->findText(QStringLiteral("Français")));
    longest = std::max(longest, took.nsecsElapsed() / 1e9);
    EXPECT_LT(longest, 0.5) << "the window waited for the lock";
    // Shown at once.
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.docker")));
    EXPECT_TRUE(isOn(QStringLiteral("automation.autoClean")));
    EXPECT_NE(find(QStringLiteral("protected.chip.") + home() + QStringLiteral("/Work")), nullptr);

    // Then as the user left them, each marked and named where it was made.
    settle();
    const QString busy =
        QStringLiteral("%1 was not saved: another program keeps ") + preferencesPath() + QStringLiteral(" busy.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const QStringList lines = notSaved(QString::fromLatin1(c.card));
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
            return line.startsWith(busy.arg(QString::fromLatin1(c.change)));
        })) << lines.join(u'|').toStdString();
    }
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.docker")));
    EXPECT_EQ(labelText(QStringLiteral("modules.notSaved.docker")), QStringLiteral("not saved"));
    // A reader hears it on the switch, with which setting holds: the switch off binds already.
    EXPECT_EQ(find(QStringLiteral("modules.switch.docker"))->accessibleDescription(),
              QStringLiteral("not saved, in force all the same"));
    EXPECT_EQ(find(QStringLiteral("automation.autoClean"))->accessibleDescription(),
              QStringLiteral("not saved, the file's setting holds"));
    EXPECT_TRUE(isOn(QStringLiteral("automation.autoClean")));
    EXPECT_TRUE(shows(QStringLiteral("automation.autoClean.notSaved")));
    EXPECT_TRUE(isOn(QStringLiteral("automation.lowDiskAlerts")));
    EXPECT_TRUE(shows(QStringLiteral("automation.lowDiskAlerts.notSaved")));
    EXPECT_FALSE(shows(QStringLiteral("automation.scheduledScans.notSaved")));
    auto* chip = find<PathChip>(QStringLiteral("protected.chip.") + home() + QStringLiteral("/Work"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->notSaved(), QStringLiteral("not saved, protected all the same"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(chip)->text(QAccessible::Name),
              QStringLiteral("~/Work, not saved, protected all the same"));
    EXPECT_EQ(chip->removeButton()->accessibleDescription(), QStringLiteral("not saved, protected all the same"));
    EXPECT_TRUE(view->state().projectRoots.contains(QStringLiteral("Work")));
    EXPECT_EQ(stored(Preferences::protectedPathsKey), QJsonValue(QJsonValue::Undefined));
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::nullopt);
    // The language too, whose setter answers nothing: the file read back says it did not take it.
    ASSERT_EQ(notSaved(QStringLiteral("languageSection")).size(), 1);
    EXPECT_TRUE(notSaved(QStringLiteral("languageSection"))
                    .first()
                    .startsWith(busy.arg(QStringLiteral("Interface language: Français"))));
    EXPECT_EQ(view->state().language, std::optional<QString>(QStringLiteral("fr")));
}

using testkit::openings;

// A change made in Settings while another writer keeps the settings' lock is made on the list as
// that writer leaves it: what it stored while the change waited (another copy of the program,
// here) stays, beside the change.
TEST_F(SettingsScreen, AChangeOfAListKeepsWhatAnotherWriterStoredWhileItWaited)
{
    environment->home.dir(QStringLiteral("Work"));
    const QString work = home() + QStringLiteral("/Work");
    store->setTextList(Preferences::disabledModulesKey, {QStringLiteral("go")});
    store->setTextList(Preferences::projectRootsKey, {QStringLiteral("Code"), QStringLiteral("src")});
    store->setTextList(Preferences::protectedPathsKey, {QStringLiteral("/a")});
    show();
    chooser->answer = work;
    const struct {
        const char* name;
        std::function<void()> change;
        QString key;
        QStringList other; // what the other writer stores meanwhile
        QStringList after;
    } cases[] = {
        {"a module switched off",
         [this] { click(QStringLiteral("modules.switch.docker")); },
         Preferences::disabledModulesKey,
         {QStringLiteral("go"), QStringLiteral("python")},
         {QStringLiteral("docker"), QStringLiteral("go"), QStringLiteral("python")}},
        {"a project folder removed",
         [this] { removeChip(QStringLiteral("projectFolders.chip.src")); },
         Preferences::projectRootsKey,
         {QStringLiteral("Code"), QStringLiteral("src"), QStringLiteral("work")},
         {QStringLiteral("Code"), QStringLiteral("work")}},
        {"a protected path added",
         [this] { click(QStringLiteral("protected.add")); },
         Preferences::protectedPathsKey,
         {QStringLiteral("/a"), QStringLiteral("/c")},
         {QStringLiteral("/a"), QStringLiteral("/c"), work}},
    };
    const LockedFile file(preferencesPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<LockedFile::Lock> held;
        held.emplace(file.lock(std::chrono::milliseconds(5000)));
        ASSERT_TRUE(held->ok());
        c.change();
        // The screen's writer now waits for the lock, whatever it read before.
        QElapsedTimer waited;
        waited.start();
        while (openings(file.lockPath()) < 2 && waited.elapsed() < 60'000)
            QTest::qWait(5);
        ASSERT_EQ(openings(file.lockPath()), 2);
        QJsonObject values = QJsonDocument::fromJson(testkit::readBytes(preferencesPath())).object();
        values.insert(c.key, QJsonArray::fromStringList(c.other));
        ASSERT_TRUE(file.replace(QJsonDocument(values).toJson()));
        held.reset();
        EXPECT_EQ(stored(c.key), list(c.after));
    }
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.python")));
    EXPECT_NE(find(QStringLiteral("protected.chip.") + QStringLiteral("/c")), nullptr);
}

// A change the file did not take stands whoever heard of it: the card that told it, a screen the
// user left before the file answered, the window hidden meanwhile. Each stands for every removal
// after it (a clean-up stops, each time) and shows again, marked, on the next screen, until it is
// stored (Try again, once the lock is let go) or dropped, which leaves the file's setting in force.
TEST_F(SettingsScreen, AChangeTheFileDidNotTakeStandsUntilItIsStoredOrDropped)
{
    environment->home.dir(QStringLiteral("Work"));
    environment->home.dir(QStringLiteral(".config/Plenwick"));
    const QString work = home() + QStringLiteral("/Work");
    std::optional<testkit::ForeignLock> held;
    held.emplace(configHome() + QStringLiteral("/Plenwick/.preferences.json.lock"));
    ASSERT_TRUE(held->ok());
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    chooser->answer = work;

    // While the screen shows, with the keyboard elsewhere on the page: told to a reader.
    show();
    click(QStringLiteral("protected.add"));
    settle();
    QWidget* row = find(QStringLiteral("protectedSection.notSaved"));
    ASSERT_NE(row, nullptr);
    auto* line = row->findChild<StyledLabel*>(QStringLiteral("sentence"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(line)->role(), QAccessible::Notification);
    EXPECT_EQ(notSaved(QStringLiteral("protectedSection")),
              QStringList{QStringLiteral("Protect ~/Work was not saved: another program keeps %1 busy. Nothing is "
                                         "removed until it is saved or you drop it.")
                              .arg(preferencesPath())});
    EXPECT_NE(find(QStringLiteral("protected.chip.") + work), nullptr);
    EXPECT_EQ(SettingsChanges::names(model->settingsChanges().standing()),
              QStringList{QStringLiteral("Protect ~/Work")})
        << "the card told it, and it stands";

    // A new screen shows it again; the user makes two more and leaves before the file answers.
    show();
    EXPECT_NE(find(QStringLiteral("protected.chip.") + work), nullptr);
    EXPECT_EQ(notSaved(QStringLiteral("protectedSection")).size(), 1);
    click(QStringLiteral("modules.switch.docker"));
    click(QStringLiteral("automation.lowDiskAlerts"));
    view.reset();
    settle();
    EXPECT_EQ(SettingsChanges::names(model->settingsChanges().standing()),
              (QStringList{QStringLiteral("Protect ~/Work"), QStringLiteral("Scan Docker: Off"),
                           QStringLiteral("Low disk alerts: On")}));

    // The window hidden as the file refuses: the change stands all the same.
    show();
    view->window()->hide();
    click(QStringLiteral("modules.switch.python"));
    settle();
    EXPECT_EQ(SettingsChanges::names(model->settingsChanges().binding(SettingsChanges::removals)),
              (QStringList{QStringLiteral("Protect ~/Work"), QStringLiteral("Scan Docker: Off"),
                           QStringLiteral("Scan Python: Off")}));
    // The next scan leaves those modules out, as it would once stored.
    EXPECT_EQ(model->settingsChanges().inForce()->switchedOff(), (QSet<ModuleID>{ModuleID::docker, ModuleID::python}));

    // Every clean-up stops while they stand, the second as the first.
    const CleanupItem item = testkit::finding(QStringLiteral("node.npm"), ModuleID::node, Classification::safe, 1000);
    model->setReport(testkit::reportOf({item}));
    model->setPhase(AppModel::Phase::done());
    for (const int attempt : {1, 2}) {
        SCOPED_TRACE(attempt);
        model->setSelection({item.id});
        model->requestClean();
        ASSERT_EQ(model->cleanPhase(), AppModel::CleanPhase::confirming());
        model->performClean();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model->cleanPhase().kind == AppModel::CleanPhase::Kind::finished; }, 10000));
        EXPECT_TRUE(model->cleanPhase().receipt.entries.isEmpty());
        EXPECT_EQ(model->cleanStoppedForSettings()->size(), 3);
        model->dismissCleanSheet();
    }

    // Dropped, the file's setting stands; saved once the lock is let go, it is an ordinary setting.
    view->window()->show();
    QCoreApplication::processEvents();
    QAbstractButton* drop = nullptr;
    for (QAbstractButton* button :
         find(QStringLiteral("modules.notSaved"))->findChildren<QAbstractButton*>(QStringLiteral("drop")))
        if (button->accessibleName() == QStringLiteral("Drop change: Scan Python: Off"))
            drop = button;
    ASSERT_NE(drop, nullptr);
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.python")));
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.docker")));
    held.reset();
    QAbstractButton* retry = notSavedButton(QStringLiteral("protectedSection"), QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->accessibleName(), QStringLiteral("Try again: Protect ~/Work"));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->settingsChanges().standing().isEmpty(); }, 20000))
        << "the lock let go, every change is stored";
    settle();
    EXPECT_EQ(stored(Preferences::protectedPathsKey), list({work}));
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({QStringLiteral("docker")}));
    EXPECT_EQ(stored(Preferences::lowDiskAlertsKey), QJsonValue(true));
    EXPECT_TRUE(notSaved(QStringLiteral("protectedSection")).isEmpty());
    EXPECT_EQ(find<PathChip>(QStringLiteral("protected.chip.") + work)->notSaved(), QString());
}

// The screen's state comes from one reading of the settings, not from one reading per key.
TEST_F(SettingsScreen, TheScreenReadsTheSettingsOnceNotKeyByKey)
{
    auto counting = std::make_shared<testkit::CountingDefaultsStore>();
    AppModel::Services s = services();
    s.preferences = Preferences(counting, home());
    s.preferences.setDisabledModules({ModuleID::go});
    s.preferences.setScheduledScansEnabled(true);
    makeModel(s);
    counting->readings = 0;
    show();
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.go")));
    EXPECT_EQ(counting->lookups.load(), 0);
    // The screen's state (and the model's view of what protects, from the same reading), and the
    // last scheduled run as the first drawing shows it.
    EXPECT_LE(counting->readings.load(), 2);
}

// A change is read back from the file as its writer left it, off the window's thread: the window
// opens no settings for a protection added or taken away, a module or the schedule switched, with a
// thousand protected paths (it read them 11 to 12 times a change), and shows what they hold.
TEST_F(SettingsScreen, AChangeReadsNoSettingsOnTheWindowsThread)
{
    auto counting = std::make_shared<testkit::CountingDefaultsStore>();
    AppModel::Services s = services();
    s.preferences = Preferences(counting, home());
    QSet<QString> paths;
    for (int i = 0; i < 1000; ++i)
        paths.insert(home() + QStringLiteral("/Kept/folder-%1").arg(i));
    ASSERT_TRUE(s.preferences.setProtectedPaths(paths));
    ASSERT_TRUE(s.preferences.setScheduledScansEnabled(true));
    makeModel(s);
    show();
    const QString added = home() + QStringLiteral("/Added");
    chooser->answer = added;
    counting->windowReadings = 0;
    counting->windowLookups = 0;
    click(QStringLiteral("protected.add"));
    settle();
    EXPECT_EQ(view->state().protectedPaths.size(), 1001);
    removeChip(QStringLiteral("protected.chip.") + added);
    settle();
    click(QStringLiteral("modules.switch.docker"));
    settle();
    click(QStringLiteral("automation.scheduledScans"));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(counting->windowReadings.load(), 0);
    EXPECT_EQ(counting->windowLookups.load(), 0);
    EXPECT_EQ(view->state().protectedPaths.size(), 1000);
    EXPECT_EQ(s.preferences.protectedPaths(), paths);
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.docker")));
    EXPECT_FALSE(s.preferences.scheduledScansEnabled());
    EXPECT_FALSE(isOn(QStringLiteral("automation.scheduledScans")));
}

// A file that cannot be written at all (a file in the way of its folder) takes no change: each
// stays where the user made it, marked, and its card says the file did not take it.
TEST_F(SettingsScreen, ListChangesTheFileDidNotTakeStayMarkedAndSaySo)
{
    // The preferences folder is a file: nothing can be written.
    environment->home.write(QStringLiteral(".config/Plenwick"), "in the way");
    environment->home.dir(QStringLiteral("Work"));
    show();
    // Why, and what to do: what stands in the way, named. The record of changes not saved, beside
    // the settings, cannot be written either.
    const QString refused = QStringLiteral("%1 was not saved to ") + preferencesPath()
        + QStringLiteral(". ~/.config/Plenwick stands where a folder should be: move it aside, then press Try again. ");
    const QString notKept = QStringLiteral(" It is not kept for the next start either: "
                                           "~/.config/Plenwick/changes-not-saved.json cannot be written (Not a "
                                           "directory).");

    chooser->answer = home() + QStringLiteral("/Work");
    click(QStringLiteral("projectFolders.add"));
    settle();
    EXPECT_EQ(notSaved(QStringLiteral("projectFolders")),
              QStringList{refused.arg(QStringLiteral("Scan ~/Work"))
                          + QStringLiteral("Until it is saved, the setting the file holds stays in force.") + notKept});
    EXPECT_TRUE(view->state().projectRoots.contains(QStringLiteral("Work")));
    auto* root = find<PathChip>(QStringLiteral("projectFolders.chip.Work"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->notSaved(), QStringLiteral("not saved, not scanned until it is"));

    click(QStringLiteral("protected.add"));
    settle();
    EXPECT_EQ(notSaved(QStringLiteral("protectedSection")),
              QStringList{refused.arg(QStringLiteral("Protect ~/Work"))
                          + QStringLiteral("Nothing is removed until it is saved or you drop it.") + notKept});
    EXPECT_EQ(view->state().protectedPaths, QStringList{home() + QStringLiteral("/Work")});
    EXPECT_FALSE(shows(QStringLiteral("protected.error")));
}

// Another process keeps the settings' lock: a change of the automation card waits for it, off the
// window's thread, no longer than the bound; not saved, the switch keeps the user's word, marked,
// and the schedule stays as the file has it. Dropped, the switch goes back to the file's word;
// saved once the lock is let go, the schedule follows.
TEST_F(SettingsScreen, AnAutomationChangeTheFileDidNotTakeKeepsTheUsersWordMarked)
{
    store->setBoolean(Preferences::scheduledScansKey, true);
    show();
    std::optional<testkit::ForeignLock> held;
    held.emplace(configHome() + QStringLiteral("/Plenwick/.preferences.json.lock"));
    ASSERT_TRUE(held->ok());
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    const int starts = schedule->starts;
    click(QStringLiteral("automation.autoClean"));
    settle();
    EXPECT_TRUE(isOn(QStringLiteral("automation.autoClean")));
    EXPECT_TRUE(shows(QStringLiteral("automation.autoClean.notSaved")));
    EXPECT_EQ(find<StyledLabel>(QStringLiteral("automation.autoClean.notSaved"))->color(), Palette::warn);
    ASSERT_EQ(notSaved(QStringLiteral("automation")).size(), 1);
    QAbstractButton* drop = notSavedButton(QStringLiteral("automation"), QStringLiteral("drop"));
    ASSERT_NE(drop, nullptr);
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
    EXPECT_FALSE(isOn(QStringLiteral("automation.autoClean"))) << "the file's word";
    EXPECT_FALSE(shows(QStringLiteral("automation.autoClean.notSaved")));
    EXPECT_TRUE(notSaved(QStringLiteral("automation")).isEmpty());

    click(QStringLiteral("automation.scheduledScans"));
    settle();
    EXPECT_FALSE(isOn(QStringLiteral("automation.scheduledScans")));
    EXPECT_FALSE(shows(QStringLiteral("automation.cadence")));
    EXPECT_EQ(notSaved(QStringLiteral("automation")),
              QStringList{QStringLiteral("Scan on a schedule: Off was not saved: another program keeps %1 busy. The "
                                         "automatic clean-up waits until the change is saved or you drop it.")
                              .arg(preferencesPath())});
    QTest::qWait(50);
    EXPECT_EQ(schedule->starts, starts) << "the schedule is as the file has it";
    EXPECT_FALSE(model->settingsChanges().binding(SettingsChanges::scheduledRuns).isEmpty());

    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->settingsChanges().standing().isEmpty(); }, 20000))
        << "saved as soon as the lock is let go";
    EXPECT_EQ(stored(Preferences::scheduledScansKey), QJsonValue(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return schedule->starts > starts; }, 5000)) << "the schedule follows the file";
    EXPECT_FALSE(shows(QStringLiteral("automation.scheduledScans.notSaved")));
}

// "Drop change" pressed from the keyboard leaves the keyboard where the user was: on the same
// button of the change now in its place in the card, else on the control the last change was
// made with, never in another card. "Try again" says that it tries, and when it failed again,
// and "Drop change" stays offered meanwhile.
TEST_F(SettingsScreen, TheKeyboardStaysInTheCardAsChangesAreDroppedAndTryAgainSaysWhatItDoes)
{
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    std::optional<testkit::ForeignLock> held;
    ASSERT_NO_FATAL_FAILURE(keepLock(held));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(300));
    click(QStringLiteral("modules.switch.docker"));
    click(QStringLiteral("modules.switch.go"));
    settle();
    ASSERT_EQ(notSaved(QStringLiteral("modules")).size(), 2);
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto rowOf = [](QWidget* button) { return button ? button->parentWidget()->objectName() : QString(); };
    QWidget* block = find(QStringLiteral("modules.notSaved"));
    const QList<QWidget*> rows = block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.size(), 2);
    const QString second = rows.at(1)->objectName();

    // Try again: it says that it tries while it does, and when it failed again; the drop stays.
    auto* retry = rows.at(1)->findChild<QAbstractButton*>(QStringLiteral("retry"));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    auto* status = rows.at(1)->findChild<StyledLabel*>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisibleTo(view.get()));
    EXPECT_EQ(status->text(), QStringLiteral("Trying to save it again…"));
    EXPECT_TRUE(rows.at(1)->findChild<QAbstractButton*>(QStringLiteral("drop"))->isVisibleTo(view.get()));
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() != QStringLiteral("Trying to save it again…"); }, 10000));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Tried again at ")));
    EXPECT_TRUE(status->text().endsWith(QStringLiteral(": not saved.")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(status)->role(), QAccessible::Notification);

    // The first change's drop, from the keyboard: the keyboard goes on to the second's.
    rows.at(0)->findChild<QWidget*>(QStringLiteral("drop"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.docker")));
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("drop"));
    EXPECT_EQ(rowOf(focused()), second);
    // The last one's: the keyboard lands on the switch it was made with.
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.go")));
    EXPECT_EQ(focused(), find(QStringLiteral("modules.switch.go")));
    EXPECT_TRUE(notSaved(QStringLiteral("modules")).isEmpty());
}

// A change the file takes while the pointer rests on its "Drop change" stays where it is, shown as
// saved, and a press there lands on it: the change is written back ("Drop change: …"), as a drop
// that came a moment late is. Nothing under the pointer moves meanwhile (its card keeps its height
// though the chip the change kept goes), and once the pointer leaves, the row goes. Before, the
// row left as the file took the change, and the press hit whatever moved under the pointer.
TEST_F(SettingsScreen, ADropPressedAsTheFileTakesTheChangeLandsOnItsRow)
{
    const QString kept = home() + QStringLiteral("/Kept");
    store->setTextList(Preferences::protectedPathsKey, {kept});
    const QString name = QStringLiteral("Stop protecting ~/Kept");
    for (const bool inTheMoment : {false, true}) {
        SCOPED_TRACE(inTheMoment ? "pressed in the moment the file took it" : "pressed once it shows as saved");
        makeModel();
        // Heard before the screen hears it: a press in the turn the file took the change.
        std::optional<QPoint> pressAt;
        QObject::connect(&model->settingsChanges(), &SettingsChanges::standingChanged, model.get(), [&] {
            if (inTheMoment && pressAt && model->settingsChanges().standing().isEmpty())
                QMetaObject::invokeMethod(
                    model.get(),
                    [this, at = *std::exchange(pressAt, std::nullopt)] {
                        QWidget* under = view->childAt(view->mapFromGlobal(at));
                        ASSERT_NE(under, nullptr);
                        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFromGlobal(at));
                    },
                    Qt::QueuedConnection);
        });
        show();
        std::optional<testkit::ForeignLock> held;
        ASSERT_NO_FATAL_FAILURE(keepLock(held));
        const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
        removeChip(QStringLiteral("protected.chip.") + kept);
        settle();
        ASSERT_EQ(notSaved(QStringLiteral("protectedSection")).size(), 1);
        QAbstractButton* drop = notSavedButton(QStringLiteral("protectedSection"), QStringLiteral("drop"));
        ASSERT_NE(drop, nullptr);
        EXPECT_EQ(drop->accessibleName(), QStringLiteral("Drop change: ") + name);
        QTest::mouseMove(drop, drop->rect().center());
        QCoreApplication::processEvents();
        const QPoint pointer = drop->mapToGlobal(drop->rect().center());
        const auto under = [this, &pointer] { return view->childAt(view->mapFromGlobal(pointer)); };
        ASSERT_EQ(under(), drop);
        QWidget* card = find(QStringLiteral("protectedSection"));
        const int cardHeight = card->height();
        pressAt = pointer;

        // The lock goes: the file takes the change as soon as the program sees it.
        held.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->settingsChanges().standing().isEmpty(); }, 20000));
        settle();
        QCoreApplication::processEvents();
        if (!inTheMoment) {
            EXPECT_EQ(stored(Preferences::protectedPathsKey), list({}));
            // The row stays where it was, saved, its drop under the pointer and named as it was.
            EXPECT_EQ(notSaved(QStringLiteral("protectedSection")), QStringList{name + QStringLiteral(" was saved.")});
            EXPECT_EQ(under(), drop);
            EXPECT_EQ(drop->accessibleName(), QStringLiteral("Drop change: ") + name);
            EXPECT_FALSE(notSavedButton(QStringLiteral("protectedSection"), QStringLiteral("retry"))->isVisible());
            EXPECT_EQ(card->height(), cardHeight);
            EXPECT_EQ(find(QStringLiteral("protected.chip.") + kept), nullptr) << "the file no longer protects it";
            ASSERT_NE(under(), nullptr);
            QTest::mouseClick(under(), Qt::LeftButton, {}, under()->mapFromGlobal(pointer));
        }
        // Either way the press dropped the change: the file protects the folder again.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return model->settingsChanges().standing().isEmpty() && !model->settingsChanges().writesPending();
            },
            20000));
        EXPECT_EQ(stored(Preferences::protectedPathsKey), list({kept}));
        EXPECT_NE(find(QStringLiteral("protected.chip.") + kept), nullptr);
        // The pointer leaves: what was saved leaves with it.
        QTest::mouseMove(find(QStringLiteral("title")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return notSaved(QStringLiteral("protectedSection")).isEmpty(); }, 2000))
            << notSaved(QStringLiteral("protectedSection")).join(u'|').toStdString();
        view.reset();
        model.reset();
    }
}

// Under a pointer resting on the changes not saved, a line that would come as the program writes a
// change again of its own (the lock let go) waits until the pointer has left, so that the buttons
// under it do not move; the user's own Try again says at once that it tries. On a real X server
// the Drop change under the pointer moved 21 pixels down as the lock went.
TEST_F(SettingsScreen, ALineThatWouldMoveTheButtonsUnderThePointerWaitsForItToLeave)
{
    show();
    std::optional<testkit::ForeignLock> held;
    ASSERT_NO_FATAL_FAILURE(keepLock(held));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(300));
    click(QStringLiteral("modules.switch.docker"));
    settle();
    QAbstractButton* drop = notSavedButton(QStringLiteral("modules"), QStringLiteral("drop"));
    ASSERT_NE(drop, nullptr);
    auto* status = notSavedRows(QStringLiteral("modules")).first()->findChild<StyledLabel*>(QStringLiteral("status"));
    ASSERT_NE(status, nullptr);
    QTest::mouseMove(drop, drop->rect().center());
    QCoreApplication::processEvents();
    const QPoint place = drop->mapTo(view.get(), QPoint());

    // Written again of the program's own, as when the lock's watch sees it go.
    model->settingsChanges().retryAll();
    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(status->isVisibleTo(view.get())) << status->text().toStdString();
    EXPECT_EQ(drop->mapTo(view.get(), QPoint()), place);

    // The pointer leaves: the line says what became of it.
    QTest::mouseMove(find(QStringLiteral("title")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->isVisibleTo(view.get()); }, 3000));

    // The user's own Try again, under the pointer, says at once that it tries.
    QTest::mouseMove(drop, drop->rect().center());
    QAbstractButton* retry = notSavedButton(QStringLiteral("modules"), QStringLiteral("retry"));
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    EXPECT_TRUE(status->isVisibleTo(view.get()));
    EXPECT_EQ(status->text(), QStringLiteral("Trying to save it again…"));
    settle();
}

// The keyboard on "Drop change" as the file takes the change keeps it there: the row stays, shown as
// saved, until the keyboard leaves it, and Space drops the change (written back).
TEST_F(SettingsScreen, TheKeyboardOnADropAsTheFileTakesTheChangeKeepsItsRow)
{
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QTest::mouseMove(find(QStringLiteral("title")));
    std::optional<testkit::ForeignLock> held;
    ASSERT_NO_FATAL_FAILURE(keepLock(held));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    click(QStringLiteral("modules.switch.docker"));
    settle();
    QAbstractButton* drop = notSavedButton(QStringLiteral("modules"), QStringLiteral("drop"));
    ASSERT_NE(drop, nullptr);
    drop->setFocus(Qt::TabFocusReason);
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->settingsChanges().standing().isEmpty(); }, 20000));
    settle();
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({QStringLiteral("docker")}));
    EXPECT_EQ(notSaved(QStringLiteral("modules")), QStringList{QStringLiteral("Scan Docker: Off was saved.")});
    EXPECT_EQ(QApplication::focusWidget(), drop);
    EXPECT_FALSE(isOn(QStringLiteral("modules.switch.docker")));
    QTest::keyClick(drop, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return model->settingsChanges().standing().isEmpty() && !model->settingsChanges().writesPending();
        },
        20000));
    EXPECT_EQ(stored(Preferences::disabledModulesKey), list({}));
    EXPECT_TRUE(isOn(QStringLiteral("modules.switch.docker")));
}

// A drop pressed with the pointer, whose rewrite of the record of changes not saved fails (its
// volume full, no room kept aside: the record is the last run's): the rows left say what the record
// now holds of them. The one under the pointer, whose new sentence would move the buttons there,
// says it once the pointer has left; the one below it at once, which moves nothing under the
// pointer. Before, neither said it until Settings was left and opened again (7 of 7 pointer drops).
TEST_F(SettingsScreen, RowsLeftByADropWhoseRecordWasNotWrittenSaySoOnceNothingMovesUnderThePointer)
{
    const QString folder = configHome() + QStringLiteral("/Plenwick");
    const testkit::TmpfsMount volume(folder, 512 * 1024);
    if (!volume.ok())
        GTEST_SKIP() << volume.reason().toStdString();
    ASSERT_TRUE(store->setBoolean(Preferences::onboardedKey, true));
    std::optional<testkit::ForeignLock> held;
    ASSERT_NO_FATAL_FAILURE(keepLock(held));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(100));
    const auto off = [](const char* module, const char* name) {
        return SettingsChanges::Asked{QString::fromLatin1(name), Preferences::disabledModulesKey,
                                      QString::fromLatin1(module), true};
    };
    ASSERT_TRUE(
        NotSavedRecord::beside(preferencesPath())
            .write({off("docker", "Scan Docker: Off"), off("go", "Scan Go: Off"), off("python", "Scan Python: Off")}));
    makeModel();
    show();
    SettingsChanges& changes = model->settingsChanges();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return changes.standing().size() == 3 && !changes.writesPending()
                && std::all_of(changes.standing().cbegin(), changes.standing().cend(),
                               [](const SettingsChanges::Standing& change) { return change.busy(); });
        },
        20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(notSaved(QStringLiteral("modules")).size(), 3);

    // The volume fills; the first change's drop, pressed with the pointer, which rests there.
    const QByteArray filler = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {}
    while (::write(fd, "x", 1) > 0) {}
    ::close(fd);
    const auto unfill = qScopeGuard([&filler] { ::unlink(filler.constData()); });
    QAbstractButton* drop = notSavedButton(QStringLiteral("modules"), QStringLiteral("drop"));
    ASSERT_NE(drop, nullptr);
    QTest::mouseMove(drop, drop->rect().center());
    QCoreApplication::processEvents();
    const QPoint pointer = drop->mapToGlobal(drop->rect().center());
    const QStringList before = notSaved(QStringLiteral("modules"));
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return changes.recordNotKept().has_value() && !changes.writesPending();
        },
        20000));
    QCoreApplication::processEvents();

    // What each row would say now, as the changes stand.
    const QList<QWidget*> rows = notSavedRows(QStringLiteral("modules"));
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(changes.standing().size(), 2);
    const QString first = changes.cardSentence(changes.standing().at(0));
    const QString second = changes.cardSentence(changes.standing().at(1));
    ASSERT_NE(first, before.at(1)) << "the record not kept is told on each card";
    const auto said = [&rows](int i) {
        return rows.at(i)->findChild<StyledLabel*>(QStringLiteral("sentence"))->text();
    };
    ASSERT_TRUE(QRect(rows.at(0)->mapToGlobal(QPoint()), rows.at(0)->size()).contains(pointer))
        << "the next row took the place of the one dropped, under the pointer";
    EXPECT_EQ(said(0), before.at(1)) << "the row under the pointer waits";
    EXPECT_EQ(said(1), second) << "the row below the pointer says it at once";

    QTest::mouseMove(find(QStringLiteral("title")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return said(0) == first; }, 3000)) << said(0).toStdString();
    EXPECT_EQ(said(1), second);
}

// More than a thousand changes not saved (folders protected while another program keeps the
// settings' lock): the screen makes the rows of the changes and the chips of the paths near the
// view alone, and a reader meets as much. A change far down the list, reached and dropped from the
// keyboard, leaves the keyboard on the next change's drop, made, in view, and Tab goes on to the
// change after it. Before, the screen made a row and a chip for each (3,000 changes: 24,207
// accessible objects).
TEST_F(SettingsScreen, MoreThanAThousandChangesNotSavedMakeOnlyWhatTheViewShows)
{
    AppModel::Services s = services();
    s.preferences = Preferences(std::make_shared<InMemoryDefaultsStore>(), home());
    makeModel(s);
    const auto refused = [](const Preferences&) {
        errno = EWOULDBLOCK;
        return false;
    };
    constexpr int count = 1100;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("/Kept/folder-%1").arg(i, 4, 10, QLatin1Char('0'));
        model->writeSettings(nullptr, refused, {},
                             {QStringLiteral("Protect ~") + folder, Preferences::protectedPathsKey, home() + folder,
                              true});
    }
    model->awaitScreenWork();
    ASSERT_EQ(model->settingsChanges().standing().size(), count);
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* list = find<NotSavedList>(QStringLiteral("protectedSection.notSaved"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries().size(), count);
    EXPECT_LT(list->madeRows().size(), 40);
    int chips = 0;
    for (const PathChip* chip : view->findChildren<PathChip*>())
        chips += chip->objectName().startsWith(QStringLiteral("protected.chip.")) && chip->isVisibleTo(view.get());
    EXPECT_GT(chips, 0);
    EXPECT_LT(chips, 200);
    const std::function<int(QAccessibleInterface*)> objects = [&objects](QAccessibleInterface* element) {
        int read = 1;
        for (int i = 0; element && i < element->childCount(); ++i)
            read += objects(element->child(i));
        return read;
    };
    EXPECT_LT(objects(QAccessible::queryAccessibleInterface(view.get())), 1000);

    NotSavedRow* row = list->rowFor(600);
    ASSERT_NE(row, nullptr);
    const quint64 next = list->entries().at(601).serial;
    row->drop()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row->drop(), Qt::Key_Space);
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->entries().size(), count - 1);
    const NotSavedRow* landed = list->rowHolding(QApplication::focusWidget());
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->serial(), next);
    EXPECT_EQ(QApplication::focusWidget(), landed->drop());
    auto* area = landed->window()->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(area, nullptr);
    const QRect inView(area->viewport()->mapToGlobal(QPoint()), area->viewport()->size());
    EXPECT_TRUE(inView.contains(QRect(landed->drop()->mapToGlobal(QPoint()), landed->drop()->size())));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const NotSavedRow* after = list->rowHolding(QApplication::focusWidget());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(list->indexOf(after->serial()), list->indexOf(next) + 1);
    EXPECT_EQ(QApplication::focusWidget(), after->retry());
}

// The last change of its card dropped from the keyboard lands the keyboard on the control it was
// made with: a path's chip far down a list of more than a thousand, made and brought into view as
// the keyboard goes to it, where the list makes only the chips the view shows.
TEST_F(SettingsScreen, ADropLandsOnItsPathsChipFarDownALongList)
{
    AppModel::Services s = services();
    s.preferences = Preferences(std::make_shared<InMemoryDefaultsStore>(), home());
    QSet<QString> paths;
    for (int i = 0; i < 1100; ++i)
        paths.insert(home() + QStringLiteral("/Kept/folder-%1").arg(i, 4, 10, QLatin1Char('0')));
    ASSERT_TRUE(s.preferences.setProtectedPaths(paths));
    makeModel(s);
    const QString kept = home() + QStringLiteral("/Kept/folder-0600");
    model->writeSettings(nullptr,
                         [](const Preferences&) {
                             errno = EWOULDBLOCK;
                             return false;
                         },
                         {},
                         {QStringLiteral("Stop protecting ~/Kept/folder-0600"), Preferences::protectedPathsKey, kept,
                          false});
    model->awaitScreenWork();
    show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_EQ(find(QStringLiteral("protected.chip.") + kept), nullptr) << "far from the view, not made";
    QAbstractButton* drop = notSavedButton(QStringLiteral("protectedSection"), QStringLiteral("drop"));
    ASSERT_NE(drop, nullptr);
    drop->setFocus(Qt::TabFocusReason);
    QTest::keyClick(drop, Qt::Key_Space);
    settle();
    auto* chip = find<PathChip>(QStringLiteral("protected.chip.") + kept);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), chip->removeButton());
    auto* area = view->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(QRect(area->viewport()->mapToGlobal(QPoint()), area->viewport()->size())
                    .contains(QRect(chip->mapToGlobal(QPoint()), chip->size())));
}

// The language note says that scan results are in the new language, and that the rest follows at
// the next start, only once the file holds the choice: not while it is not saved, nor after it
// was dropped; once the lock is let go and the file takes it, it does.

// What the record of changes not saved leads to is shown on rows of its own kind. A change kept
// from the last run that would let more go says it waits for the user's press, with both buttons;
// the record this copy left behind (a drop it could not take: something stands in its place now)
// says what the next start finds, and offers Try again only: only writing it again mends it.
TEST_F(SettingsScreen, TheRecordLeftBehindOffersTryAgainOnlyAndAWideningKeptChangeWaitsForThePress)
{
    ASSERT_TRUE(store->setBoolean(Preferences::onboardedKey, true));
    const QString registry = environment->home.dir(QStringLiteral("Registry"));
    ASSERT_TRUE(preferences->setProtectedPaths({registry}));
    const QString record = NotSavedRecord::beside(preferencesPath()).path();
    const SettingsChanges::Asked stop{QStringLiteral("Stop protecting ~/Registry"), Preferences::protectedPathsKey,
                                      registry, false};
    ASSERT_TRUE(NotSavedRecord(record).write({stop}));
    show();
    SettingsChanges& changes = model->settingsChanges();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return changes.standing().size() == 1 && !changes.writesPending();
        },
        10000));
    ASSERT_TRUE(changes.standing().first().waitsForUser);
    settle();
    const QList<QWidget*> kept = notSavedRows(QStringLiteral("protectedSection"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first()
                    ->findChild<StyledLabel*>(QStringLiteral("sentence"))
                    ->text()
                    .startsWith(QStringLiteral("Stop protecting ~/Registry was not saved when Plenwick last ended, "
                                               "and would let more go")));
    for (const char* which : {"retry", "drop"})
        EXPECT_TRUE(kept.first()->findChild<QAbstractButton*>(QString::fromLatin1(which))->isVisibleTo(view.get()))
            << which;

    // Dropped while something stands in the record's place: the record cannot follow.
    ASSERT_TRUE(QFile::remove(record));
    ASSERT_TRUE(QDir().mkpath(record + QStringLiteral("/inside")));
    QAbstractButton* drop = kept.first()->findChild<QAbstractButton*>(QStringLiteral("drop"));
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return changes.standing().size() == 1
                && changes.standing().first().record == SettingsChanges::RecordTrouble::left;
        },
        10000));
    QCursor::setPos(view->mapToGlobal(QPoint(-50, -50)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return notSavedRows(QStringLiteral("protectedSection")).isEmpty()
                && notSavedRows(QStringLiteral("automation")).size() == 1;
        },
        10000));
    QWidget* left = notSavedRows(QStringLiteral("automation")).first();
    EXPECT_TRUE(left->findChild<StyledLabel*>(QStringLiteral("sentence"))
                    ->text()
                    .startsWith(QStringLiteral("~/.config/Plenwick/changes-not-saved.json stands where a plain file "
                                               "should be")));
    EXPECT_TRUE(left->findChild<QAbstractButton*>(QStringLiteral("retry"))->isVisibleTo(view.get()));
    EXPECT_FALSE(left->findChild<QAbstractButton*>(QStringLiteral("drop"))->isVisibleTo(view.get()));
    // A reader hears the list it stands in named after the record, not as a change the user made.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(find(QStringLiteral("automation.notSaved")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("The record of your changes not saved needs attention"));
    ASSERT_TRUE(QDir(record).removeRecursively());
}

TEST_F(SettingsScreen, TheLanguageNoteShowsOnlyOnceTheFileHoldsTheChoice)
{
    show();
    std::optional<testkit::ForeignLock> held;
    ASSERT_NO_FATAL_FAILURE(keepLock(held));
    const testkit::ShortLockWait wait(std::chrono::milliseconds(200));
    auto* picker = find<QComboBox>(QStringLiteral("language.picker"));
    const int french = picker->findText(QStringLiteral("Français"));
    Q_EMIT picker->activated(french);
    EXPECT_FALSE(shows(QStringLiteral("language.restartNote"))) << "asked for, not saved yet";
    settle();
    ASSERT_EQ(notSaved(QStringLiteral("languageSection")).size(), 1);
    EXPECT_FALSE(shows(QStringLiteral("language.restartNote"))) << "not saved";
    QAbstractButton* drop = notSavedButton(QStringLiteral("languageSection"), QStringLiteral("drop"));
    ASSERT_NE(drop, nullptr);
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->rect().center());
    settle();
    EXPECT_FALSE(shows(QStringLiteral("language.restartNote"))) << "dropped";
    EXPECT_EQ(view->state().language, std::nullopt);

    Q_EMIT picker->activated(french);
    settle();
    EXPECT_FALSE(shows(QStringLiteral("language.restartNote")));
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->settingsChanges().standing().isEmpty(); }, 20000));
    settle();
    EXPECT_EQ(stored(Preferences::languageKey), QJsonValue(QStringLiteral("fr")));
    EXPECT_TRUE(shows(QStringLiteral("language.restartNote"))) << "the file holds it";
}

TEST_F(SettingsScreen, TheScheduleItsCadenceAndAutomaticClean)
{
    show();
    const int starts = schedule->starts;
    EXPECT_FALSE(shows(QStringLiteral("automation.cadence")));
    EXPECT_FALSE(shows(QStringLiteral("automation.autoClean")));
    click(QStringLiteral("automation.scheduledScans"));
    EXPECT_EQ(stored(Preferences::scheduledScansKey), QJsonValue(true));
    EXPECT_TRUE(shows(QStringLiteral("automation.cadence")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return schedule->starts == starts + 1; }, 5000));
    EXPECT_EQ(desktop->requests, 1); // asked first, since nobody had been asked

    click(QStringLiteral("automation.autoClean"));
    EXPECT_EQ(stored(Preferences::autoCleanKey), QJsonValue(true));

    // The cadence restarts the scheduler once, at once.
    auto* cadence = find<QComboBox>(QStringLiteral("automation.cadence"));
    EXPECT_EQ(cadence->currentText(), QStringLiteral("Every week"));
    QTest::keyClick(cadence, Qt::Key_Down);
    EXPECT_EQ(stored(Preferences::cadenceKey), QJsonValue(QStringLiteral("monthly")));
    EXPECT_EQ(schedule->starts, starts + 2);

    // Off clears automatic clean and hides its rows.
    click(QStringLiteral("automation.scheduledScans"));
    EXPECT_EQ(stored(Preferences::scheduledScansKey), QJsonValue(false));
    EXPECT_EQ(stored(Preferences::autoCleanKey), QJsonValue(false));
    EXPECT_FALSE(isOn(QStringLiteral("automation.autoClean")));
    EXPECT_FALSE(shows(QStringLiteral("automation.autoClean")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return schedule->starts == starts + 3; }, 5000));
}

TEST_F(SettingsScreen, AlertsLastRunAndClearingTheTrend)
{
    const QDateTime run = QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc());
    preferences->setLastScheduledRun(run);
    preferences->setScheduledScansEnabled(true);
    store->setText(StorageTrend::storageKey, QStringLiteral("[]"));
    show();
    EXPECT_EQ(labelText(QStringLiteral("automation.lastRun")),
              QStringLiteral("Last scheduled run ") + DateText::abbreviatedDateShortTime(run));
    click(QStringLiteral("automation.lowDiskAlerts"));
    EXPECT_EQ(stored(Preferences::lowDiskAlertsKey), QJsonValue(true));
    click(QStringLiteral("automation.clearTrend"));
    // Cleared on a thread of the model's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored(StorageTrend::storageKey).isUndefined(); }, 10000));
    click(QStringLiteral("automation.scheduledScans"));
    EXPECT_FALSE(shows(QStringLiteral("automation.lastRun")));
}

// A reader hears each control as what it is: a switch by its row's title, a button by the words
// it shows ("Clear trend", not the row's "Storage trends"), a picker by its value, labelled by
// the words beside it.
TEST_F(SettingsScreen, ControlsReadAsTheirWordsAndPickersAsLabelledValues)
{
    preferences->setScheduledScansEnabled(true);
    show();
    const auto reader = [&](const QString& name) { return QAccessible::queryAccessibleInterface(find(name)); };
    EXPECT_EQ(reader(QStringLiteral("automation.clearTrend"))->text(QAccessible::Name), QStringLiteral("Clear trend"));
    EXPECT_EQ(reader(QStringLiteral("automation.lowDiskAlerts"))->text(QAccessible::Name),
              QStringLiteral("Low disk alerts"));

    struct Case {
        const char* picker;
        const char* label;
    };
    const Case cases[] = {{"language.picker", "Interface language"}, {"automation.cadence", "How often"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        auto* picker = find<QComboBox>(QString::fromLatin1(c.picker));
        ASSERT_NE(picker, nullptr);
        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(picker);
        EXPECT_EQ(combo->role(), QAccessible::ComboBox);
        EXPECT_EQ(combo->text(QAccessible::Name), picker->currentText());
        EXPECT_EQ(combo->text(QAccessible::Value), picker->currentText());
        const auto labels = combo->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first().second, QAccessible::Label);
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), QString::fromUtf8(c.label));
        // Its list, with the items, only while it is open: closed, nothing of it shows.
        EXPECT_EQ(combo->childCount(), 0);
        picker->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->view()->isVisible(); }, 2000));
        ASSERT_EQ(combo->childCount(), 1);
        EXPECT_EQ(combo->child(0)->object(), static_cast<QObject*>(picker->view()));
        EXPECT_TRUE(combo->state().expanded);
        picker->hidePopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->view()->isVisible(); }, 2000));
        EXPECT_EQ(combo->childCount(), 0);
        EXPECT_TRUE(combo->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }
}

TEST_F(SettingsScreen, AScheduledRunThatBrokeOffIsShownAsFailedUntilARunEndsAnotherWay)
{
    preferences->setScheduledScansEnabled(true);
    show();
    model->setShowOnboarding(false);
    model->refreshSchedule();
    const auto finishRun = [&](bool failed) {
        ASSERT_TRUE(schedule->canRunFromAnotherThread());
        Scheduler::Outcome outcome;
        outcome.failed = failed;
        std::thread([&] { schedule->finish(outcome); }).join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->backgroundBusy(); }, 5000));
    };
    EXPECT_FALSE(shows(QStringLiteral("automation.runFailed")));
    finishRun(true);
    EXPECT_EQ(labelText(QStringLiteral("automation.runFailed")),
              QStringLiteral("The last scheduled run stopped with an error. The next one tries again."));
    EXPECT_EQ(find<StyledLabel>(QStringLiteral("automation.runFailed"))->color(), Palette::warn);
    finishRun(false);
    EXPECT_FALSE(shows(QStringLiteral("automation.runFailed")));
}

// An automatic clean held back is said in the automation card until a run cleans again.
TEST_F(SettingsScreen, AnAutomaticCleanHeldBackIsSaidUntilARunCleansAgain)
{
    preferences->setScheduledScansEnabled(true);
    preferences->setAutoCleanEnabled(true);
    show();
    model->setShowOnboarding(false);
    model->refreshSchedule();
    const auto finishRun = [&](const Scheduler::Outcome& outcome) {
        ASSERT_TRUE(schedule->canRunFromAnotherThread());
        std::thread([&] { schedule->finish(outcome); }).join();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->backgroundBusy(); }, 5000));
    };
    EXPECT_FALSE(shows(QStringLiteral("automation.heldBack")));
    Scheduler::Outcome heldBack;
    const QString history = home() + QStringLiteral("/.local/share/Plenwick/history.json");
    heldBack.heldBack = Scheduler::HeldBack{Scheduler::HeldBack::Cause::history, history};
    finishRun(heldBack);
    EXPECT_EQ(labelText(QStringLiteral("automation.heldBack")),
              QStringLiteral("Nothing was removed: the history %1 cannot be read, or cannot record more. The automatic "
                             "clean-up waits until it can.")
                  .arg(history));
    EXPECT_EQ(find<StyledLabel>(QStringLiteral("automation.heldBack"))->color(), Palette::warn);

    Scheduler::Outcome cleaned;
    cleaned.receipt = Receipt{QUuid::createUuid(), CalendarClock().nowInWholeSeconds(), {}, false};
    finishRun(cleaned);
    EXPECT_FALSE(shows(QStringLiteral("automation.heldBack")));
}

TEST_F(SettingsScreen, OpenAtLoginWritesAValidAutostartEntryAndRemovesIt)
{
    show();
    const QString entry = configHome() + QStringLiteral("/autostart/com.plenwick.Plenwick.desktop");
    click(QStringLiteral("automation.openAtLogin"));
    EXPECT_TRUE(isOn(QStringLiteral("automation.openAtLogin")));
    ASSERT_TRUE(QFile::exists(entry));
    const ProgramOutput validation = runProgram(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validation.status, 0) << validation.out.toStdString();
    EXPECT_TRUE(validation.out.trimmed().isEmpty()) << validation.out.toStdString();
    EXPECT_TRUE(readBytes(entry).contains("Exec=\"/opt/Plen wick/plen%%wick\"\n"));
    EXPECT_FALSE(shows(QStringLiteral("automation.loginError")));

    click(QStringLiteral("automation.openAtLogin"));
    EXPECT_FALSE(isOn(QStringLiteral("automation.openAtLogin")));
    EXPECT_FALSE(QFile::exists(entry));

    // A file where the folder should be: the system's words, and the switch on the real state.
    ASSERT_TRUE(QDir(configHome() + QStringLiteral("/autostart")).removeRecursively());
    environment->home.write(QStringLiteral(".config/autostart"), "in the way");
    click(QStringLiteral("automation.openAtLogin"));
    EXPECT_EQ(labelText(QStringLiteral("automation.loginError")),
              QStringLiteral("Could not change Open at login: ") + configHome()
                  + QStringLiteral("/autostart: Not a directory"));
    EXPECT_FALSE(isOn(QStringLiteral("automation.openAtLogin")));
}

TEST_F(SettingsScreen, FullDiskAccessIsProbedAtStartAndOnActivationOnly)
{
    access = false;
    show();
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(labelText(QStringLiteral("permissions.status")), QStringLiteral("Full Disk Access is off"));
    EXPECT_TRUE(shows(QStringLiteral("permissions.openSettings")));
    EXPECT_FALSE(shows(QStringLiteral("permissions.quitAndReopen")));

    click(QStringLiteral("permissions.openSettings"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(FullDiskAccess::settingsURL())});
    EXPECT_TRUE(shows(QStringLiteral("permissions.quitAndReopen")));
    click(QStringLiteral("modules.switch.docker")); // a redraw probes nothing
    EXPECT_EQ(probes, 1);

    access = true;
    activate();
    EXPECT_EQ(probes, 2);
    // Granted, the card says what is true on Linux.
    EXPECT_EQ(labelText(QStringLiteral("permissions.status")),
              QStringLiteral("Plenwick reads what your account can read"));
    EXPECT_FALSE(shows(QStringLiteral("permissions.openSettings")));
    EXPECT_FALSE(shows(QStringLiteral("permissions.quitAndReopen")));

    access = false;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(probes, 2);
    activate();
    EXPECT_TRUE(shows(QStringLiteral("permissions.quitAndReopen"))); // sent earlier: the hint is back
    click(QStringLiteral("permissions.quitAndReopen"));
    EXPECT_EQ(relaunches, 1);

    // This platform's own probe has nothing to probe: access reads as on.
    AppModel::Services platform = services();
    platform.desktop.fullDiskAccess = {};
    AppModel platformModel(platform);
    SettingsView platformView(platformModel);
    EXPECT_EQ(platformView.findChild<StyledLabel*>(QStringLiteral("permissions.status"))->text(),
              QStringLiteral("Plenwick reads what your account can read"));
}

TEST_F(SettingsScreen, TheAccessCardCountsWhatTheLastScanCouldNotRead)
{
    show();
    EXPECT_EQ(labelText(QStringLiteral("permissions.explanation")),
              QStringLiteral(
                  "Folders your account cannot read are left out and named, and the scan then counts as partial."));
    ScanReport report = reportOf({finding(QStringLiteral("a"), ModuleID::docker, Classification::safe, 1000)});
    ModuleResult system(ModuleID::system, {}, {}, true);
    for (const char* path : {"/home/u/private", "/home/u/.cache/locked"})
        system.unreachable.append(
            UnreachableLocation(QString::fromLatin1(path), UnreachableLocation::Reason::permissionDenied, QString()));
    report.modules.append(system);
    model->setReport(report);
    EXPECT_EQ(labelText(QStringLiteral("permissions.explanation")),
              QStringLiteral("The last scan could not read 2 folders, so its totals leave them out."));
    model->setReport(reportOf({}));
    EXPECT_EQ(labelText(QStringLiteral("permissions.explanation")),
              QStringLiteral(
                  "Folders your account cannot read are left out and named, and the scan then counts as partial."));
}

TEST_F(SettingsScreen, AnUnconfiguredBuildSaysItCannotUpdateAndNamesNoContact)
{
    show();
    auto labels = view->findChildren<StyledLabel*>();
    auto has = [&](const QString& text) {
        return std::any_of(labels.begin(), labels.end(), [&](StyledLabel* l) { return l->text() == text; });
    };
    EXPECT_TRUE(has(QStringLiteral("This build cannot update itself")));
    EXPECT_TRUE(has(QStringLiteral("Install a released build to receive fixes.")));
    EXPECT_EQ(find(QStringLiteral("updates.checkNow")), nullptr);
    EXPECT_EQ(find(QStringLiteral("updates.automaticChecks")), nullptr);
    EXPECT_EQ(find(QStringLiteral("privacy.contacts")), nullptr);

    auto* more = find<WhyDisclosure>(QStringLiteral("privacy.more"));
    EXPECT_FALSE(more->isExpanded());
    QTest::mouseClick(more->findChild<QAbstractButton*>(QStringLiteral("disclosureTitle")), Qt::LeftButton);
    EXPECT_TRUE(view->state().showsPrivacyDetail);
}

TEST_F(SettingsScreen, AConfiguredUpdaterSwitchesChecksAndChecksNow)
{
    auto* controller = new FakeController;
    auto automatic = controller->automatic;
    std::unique_ptr<UpdateController> owned(controller);
    updater = std::make_unique<Updater>(
        [](const QString& key) -> std::optional<QVariant> {
            if (key == Updater::feedURLKey)
                return QVariant(QStringLiteral("https://updates.example.org/feed.xml"));
            return QVariant(QStringLiteral("key"));
        },
        QStringList(), [&owned] { return std::move(owned); }, 50);
    show();
    EXPECT_TRUE(isOn(QStringLiteral("updates.automaticChecks")));
    click(QStringLiteral("updates.automaticChecks"));
    EXPECT_FALSE(*automatic);
    EXPECT_FALSE(isOn(QStringLiteral("updates.automaticChecks")));

    EXPECT_EQ(labelText(QStringLiteral("updates.lastCheck")), QStringLiteral("Not checked yet"));
    auto* check = find<QAbstractButton>(QStringLiteral("updates.checkNow"));
    EXPECT_EQ(check->text(), QStringLiteral("Check now"));
    click(QStringLiteral("updates.checkNow"));
    EXPECT_EQ(check->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return check->isEnabled(); }, 5000));
    EXPECT_EQ(check->text(), QStringLiteral("Check now"));
    EXPECT_EQ(labelText(QStringLiteral("updates.lastCheck")),
              QStringLiteral("Last checked ")
                  + DateText::abbreviatedDateShortTime(QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc())));
    EXPECT_EQ(labelText(QStringLiteral("privacy.contacts")),
              QStringLiteral("Plenwick contacts updates.example.org only for:"));
}

TEST_F(SettingsScreen, ChoosingALanguageWritesBothKeysSwitchesTheEngineAndKeepsTheNote)
{
    store->setText(Preferences::languageKey, QStringLiteral("xx")); // unsupported: no choice
    show();
    auto* picker = find<QComboBox>(QStringLiteral("language.picker"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Same as the system"));
    EXPECT_FALSE(shows(QStringLiteral("language.restartNote")));

    // "Same as macOS" again: nothing at all, the unsupported value stays.
    Q_EMIT picker->activated(0);
    EXPECT_EQ(stored(Preferences::languageKey), QJsonValue(QStringLiteral("xx")));
    EXPECT_FALSE(shows(QStringLiteral("language.restartNote")));

    const int french = picker->findText(QStringLiteral("Français"));
    ASSERT_EQ(french, 4);
    picker->setCurrentIndex(french);
    Q_EMIT picker->activated(french);
    EXPECT_EQ(stored(Preferences::languageKey), QJsonValue(QStringLiteral("fr")));
    EXPECT_EQ(stored(Preferences::appleLanguagesKey), list({QStringLiteral("fr")}));
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::optional<QString>(QStringLiteral("fr")));
    EXPECT_TRUE(shows(QStringLiteral("language.restartNote")));

    // The same choice again writes nothing (a write would put a new file in place).
    const auto before = PathIdentity::read(preferencesPath());
    Q_EMIT picker->activated(french);
    EXPECT_EQ(PathIdentity::read(preferencesPath()), before);

    Q_EMIT picker->activated(0);
    EXPECT_TRUE(stored(Preferences::languageKey).isUndefined());
    EXPECT_TRUE(stored(Preferences::appleLanguagesKey).isUndefined());
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::nullopt);
    EXPECT_TRUE(shows(QStringLiteral("language.restartNote")));
}

TEST_F(SettingsScreen, StillPicturesShowLookAlikesOfThePickers)
{
    preferences->setScheduledScansEnabled(true);
    show();
    ViewEnvironment::setSnapshotting(view.get(), true);
    auto standIns = view->findChildren<PopUpStandIn*>();
    QStringList shown;
    for (PopUpStandIn* standIn : standIns)
        if (standIn->isVisibleTo(view.get()))
            shown.append(standIn->text());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Every week"), QStringLiteral("Same as the system")}));
    EXPECT_FALSE(shows(QStringLiteral("automation.cadence")));
    EXPECT_FALSE(shows(QStringLiteral("language.picker")));
    for (PopUpStandIn* standIn : standIns)
        if (standIn->text() == QStringLiteral("Every week")) {
            EXPECT_EQ(standIn->sizeHint().width(), 130);
        }
}

} // namespace
} // namespace plenwick
