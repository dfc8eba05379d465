#include "Screens/Shell/RootView.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/FocusOrder.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/CleanFlow/CleanSheet.h"
#include "Screens/Cleanup/CleanupView.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/History/HistoryView.h"
#include "Screens/Overview/OverviewView.h"
#include "Screens/Projects/ProjectsView.h"
#include "Screens/Settings/SettingsView.h"
#include "Screens/Shell/Sidebar.h"
#include "SheetPresenter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSplitter>
#include <QSplitterHandle>
#include <QVBoxLayout>
#include <cmath>

namespace plenwick {

namespace {

constexpr int kToolbarHeight = 44;

// The toolbar's strip: the sunken colour with a hairline along its foot.
class ToolbarStrip : public PaintedView {
public:
    using PaintedView::PaintedView;

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillRect(rect(), Palette::sunken.resolved(appearance));
        hairline(painter, QRectF(rect()), Edge::bottom, Palette::hairline.resolved(appearance));
    }
};

// The canvas behind the screens, filled where it is asked for rather than kept as a picture of
// the whole detail.
class Detail : public PaintedView {
public:
    using PaintedView::PaintedView;

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillRect(rect(), Palette::canvas.resolved(appearance));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        draw(painter, appearance());
    }
};

// The line between the columns: the hairline, painted, not the platform's bevel. Painted rather
// than styled: a style sheet on the splitter would put every view under it in Qt's style-sheet
// style, which fills a text field white whatever its palette says.
class HairlineHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::hairline.resolved(this));
    }
    bool event(QEvent* event) override
    {
        if (event->type() == EnvironmentChangeEvent::eventType())
            update();
        return QSplitterHandle::event(event);
    }
};

class ColumnSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new HairlineHandle(orientation(), this); }
};

} // namespace

// The toolbar's button: the quiet accent style, with a symbol before the text when it has one.
class ToolbarButton : public PaintedButton {
public:
    explicit ToolbarButton(QWidget* parent) : PaintedButton(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        FocusRing::attach(this, kRadius);
    }
    void setItem(const RootView::ToolbarItem& item, const QString& symbol)
    {
        setText(item.text);
        setAccessibleName(item.text);
        setEnabled(item.enabled);
        m_symbol = symbol;
        setObjectName(item.kind == RootView::ToolbarItem::Kind::cancelScan ? QStringLiteral("cancelScanButton")
                                                                           : QStringLiteral("rescanButton"));
        setVisible(item.kind != RootView::ToolbarItem::Kind::none);
        updateGeometry();
        invalidate();
    }
    QSize sizeHint() const override
    {
        const qreal symbol = m_symbol.isEmpty() ? 0 : 12 + 6;
        return QSize(int(std::ceil(2 * 12 + symbol + Type::width(Type::label, text()))),
                     int(std::ceil(Type::lineHeight(Type::label) + 2 * 7)));
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.setOpacity(isEnabled() ? (isDown() ? AccentButtonStyle::kPressedOpacity : 1.0) : 0.45);
        const QRectF bounds(rect());
        painter.fillPath(continuousRoundedRect(bounds, kRadius), Palette::hover.resolved(appearance));
        strokeInside(painter, bounds, kRadius, Palette::hairline.resolved(appearance));
        const QColor ink = Palette::primary.resolved(appearance);
        qreal x = 12;
        if (!m_symbol.isEmpty()) {
            Symbols::paint(painter, m_symbol, QRectF(x, (bounds.height() - 12) / 2, 12, 12), ink);
            x += 12 + 6;
        }
        painter.setPen(ink);
        Type::draw(painter, Type::label, QPointF(x, Type::centredBaseline(Type::label, 0, bounds.height())), text());
    }

private:
    static constexpr qreal kRadius = 7;
    QString m_symbol;
};

QWidget* RootView::makeScreen(Route route, AppModel& model)
{
    QWidget* screen = nullptr;
    switch (route) {
    case Route::overview:
        screen = new OverviewView(model);
        break;
    case Route::projects:
        screen = new ProjectsView(model);
        break;
    case Route::cleanup:
        screen = new CleanupView(model);
        break;
    case Route::history:
        screen = new HistoryView(model);
        break;
    case Route::duplicates:
        screen = new DuplicatesView(model);
        break;
    case Route::settings:
        screen = new SettingsView(model);
        break;
    }
    namePage(screen, route);
    return screen;
}

