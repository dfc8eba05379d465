/*
 * Builds the tray item's two views from the application model. MenuBarLabel measures and paints
 * the mark and the short text MenuBarLogic gives it, and asks again for its size and a repaint on
 * each report or scanning change. MenuBarPopover stacks four parts in one vertical layout: the
 * header, the state or summary, a rule, and the action rows. On every model signal it compares
 * what each part would show with what it last showed, and makes anew only the parts that differ.
 * It moves the keyboard onto the new controls before deleting the old parts. An event filter on
 * each button of a renewed part turns Return and the walk keys into presses and focus moves among
 * keyboardStops(), which are ordered by vertical position.
 */
#include "Screens/MenuBar/MenuBar.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ActivityIndicator.h"
#include "DesignSystem/BrandMark.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/KeyboardColumn.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Rule.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DateText.h"
#include "InterfaceText.h"
#include "Support/ByteFormat.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

// Used both to measure the label in sizeHint() and to draw it, so the width asked for and the
// width painted agree.
constexpr TextStyle kLabelStyle{11, QFont::Normal, TextStyle::Design::monospaced};
// The summary's large figure; its ascent also sets how far stateSection() drops the caption beside
// it.
constexpr TextStyle kHeadlineStyle{24, QFont::DemiBold, TextStyle::Design::standard, true};

// The one test of scanning that partsShown(), stateSection() and rows() all use, so the parts they
// build agree on it.
bool busy(const AppState& model)
{
    return model.isScanning();
}

// An action row: title and shortcut caption, the whole inset rectangle clickable. A stop of the
// keyboard, wearing the ring the sidebar's rows and the painted lists wear while it has it.
class ActionRow : public PaintedButton {
public:
    // The caption is the shortcut in the platform's own notation. The fixed height is the
    // body-small line height plus 12.
    ActionRow(const QString& name, const QString& title, const QKeySequence& shortcut, QWidget* parent)
        : PaintedButton(parent), m_caption(shortcut.toString(QKeySequence::NativeText))
    {
        setObjectName(name);
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(Type::lineHeight(Type::bodySmall))) + 12);
        // Lives with the row, which the panel makes anew whenever the model changes.
        auto* key = new QShortcut(shortcut, this);
        key->setContext(Qt::WindowShortcut);
        // The shortcut is window-wide, so it fires while anything in the panel's window has focus.
        // A disabled "Scan again" or a hidden row therefore ignores its key rather than acting.
        connect(key, &QShortcut::activated, this, [this] {
            if (isEnabled() && isVisible())
                click();
        });
    }
    // As wide as the panel, whose width is fixed, so a row never asks the column for more.
    QSize sizeHint() const override { return QSize(MenuBarPopover::kWidth, height()); }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        // A disabled row draws both texts at 0.45 opacity. The ring below resets opacity to 1
        // before painting.
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        // Title and caption share one baseline centred in the row. The caption is right-aligned by
        // subtracting its measured width, so it stands 14 px from the right edge, as the title
        // stands 14 px from the left.
        const qreal baseline = Type::centredBaseline(Type::bodySmall, 0, height());
        painter.setPen(Palette::secondary.resolved(appearance));
        Type::draw(painter, Type::bodySmall, QPointF(14, baseline), text());
        painter.setPen(Palette::tertiary.resolved(appearance));
        Type::draw(painter, Type::numberS, QPointF(width() - 14 - Type::width(Type::numberS, m_caption), baseline),
                   m_caption);
        if (FocusRing::shows(this)) {
            painter.setOpacity(1.0);
            // Inset 4 px at each side with a radius of 6, inside the row's own rectangle.
            FocusRing::paint(painter, QRectF(rect()).adjusted(4, 0, -4, 0), 6, appearance);
        }
    }

private:
    QString m_caption;
};

// A box with its own insets around a layout.
QWidget* inset(QWidget* parent, QLayout* layout, int horizontal, int vertical)
{
    auto* box = new QWidget(parent);
    // The margins go on the layout, not the box; the box takes the layout over.
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
    box->setLayout(layout);
    return box;
}

