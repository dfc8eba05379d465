#include "Screens/MenuBar/TrayItem.h"

#include "AppModel.h"
#include "DesignSystem/BrandMark.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace plenwick {

namespace {

} // namespace

bool TrayItem::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayItem::TrayItem(AppModel& model, MenuBarPopover::Actions actions, QObject* parent)
    : QObject(parent), m_model(model), m_actions(std::move(actions)), m_icon(new QSystemTrayIcon(this)),
      m_menu(new QMenu)
{
    m_iconAppearance = ViewEnvironment::systemAppearance();
    m_icon->setIcon(MenuBarMark::image(m_iconAppearance));
    connect(&ViewEnvironment::appearanceNotifier(), &AppearanceNotifier::changed, this, &TrayItem::refreshIcon);
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        const QRect geometry = m_icon->geometry();
        togglePopover(geometry.isValid() ? geometry : QRect(QCursor::pos(), QSize(1, 1)));
    });
    for (auto signal : {&AppModel::reportChanged, &AppModel::isScanningChanged, &AppModel::canScanChanged})
        connect(&m_model, signal, this, &TrayItem::refresh);
    refresh();
}

TrayItem::~TrayItem()
{
    delete m_popover;
    delete m_menu;
}

void TrayItem::show()
{
    if (isAvailable())
        m_icon->show();
}

void TrayItem::togglePopover(const QRect& anchor)
{
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto* popover = new MenuBarPopover(m_model, m_actions);
    popover->setObjectName(QStringLiteral("trayPopover"));
    popover->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFixedHeight(popover->heightForWidth(MenuBarPopover::kWidth));
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), QSize(1920, 1080));
    popover->move(MenuBarLogic::popoverOrigin(anchor, popover->size(), area));
    m_popover = popover;
    popover->show();
}

void TrayItem::refreshIcon()
{
    // The panel is the desktop's: its appearance, not one the program forces on its windows.
    const Appearance panel = ViewEnvironment::systemAppearance();
    if (panel == m_iconAppearance)
        return;
    m_iconAppearance = panel;
    m_icon->setIcon(MenuBarMark::image(panel));
}

void TrayItem::refresh()
{
    m_icon->setToolTip(MenuBarLogic::accessibilityLabel(m_model));
    m_menu->clear();
    QAction* open = m_menu->addAction(text("Open Plenwick"));
    open->setObjectName(QStringLiteral("trayOpenAction"));
    connect(open, &QAction::triggered, this, [this] {
        if (m_actions.openWindow)
            m_actions.openWindow();
    });
    if (m_model.isScanning()) {
        QAction* cancel = m_menu->addAction(text("Cancel scan"));
        cancel->setObjectName(QStringLiteral("trayCancelScanAction"));
        connect(cancel, &QAction::triggered, &m_model, &AppModel::cancelScan);
    } else {
        QAction* scan = m_menu->addAction(text("Scan again"));
        scan->setObjectName(QStringLiteral("trayScanAgainAction"));
        scan->setEnabled(m_model.canScan());
        connect(scan, &QAction::triggered, &m_model, [this] { m_model.startScan(); });
    }
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(text("Quit"));
    quit->setObjectName(QStringLiteral("trayQuitAction"));
    connect(quit, &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
}

} // namespace plenwick