void RootView::namePage(QWidget* screen, Route route)
{
    // The keyboard can stop on the page to scroll it: a reader hears the screen's title there.
    if (auto* scaffold = screen ? screen->findChild<ScreenScaffold*>() : nullptr)
        scaffold->setPageName(routeTitle(route));
}

void RootView::landKeyboard(QWidget* screen)
{
    if (!screen)
        return;
    if (auto* cleanup = qobject_cast<CleanupView*>(screen); cleanup && cleanup->takePendingFocus())
        return;
    if (auto* scaffold = screen->findChild<ScreenScaffold*>())
        scaffold->takeKeyboard();
}

QWidget* RootView::keyboardHome(QWidget* screen)
{
    if (!screen)
        return nullptr;
    if (auto* cleanup = qobject_cast<CleanupView*>(screen))
        if (QWidget* list = cleanup->findingsList())
            return list;
    auto* scaffold = screen->findChild<ScreenScaffold*>();
    return scaffold ? scaffold->page() : nullptr;
}

void RootView::dismissCleanSheet(AppModel& model)
{
    model.dismissCleanSheet();
}

RootView::RootView(AppModel& model, SheetPresenter* sheets, QWidget* parent)
    : QWidget(parent), m_model(model), m_sheets(sheets)
{
    setObjectName(QStringLiteral("RootView"));

    auto* toolbar = new ToolbarStrip(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setFixedHeight(kToolbarHeight);
    auto* toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setContentsMargins(12, 0, 14, 0);
    toolbarLayout->addStretch(1);
    m_toolbarButton = new ToolbarButton(toolbar);
    toolbarLayout->addWidget(m_toolbarButton, 0, Qt::AlignVCenter);
    connect(m_toolbarButton, &QAbstractButton::clicked, this, [this] {
        if (m_model.isScanning())
            m_model.cancelScan();
        else
            m_model.rescanCurrentView();
    });

    m_sidebar = new Sidebar(m_model);
    m_detail = new Detail;
    m_detail->setObjectName(QStringLiteral("detail"));
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new ColumnSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detail);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({Sidebar::startWidth(), 1000});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_splitter, 1);

    connect(&m_model, &AppModel::routeChanged, this, &RootView::showRoute);
    m_prepare.setSingleShot(true);
    m_prepare.setInterval(kPrepareDelayMs);
    connect(&m_prepare, &QTimer::timeout, this, &RootView::prepareOverview);
    connect(&m_model, &AppModel::reportChanged, this, &RootView::schedulePreparation);
    for (auto signal : {&AppModel::routeChanged, &AppModel::isScanningChanged, &AppModel::canScanChanged})
        connect(&m_model, signal, this, &RootView::refreshToolbar);
    connect(&m_model, &AppModel::cleanPhaseChanged, this, &RootView::followCleanPhase);
    if (m_sheets)
        // A sheet whose opener is gone gives the keyboard to the screen's page.
        m_sheets->setKeyboardHome([this] {
            auto* scaffold = m_screen ? m_screen->findChild<ScreenScaffold*>() : nullptr;
            return scaffold ? scaffold->page() : nullptr;
        });
    showRoute();
    refreshToolbar();
    followCleanPhase();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The window opens with the keyboard on the screen, where a reader hears its name and the
    // arrows scroll it, not on the first stop of the window (the toolbar's Rescan, which the next
    // Space would press): the window's keyboard child, which it takes as it becomes active.
    if (!window()->focusWidget())
        landKeyboard(m_screen);
}