// Under the summary: how much stays because its tool cannot run here, when anything does.
void addHeldBack(QVBoxLayout* column, const MenuBarLogic::Summary& summary)
{
    // With nothing held back, no label is added, so no empty line takes up a share of the column's
    // spacing.
    if (summary.heldBack.isEmpty())
        return;
    auto* note =
        new StyledLabel(summary.heldBack, Type::bodySmall, Palette::classificationText(Classification::review));
    note->setObjectName(QStringLiteral("heldBackNote"));
    note->setWraps(true);
    column->addWidget(note);
}

} // namespace

// --- MenuBarLabel -----------------------------------------------------------------------------

MenuBarLabel::MenuBarLabel(AppState& model, QWidget* parent) : PaintedView(parent), m_model(model)
{
    setObjectName(QStringLiteral("MenuBarLabel"));
    // labelText() depends on the report and on scanning. Its width can change with either, so the
    // geometry is asked for again and the view repainted.
    for (auto signal : {&AppState::reportChanged, &AppState::isScanningChanged})
        connect(&m_model, signal, this, [this] {
            updateGeometry();
            invalidate();
        });
}

// Width is 4 px before the mark, the mark, then 5 px and the text when there is any, and 4 px
// after. For example, a 16-wide mark with 40.3-wide text gives ceil(61.3) + 8 = 70. The height is
// always 22.
QSize MenuBarLabel::sizeHint() const
{
    const QString shown = MenuBarLogic::labelText(m_model);
    const qreal width = MenuBarMark::kSize.width() + (shown.isEmpty() ? 0 : 5 + Type::width(kLabelStyle, shown));
    return QSize(int(std::ceil(width)) + 8, 22);
}

AccessibleDescription MenuBarLabel::accessibleDescription() const
{
    return {false, MenuBarLogic::accessibilityLabel(m_model)};
}

void MenuBarLabel::draw(QPainter& painter, Appearance appearance)
{
    const QColor ink = Palette::primary.resolved(appearance);
    const QSize mark = MenuBarMark::kSize;
    // The mark is vertically centred at x = 4 and the text starts 5 past its right edge: the same
    // gaps sizeHint() counts.
    const QRectF box(4, (height() - mark.height()) / 2.0, mark.width(), mark.height());
    paintMark(painter,
              MarkTable::builtIn().resolve({QStringLiteral("PlenwickMenuBarSymbol"), QStringLiteral("PlenwickSymbol")}),
              box, ink);
    const QString shown = MenuBarLogic::labelText(m_model);
    // With no text, only the mark is drawn, matching the width sizeHint() gives in that case.
    if (shown.isEmpty())
        return;
    painter.setPen(ink);
    Type::draw(painter, kLabelStyle, QPointF(box.right() + 5, Type::centredBaseline(kLabelStyle, 0, height())), shown);
}

// --- MenuBarPopover ---------------------------------------------------------------------------

MenuBarPopover::MenuBarPopover(AppModel& model, Actions actions, QWidget* parent)
    : PaintedView(parent), m_model(model), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("MenuBarPopover"));
    // The width is fixed, and the layout has no margins or spacing, so the parts sit edge to edge
    // and their own insets set every gap.
    setFixedWidth(kWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // A scan starting or ending fires several of these at once. rebuild() compares against what it
    // last showed, so only the first call that finds a change does any work.
    for (auto signal : {&AppModel::reportChanged, &AppModel::isScanningChanged, &AppModel::scanWasCancelledChanged,
                        &AppModel::canScanChanged})
        connect(&m_model, signal, this, &MenuBarPopover::rebuild);
    // m_parts starts all null, so this first call makes all four parts.
    rebuild();
}

