#include "Screens/MenuBar/TrayItem.h"

#include "AppModel.h"
#include "DesignSystem/BrandMark.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <functional>

namespace plenwick {

namespace {

// How soon after the panel closed because the program lost the keyboard a click on the icon is
// the click that took it away: that click closes the panel, it does not open it again.
constexpr qint64 kClosingClickMs = 400;

// Makes the tray's panel close as a popup menu does, though it is a window a reader can enter
// (Qt's bridge to assistive technologies leaves popup windows out): a press on another of the
// program's windows (the press on the icon that closes it opening nothing), Escape (the panel's
// own), or the panel losing the keyboard, to another window or another program.
class PanelCloser : public QObject {
public:
    PanelCloser(QWidget* panel, std::function<void()> closedByDeactivation)
        : QObject(panel), m_panel(panel), m_closedByDeactivation(std::move(closedByDeactivation))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Closing for any other reason hands the keyboard back too; that is no click elsewhere.
        if (watched == m_panel && type == QEvent::Close)
            m_closing = true;
        if (watched == m_panel && type == QEvent::WindowDeactivate && m_panel->isVisible() && !m_closing) {
            // Only a click outside the program can be the click on the icon; the keyboard going
            // to another of its windows (Open Plenwick bringing the main window forward) leaves
            // the next click on the icon free to open the panel again.
            if (!QApplication::activeWindow())
                m_closedByDeactivation();
            m_panel->close();
            return false;
        }
        auto* target = qobject_cast<QWidget*>(watched);
        if (type != QEvent::MouseButtonPress || !target || !m_panel->isVisible() || target == m_panel
            || m_panel->isAncestorOf(target))
            return false;
        m_panel->close();
        // The press that closed the panel does nothing else: on the icon, it would open it again.
        return target->inherits("QSystemTrayIconSys");
    }

private:
    QWidget* m_panel;
    std::function<void()> m_closedByDeactivation;
    bool m_closing = false;
};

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
    if (m_sinceDeactivationClose.isValid() && m_sinceDeactivationClose.elapsed() < kClosingClickMs) {
        m_sinceDeactivationClose.invalidate();
        return;
    }
    auto* popover = new MenuBarPopover(m_model, m_actions);
    popover->setObjectName(QStringLiteral("trayPopover"));
    // A window of its own, not a popup: a reader finds it, named as the item, and enters it.
    popover->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    new PanelCloser(popover, [this] { m_sinceDeactivationClose.start(); });
    popover->setFixedHeight(popover->heightForWidth(MenuBarPopover::kWidth));
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft(), QSize(1920, 1080));
    popover->move(MenuBarLogic::popoverOrigin(anchor, popover->size(), area));
    m_popover = popover;
    m_sinceDeactivationClose.invalidate();
    popover->show();
    // The keyboard goes in with the pointer, as it goes into a menu.
    popover->raise();
    popover->activateWindow();
    popover->takeKeyboard();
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