void RootView::showRoute()
{
    const Route route = m_model.route();
    setWindowTitle(ShellLogic::windowTitle(route));
    if (m_screen && m_screenRoute == route)
        return;
    // The keyboard leaves with the screen or the sidebar's row that led away (the window's own
    // focus, also while another window is active), but typing in the search field goes on there.
    QWidget* keyboard = window()->focusWidget();
    const bool lands = m_screen && !(keyboard && m_sidebar->searchField()->isAncestorOf(keyboard))
        && keyboard != m_sidebar->searchField();
    // The leaving screen goes once the keyboard has gone from it straight to the new one: hidden
    // first, it would hand the keyboard on through the window (to the toolbar's Rescan); the
    // keyboard taken from it first, a reader would be told of the control that goes.
    QWidget* leaving = std::exchange(m_screen, nullptr);
    const std::pair environment(ViewEnvironment::appearance(this), ViewEnvironment::isSnapshotting(this));
    if (route == Route::overview && m_preparedOverview) {
        // Made ahead and never shown: its first visit takes it as it is.
        m_screen = std::exchange(m_preparedOverview, nullptr);
        m_screenRoute = route;
        m_detail->layout()->addWidget(m_screen);
        m_screen->show();
        if (m_preparedFor != environment)
            ViewEnvironment::notify(m_screen);
        if (lands)
            landKeyboard(m_screen);
    } else {
        m_screen = makeScreen(route, m_model);
        m_screenRoute = route;
        m_detail->layout()->addWidget(m_screen);
        ViewEnvironment::notify(m_screen);
        if (lands) {
            // Shown now rather than at the next turn of the event loop, so that the keyboard can go in.
            m_screen->show();
            landKeyboard(m_screen);
        }
    }
    if (leaving)
        retire(leaving);
    // A finding handed over for the keyboard counts for this visit only.
    m_model.takePendingCleanupFocus();
    schedulePreparation();
}

void RootView::retire(QWidget* screen)
{
    // Where the new screen took no keyboard, the leaving screen's goes nowhere meanwhile: hidden
    // with it, Qt would hand it on through the window before it lands below.
    if (QWidget* keyboard = window()->focusWidget(); keyboard && screen->isAncestorOf(keyboard))
        keyboard->clearFocus();
    // The route often changes inside one of the leaving screen's own handlers (a click on one of
    // its rows): it goes once that handler has returned, out of sight and out of the window's tree
    // until then.
    screen->hide();
    screen->setParent(nullptr);
    screen->deleteLater();
}

bool RootView::focusNextPrevChild(bool next)
{
    // Also where Qt moves the keyboard on from a control that was hidden or disabled: that is
    // no key of the user's, and the reason says so unless a key was the last thing pressed.
    if (QWidget* to = FocusOrder::next(this, window()->focusWidget(), next)) {
        const Qt::FocusReason reason = !FocusRing::keyboardShown() ? Qt::OtherFocusReason
            : next                                                 ? Qt::TabFocusReason
                                                                   : Qt::BacktabFocusReason;
        to->setFocus(reason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void RootView::schedulePreparation()
{
    if (m_model.route() != Route::overview && m_model.report() && !m_preparedOverview && m_sheets
        && !ViewEnvironment::isSnapshotting(this))
        m_prepare.start();
}

void RootView::prepareOverview()
{
    if (m_model.route() == Route::overview || !m_model.report() || m_preparedOverview)
        return;
    auto* overview = new OverviewView(m_model, m_detail, OverviewView::Making::inSteps);
    overview->hide();
    namePage(overview, Route::overview);
    // At the size it will have in the detail, so that what it lays out and paints ahead is kept.
    overview->setGeometry(m_detail->contentsRect());
    if (QLayout* layout = overview->layout())
        layout->activate();
    ViewEnvironment::notify(overview);
    m_preparedFor = std::pair(ViewEnvironment::appearance(this), ViewEnvironment::isSnapshotting(this));
    m_preparedOverview = overview;
}

void RootView::refreshToolbar()
{
    const ToolbarItem item = ShellLogic::toolbarItem(m_model);
    m_toolbarButton->setItem(item,
                             item.kind == ToolbarItem::Kind::rescan ? QStringLiteral("arrow.clockwise") : QString());
}

void RootView::followCleanPhase()
{
    if (!m_sheets)
        return;
    const AppModel::CleanPhase::Kind kind = m_model.cleanPhase().kind;
    const bool open = kind != AppModel::CleanPhase::Kind::none;
    QWidget* shown = m_sheets->content();
    const bool showing = shown && shown->objectName() == QStringLiteral("CleanSheet");
    if (open && !showing) {
        m_sheets->present(new CleanSheet(m_model), [this] { dismissCleanSheet(m_model); });
    } else if (!open && showing) {
        // A cancelled confirmation gives the keyboard back to what asked for it; a finished
        // clean-up, whose list or page shows what changed, to the screen's list or page.
        const bool finished = m_sheetPhase == AppModel::CleanPhase::Kind::finished;
        m_sheets->dismiss(finished ? keyboardHome(m_screen) : nullptr);
    }
    m_sheetPhase = kind;
}

} // namespace plenwick