// A snapshot of only what each part depends on. "cancelled" counts only when there is neither a
// scan nor a report, since only then is it shown. The summary is computed only when idle with a
// report, so while scanning the state compares on busy alone. canScan is forced false during a
// scan, so a change to it then does not remake the rows.
MenuBarPopover::Parts MenuBarPopover::partsShown() const
{
    Parts parts;
    const std::optional<ScanReport>& report = m_model.report();
    const bool scanning = busy(m_model);
    parts.time = report ? std::optional<QDateTime>(report->finishedAt) : std::nullopt;
    parts.state.busy = scanning;
    parts.state.hasReport = report.has_value();
    parts.state.cancelled = !scanning && !report && m_model.scanWasCancelled();
    if (!scanning && report)
        parts.state.summary = MenuBarLogic::summary(*report);
    parts.rows.busy = scanning;
    parts.rows.canScan = !scanning && m_model.canScan();
    return parts;
}

void MenuBarPopover::rebuild()
{
    // Only the parts whose content changed are made anew: a control in a part that stays keeps
    // the keyboard and is told nothing again (the model says several things at once as a scan
    // starts or ends). In a part made anew the keyboard goes to the control of the same name,
    // else to the same place among the controls counted from the foot, where the rows stand
    // whether or not a summary's button stands above them ("Cancel scan" where "Scan again" was).
    const Parts now = partsShown();
    // m_parts[0] is null only before the first build; after that the header always exists.
    const bool first = m_parts[0] == nullptr;
    // Indexes are 0 header, 1 state, 2 rule, 3 rows. The rule is made only on the first build. For
    // example, when a scan starts with a report shown, the time stays, the state changes (busy, no
    // summary) and the rows change (busy), so only parts 1 and 3 are renewed.
    const std::array<bool, 4> renew{first || now.time != m_shown.time, first || !(now.state == m_shown.state), first,
                                    first || !(now.rows == m_shown.rows)};
    m_shown = now;
    if (std::none_of(renew.cbegin(), renew.cend(), [](bool b) { return b; }))
        return;
    const QList<QAbstractButton*> before = keyboardStops();
    QWidget* focused = focusWidget();
    // The focused button's index among the stops before the change, or -1. focusWidget() alone is
    // not enough: it can name a widget that does not hold focus right now, e.g. while the window
    // is inactive.
    const qsizetype place = focused && focused->hasFocus() ? before.indexOf(focused) : -1;
    const QString focusedName = place >= 0 ? before.at(place)->objectName() : QString();
    // The old parts stay until the keyboard has gone from them straight to its place among the
    // new ones: going first, they would hand it to the panel itself, which a reader hears.
    QList<QWidget*> old;
    QList<QWidget*> made;
    for (int i = 0; i < 4; ++i) {
        if (!renew[i])
            continue;
        QWidget* part = i == 0 ? header() : i == 1 ? stateSection() : i == 2 ? new Rule(this) : rows();
        // replaceWidget() hands back the layout item, which is deleted here. The old widget is
        // kept in `old` for later. On the first build, inserting at i puts the parts in index
        // order.
        if (QWidget* gone = std::exchange(m_parts[i], part)) {
            old.append(gone);
            delete m_layout->replaceWidget(gone, part);
        } else {
            m_layout->insertWidget(i, part);
        }
        made.append(part);
        // Shown at once rather than at the next turn of the event loop: the keyboard may come
        // back to one of them now.
        if (isVisible())
            part->show();
        // Only buttons of new parts get the filter; buttons of kept parts still carry it from when
        // their part was made.
        for (QAbstractButton* button : part->findChildren<QAbstractButton*>())
            button->installEventFilter(this);
    }
    ViewEnvironment::notify(this);
    updateGeometry();
    // A top-level panel has no layout above it to size it, so its height is fixed to what the
    // layout needs at the panel's width.
    if (isWindow())
        setFixedHeight(heightForWidth(kWidth));
    // True for a widget inside any part made in this call.
    const auto isNew = [&made](const QWidget* w) {
        return std::any_of(made.cbegin(), made.cend(), [w](const QWidget* p) { return p->isAncestorOf(w); });
    };
    // The keyboard is moved only if its button was inside a part being replaced. A button in a
    // kept part keeps it untouched.
    const bool keyboardLeaves = place >= 0
        && std::any_of(old.cbegin(), old.cend(), [focused](const QWidget* p) { return p->isAncestorOf(focused); });
    if (keyboardLeaves) {
        QList<QAbstractButton*> after = keyboardStops();
        // The search by name looks only among new parts. If several match, the last one in stop
        // order wins.
        after.removeIf([&isNew](const QAbstractButton* b) { return !isNew(b); });
        QAbstractButton* same = nullptr;
        for (QAbstractButton* b : after)
            if (b->objectName() == focusedName)
                same = b;
        if (!same) {
            // Counted from the foot among every stop of the panel, those kept included.
            QList<QAbstractButton*> all = keyboardStops();
            // The old parts are still in the tree and visible at this point, so their buttons must
            // be removed by hand.
            all.removeIf([&old](const QAbstractButton* b) {
                return std::any_of(old.cbegin(), old.cend(), [b](const QWidget* p) { return p->isAncestorOf(b); });
            });
            // For example, with stops [review, open, scanAgain, quit] and focus on scanAgain
            // (place 2), fromFoot is 2. After a scan starts, the stops are [open, cancelScan,
            // quit], so index 3 − 2 = 1 lands on cancelScan. The clamp keeps the index in range
            // when there are fewer stops.
            const qsizetype fromFoot = before.size() - place;
            same = all.isEmpty() ? nullptr : all.at(std::clamp<qsizetype>(all.size() - fromFoot, 0, all.size() - 1));
        }
        if (same)
            same->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* part : std::as_const(old)) {
        // If no new stop took the keyboard, it is cleared here, so no deleted widget keeps focus.
        if (QWidget* left = QApplication::focusWidget(); left && part->isAncestorOf(left))
            left->clearFocus();
        part->hide();
        delete part;
    }
}

