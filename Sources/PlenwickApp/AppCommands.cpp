/*
 * Builds the menu bar from a table of rows, creating each menu the first time a row names it and
 * wiring each action's triggered signal straight to one member function. Actions are found again
 * by objectName under the menu bar, so refresh() and callers keep no stored pointers, and an
 * action left out of the table simply reads as nullptr. Enablement of the scan, cancel and update
 * actions is worked out again from the model and the updater whenever one of three change signals
 * fires, and once at construction.
 */
#include "AppCommands.h"

#include "AppModel.h"
#include "ProgramFacts.h"
#include "InterfaceText.h"
#include "Support/TextMarker.h"
#include "Updater.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace plenwick {

namespace {

} // namespace

AppCommands::AppCommands(AppModel& model, Updater& updater, Window window, QMenuBar* menuBar, QObject* parent)
    : QObject(parent), m_model(model), m_updater(updater), m_window(std::move(window)), m_menuBar(menuBar)
{
    // One row of the menu table: a null name drops the row but still creates its menu, an empty
    // name adds a separator, and any other name becomes the action's objectName.
    struct Item {
        QString menu;
        const char* name; // empty: a divider
        QString title;
        QKeySequence shortcut;
        void (AppCommands::*effect)();
    };
    // "Check for Updates…" is left out entirely, not merely disabled, when no feed is declared.
    const bool updates = checkForUpdatesShown(m_updater);
    const Item items[] = {
        {PLENWICK_TEXT("File"), "openPlenwickAction", PLENWICK_TEXT("Open Plenwick"),
         QKeySequence(Qt::CTRL | Qt::Key_O), &AppCommands::openPlenwick},
        {PLENWICK_TEXT("File"), "settingsAction", PLENWICK_TEXT("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
         &AppCommands::showSettings},
        {PLENWICK_TEXT("File"), "", QString(), {}, nullptr},
        {PLENWICK_TEXT("File"), "quitAction", PLENWICK_TEXT("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
         &AppCommands::quit},
        {PLENWICK_TEXT("Scan"), "scanAgainAction", PLENWICK_TEXT("Scan again"), QKeySequence(Qt::CTRL | Qt::Key_R),
         &AppCommands::scanAgain},
        {PLENWICK_TEXT("Scan"), "cancelScanAction", PLENWICK_TEXT("Cancel scan"),
         QKeySequence(Qt::CTRL | Qt::Key_Period), &AppCommands::cancelScan},
        {PLENWICK_TEXT("Scan"), "", QString(), {}, nullptr},
        {PLENWICK_TEXT("Scan"), "searchAction", PLENWICK_TEXT("Search caches and projects"),
         QKeySequence(Qt::CTRL | Qt::Key_K), &AppCommands::searchCachesAndProjects},
        {PLENWICK_TEXT("Help"),
         updates ? "checkForUpdatesAction" : nullptr,
         PLENWICK_TEXT("Check for Updates…"),
         {},
         &AppCommands::checkForUpdates},
        {PLENWICK_TEXT("Help"), "aboutAction", PLENWICK_TEXT("About Plenwick"), {}, &AppCommands::showAbout},
    };
    QHash<QString, QMenu*> menus;
    for (const Item& item : items) {
        const QString menuKey = item.menu;
        // The reference into the hash makes a null entry on first lookup, so each menu is added
        // once, in table order; its objectName is the untranslated key lowercased, "Scan" giving
        // "scanMenu".
        QMenu*& menu = menus[menuKey];
        if (!menu) {
            menu = menuBar->addMenu(plenwick::text(item.menu));
            menu->setObjectName(menuKey.toLower() + QStringLiteral("Menu"));
        }
        // With no update feed the Help row is null here, yet Help was created above, so About
        // still has its menu.
        if (!item.name)
            continue;
        if (!*item.name) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(plenwick::text(item.title));
        action->setObjectName(QString::fromUtf8(item.name));
        action->setShortcut(item.shortcut);
        connect(action, &QAction::triggered, this, item.effect);
    }

    // These three signals are the only inputs of enablement; the call below sets the first state
    // before any of them fires.
    for (auto signal : {&AppModel::canScanChanged, &AppModel::isScanningChanged})
        connect(&m_model, signal, this, &AppCommands::refresh);
    connect(&m_updater, &Updater::isCheckingNowChanged, this, &AppCommands::refresh);
    refresh();
}

QAction* AppCommands::action(const QString& name) const
{
    return m_menuBar->findChild<QAction*>(name);
}

bool AppCommands::scanAgainEnabled(const AppModel& model)
{
    return model.canScan();
}

bool AppCommands::cancelScanEnabled(const AppModel& model)
{
    return model.isScanning();
}

bool AppCommands::checkForUpdatesShown(const Updater& updater)
{
    return updater.isConfigured();
}

bool AppCommands::checkForUpdatesEnabled(const Updater& updater)
{
    return !updater.isCheckingNow();
}

void AppCommands::refresh()
{
    // Each lookup is checked because checkForUpdatesAction exists only when the updater is
    // configured.
    if (QAction* a = action(QStringLiteral("scanAgainAction")))
        a->setEnabled(scanAgainEnabled(m_model));
    if (QAction* a = action(QStringLiteral("cancelScanAction")))
        a->setEnabled(cancelScanEnabled(m_model));
    if (QAction* a = action(QStringLiteral("checkForUpdatesAction")))
        a->setEnabled(checkForUpdatesEnabled(m_updater));
}

void AppCommands::openPlenwick()
{
    // An empty window callback makes the command do nothing.
    if (m_window.open)
        m_window.open();
}

void AppCommands::showSettings()
{
    m_model.showRoute(Route::settings);
    // The route is set first so the window comes forward already showing Settings.
    openPlenwick();
}

void AppCommands::quit()
{
    if (m_window.quit)
        m_window.quit();
}

void AppCommands::scanAgain()
{
    m_model.rescanCurrentView();
}

void AppCommands::cancelScan()
{
    m_model.cancelScan();
}

void AppCommands::searchCachesAndProjects()
{
    openPlenwick();
    m_model.focusSearch();
}

void AppCommands::checkForUpdates()
{
    m_updater.checkForUpdates();
}

QString AppCommands::creditsText()
{
    return text("Developer storage, explained. Scans and history stay on this Mac.\n\nProvided without warranty. "
                "You choose what is removed — keep a backup you trust. See TERMS.md.");
}

void AppCommands::showAbout()
{
    // Heap-allocated and deleted on close; open() shows it window-modal and returns at once, and
    // without a parent callback the box has no parent.
    auto* about = new QMessageBox(m_window.parent ? m_window.parent() : nullptr);
    about->setObjectName(QStringLiteral("about"));
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowTitle(text("About Plenwick"));
    about->setText(QStringLiteral("Plenwick ") + ProgramFacts::version());
    about->setInformativeText(creditsText());
    about->setStandardButtons(QMessageBox::Ok);
    about->open();
}

} // namespace plenwick
