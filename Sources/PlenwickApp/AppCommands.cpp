#include "AppCommands.h"

#include "AppModel.h"
#include "InterfaceStrings.h"
#include "Platform/AppBundle.h"
#include "Updater.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace plenwick {

namespace {

QString text(const char* key)
{
    return InterfaceStrings::localized(QString::fromUtf8(key));
}

} // namespace

AppCommands::AppCommands(AppModel& model, Updater& updater, Window window, QMenuBar* menuBar, QObject* parent)
    : QObject(parent), m_model(model), m_updater(updater), m_window(std::move(window)), m_menuBar(menuBar)
{
    QMenu* file = menuBar->addMenu(text("File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    add(file, QStringLiteral("openPlenwickAction"), text("Open Plenwick"), QKeySequence(Qt::CTRL | Qt::Key_O),
        &AppCommands::openPlenwick);
    add(file, QStringLiteral("settingsAction"), text("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
        &AppCommands::showSettings);
    file->addSeparator();
    QAction* quit = add(file, QStringLiteral("quitAction"), text("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), nullptr);
    connect(quit, &QAction::triggered, this, [this] {
        if (m_window.quit)
            m_window.quit();
    });

    QMenu* scan = menuBar->addMenu(text("Scan"));
    scan->setObjectName(QStringLiteral("scanMenu"));
    add(scan, QStringLiteral("scanAgainAction"), text("Scan again"), QKeySequence(Qt::CTRL | Qt::Key_R),
        &AppCommands::scanAgain);
    add(scan, QStringLiteral("cancelScanAction"), text("Cancel scan"), QKeySequence(Qt::CTRL | Qt::Key_Period),
        &AppCommands::cancelScan);
    scan->addSeparator();
    add(scan, QStringLiteral("searchAction"), text("Search caches and projects"), QKeySequence(Qt::CTRL | Qt::Key_K),
        &AppCommands::searchCachesAndProjects);

    QMenu* help = menuBar->addMenu(text("Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    // Left out entirely, not merely disabled, when no update feed is declared.
    if (checkForUpdatesShown(m_updater))
        add(help, QStringLiteral("checkForUpdatesAction"), text("Check for Updates…"), QKeySequence(),
            &AppCommands::checkForUpdates);
    add(help, QStringLiteral("aboutAction"), text("About Plenwick"), QKeySequence(), &AppCommands::showAbout);

    for (auto signal : {&AppModel::canScanChanged, &AppModel::isScanningChanged})
        connect(&m_model, signal, this, &AppCommands::refresh);
    connect(&m_updater, &Updater::isCheckingNowChanged, this, &AppCommands::refresh);
    refresh();
}

QAction* AppCommands::add(QMenu* menu, const QString& name, const QString& title, const QKeySequence& shortcut,
                          void (AppCommands::*effect)())
{
    QAction* action = menu->addAction(title);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    if (effect)
        connect(action, &QAction::triggered, this, effect);
    return action;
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
    if (QAction* a = action(QStringLiteral("scanAgainAction")))
        a->setEnabled(scanAgainEnabled(m_model));
    if (QAction* a = action(QStringLiteral("cancelScanAction")))
        a->setEnabled(cancelScanEnabled(m_model));
    if (QAction* a = action(QStringLiteral("checkForUpdatesAction")))
        a->setEnabled(checkForUpdatesEnabled(m_updater));
}

void AppCommands::openPlenwick()
{
    if (m_window.open)
        m_window.open();
}

void AppCommands::showSettings()
{
    m_model.setRoute(Route::settings);
    openPlenwick();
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
    auto* about = new QMessageBox(m_window.parent ? m_window.parent() : nullptr);
    about->setObjectName(QStringLiteral("about"));
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowTitle(text("About Plenwick"));
    about->setText(QStringLiteral("Plenwick ") + AppBundle::version());
    about->setInformativeText(creditsText());
    about->setStandardButtons(QMessageBox::Ok);
    about->open();
}

} // namespace plenwick