QList<QAbstractButton*> MenuBarPopover::keyboardStops() const
{
    // In the order they stand, top to bottom, which is the order they were made in.
    QList<QAbstractButton*> stops;
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        // Only focusable, enabled buttons that are visible within the panel count. A disabled
        // "Scan again" is skipped by the walk.
        if (button->focusPolicy() != Qt::NoFocus && button->isEnabled() && button->isVisibleTo(this))
            stops.append(button);
    }
    // Sorted by each button's top edge in panel coordinates. The stable sort keeps findChildren()
    // order for buttons at the same height.
    std::stable_sort(stops.begin(), stops.end(), [this](const QAbstractButton* a, const QAbstractButton* b) {
        return a->mapTo(this, QPoint(0, 0)).y() < b->mapTo(this, QPoint(0, 0)).y();
    });
    return stops;
}

void MenuBarPopover::takeKeyboard()
{
    const QList<QAbstractButton*> stops = keyboardStops();
    // With no stops, the keyboard stays where it was.
    if (!stops.isEmpty())
        stops.first()->setFocus(Qt::PopupFocusReason);
}

bool MenuBarPopover::eventFilter(QObject* watched, QEvent* event)
{
    // The controls top to bottom, as in a menu.
    auto* current = qobject_cast<QAbstractButton*>(watched);
    // Only key presses on buttons inside this panel are handled; everything else goes to the base
    // class.
    if (!current || event->type() != QEvent::KeyPress || !isAncestorOf(current))
        return PaintedView::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier but the keypad's passes the key on unhandled, Shift+Tab included. This lets the
    // rows' Ctrl shortcuts reach their QShortcut.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const QList<QAbstractButton*> stops = keyboardStops();
    const qsizetype here = stops.indexOf(current);
    // A button that is not a stop, such as a disabled one, passes its keys on.
    if (here < 0)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Return and Enter are always consumed, so they reach nothing else. They press the control
        // only when HeldKeys::isFresh() accepts the event.
        if (HeldKeys::isFresh(*key))
            current->click();
        return true;
    }
    // Any other key but the walk's goes on to the control (Space presses it, as Qt's buttons do).
    const std::optional<qsizetype> target = KeyboardColumn::target(key->key(), here, stops.size());
    // No target means this is not a walk key, so the key goes on to the button.
    if (!target)
        return false;
    // The reason tells the button which way the keyboard came: Backtab when moving up, Tab
    // otherwise.
    stops.at(*target)->setFocus(*target < here ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void MenuBarPopover::keyPressEvent(QKeyEvent* event)
{
    // Shown as a window of its own (the tray's panel), it closes on Escape as a menu does.
    if (event->key() == Qt::Key_Escape && isWindow()) {
        close();
        return;
    }
    PaintedView::keyPressEvent(event);
}

QWidget* MenuBarPopover::header()
{
    // The mark, the name, a stretch, then the report's finish time on the right when there is a
    // report. The row is inset 14 by 11 above a rule.
    auto* row = new QHBoxLayout;
    row->setSpacing(7);
    auto* mark = new BrandMark;
    mark->setColor(Palette::accent);
    mark->setFixedSize(19, 17);
    row->addWidget(mark);
    row->addWidget(new StyledLabel(QStringLiteral("Plenwick"), Type::label, Palette::primary));
    row->addStretch(1);
    if (m_model.report()) {
        auto* time =
            new StyledLabel(DateText::shortTime(m_model.report()->finishedAt), Type::numberS, Palette::tertiary);
        time->setObjectName(QStringLiteral("popoverTime"));
        row->addWidget(time);
    }
    auto* box = new QWidget(this);
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(inset(box, row, 14, 11));
    outer->addWidget(new Rule(box));
    return box;
}

QWidget* MenuBarPopover::stateSection()
{
    // There are three cases: scanning; no report (cancelled, or ready to scan); a report, shown
    // either as "nothing worth cleaning" or as the full summary.
    if (busy(m_model)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new ActivityIndicator);
        row->addWidget(new StyledLabel(text("Scanning"), Type::bodySmall, Palette::secondary), 1);
        QWidget* box = inset(this, row, 16, 16);
        box->setObjectName(QStringLiteral("scanningState"));
        return box;
    }
    if (!m_model.report()) {
        auto* row = new QHBoxLayout;
        auto* label = new StyledLabel(m_model.scanWasCancelled() ? text("Scan cancelled") : text("Ready to scan"),
                                      Type::body, Palette::primary);
        label->setObjectName(QStringLiteral("stateText"));
        row->addWidget(label);
        return inset(this, row, 16, 16);
    }
    // Worked out again from the report; partsShown() computes the same summary only to compare.
    const Summary s = MenuBarLogic::summary(*m_model.report());
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    if (s.nothingWorthCleaning) {
        auto* title = new StyledLabel(text("Nothing worth cleaning"), Type::title3, Palette::primary);
        title->setObjectName(QStringLiteral("stateText"));
        auto* sentence =
            new StyledLabel(text("Your toolchains are lean. Plenwick is not going to invent a reason to run."),
                            Type::bodySmall, Palette::tertiary);
        sentence->setWraps(true);
        column->addWidget(title);
        column->addWidget(sentence);
        addHeldBack(column, s);
        return inset(this, column, 14, 14);
    }
    auto* headline = new QHBoxLayout;
    headline->setSpacing(7);
    auto* amount = new StyledLabel(s.headline, kHeadlineStyle, Palette::primary);
    amount->setObjectName(QStringLiteral("summaryHeadline"));
    auto* caption = new StyledLabel(text("can come back"), Type::bodySmall, Palette::secondary);
    // One shared baseline: the caption starts as far down as the figure's ascent exceeds its own.
    const int drop = int(std::round(Type::metrics(kHeadlineStyle).ascent() - Type::metrics(Type::bodySmall).ascent()));
    auto* captionColumn = new QVBoxLayout;
    captionColumn->setSpacing(0);
    captionColumn->addSpacing(drop);
    captionColumn->addWidget(caption);
    captionColumn->addStretch(1);
    headline->addWidget(amount, 0, Qt::AlignTop);
    headline->addLayout(captionColumn, 1);
    column->addLayout(headline);
    auto* ribbon = new Ribbon;
    ribbon->setObjectName(QStringLiteral("summaryRibbon"));
    ribbon->setBarHeight(6);
    ribbon->setSpacing(2);
    ribbon->setSegments(s.segments);
    column->addWidget(ribbon);
    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    // Each category gets a row: its colour dot, the name taking the spare width, and the byte
    // amount on the right. The row box is named by the category's raw id.
    for (const Category& category : s.categories) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new Dot(Palette::category(category.id), 6));
        row->addWidget(new StyledLabel(category.name, Type::bodySmall, Palette::secondary), 1);
        row->addSpacing(8);
        row->addWidget(new StyledLabel(category.bytes, Type::numberS, Palette::primary));
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("categoryRow.") + rawValue(category.id));
        row->setContentsMargins(0, 0, 0, 0);
        box->setLayout(row);
        list->addWidget(box);
    }
    column->addLayout(list);
    addHeldBack(column, s);
    auto* review = new AccentButton(text("Review what would go"), AccentButtonStyle{true});
    review->setObjectName(QStringLiteral("reviewButton"));
    review->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Switches to the clean-up route only if it is not already shown, then opens the window when
    // that action was given. An empty action is skipped.
    connect(review, &QAbstractButton::clicked, this, [this] {
        if (m_model.route() != Route::cleanup)
            m_model.showRoute(Route::cleanup);
        if (m_actions.openWindow)
            m_actions.openWindow();
    });
    column->addWidget(review);
    return inset(this, column, 14, 14);
}

// Open comes first, then Cancel scan while busy or Scan again otherwise, then Quit. This keeps the
// count from the foot the same in both states. Scan again is disabled when the model cannot scan.
QWidget* MenuBarPopover::rows()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* open =
        new ActionRow(QStringLiteral("openRow"), text("Open Plenwick"), QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_actions.openWindow)
            m_actions.openWindow();
    });
    column->addWidget(open);
    if (busy(m_model)) {
        auto* cancel = new ActionRow(QStringLiteral("cancelScanRow"), text("Cancel scan"),
                                     QKeySequence(Qt::CTRL | Qt::Key_Period), this);
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_model.cancelScan(); });
        column->addWidget(cancel);
    } else {
        auto* scan =
            new ActionRow(QStringLiteral("scanAgainRow"), text("Scan again"), QKeySequence(Qt::CTRL | Qt::Key_R), this);
        // Disabled here, it drops out of keyboardStops() and its shortcut does nothing.
        scan->setEnabled(m_model.canScan());
        connect(scan, &QAbstractButton::clicked, this, [this] { m_model.startScan(); });
        column->addWidget(scan);
    }
    auto* quit = new ActionRow(QStringLiteral("quitRow"), text("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
    column->addWidget(quit);
    auto* box = new QWidget(this);
    // There is 4 px above and below the rows; the rows set their own heights.
    column->setContentsMargins(0, 4, 0, 4);
    box->setLayout(column);
    return box;
}

AccessibleDescription MenuBarPopover::accessibleDescription() const
{
    // As a window of its own it is named as the tray item a reader came from.
    if (isWindow())
        return {false, MenuBarLogic::accessibilityLabel(m_model), QAccessible::Window};
    return PaintedView::accessibleDescription();
}

QSize MenuBarPopover::sizeHint() const
{
    // The height is what the layout needs at the fixed width, so the hint changes as parts are
    // remade.
    return QSize(kWidth, heightForWidth(kWidth));
}

int MenuBarPopover::heightForWidth(int width) const
{
    return layoutHeightForWidth(m_layout, width);
}

void MenuBarPopover::draw(QPainter& painter, Appearance appearance)
{
    // Only the background is painted here; the parts draw over it.
    painter.fillRect(rect(), Palette::elevated.resolved(appearance));
}

} // namespace plenwick
