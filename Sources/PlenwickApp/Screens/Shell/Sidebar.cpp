#include "Screens/Shell/Sidebar.h"

#include "AppModel.h"
#include "DesignSystem/Binding.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/KeyboardColumn.h"
#include "DesignSystem/RowGeometry.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "InterfaceText.h"
#include "Support/ByteFormat.h"
#include "Support/TextMarker.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

constexpr TextStyle kTrailingStyle{11, QFont::Medium, TextStyle::Design::standard, true};
constexpr int kRowHeight = 28;
constexpr int kRowInset = 10;
// Under the list's last row, and between it and the Settings row (with the rows' spacing of 1).
constexpr int kListFoot = 10;
constexpr int kSettingsGap = 2;
// A navigation row: 8, the symbol, 8, the title, 8, its figure, 8.
constexpr qreal kSymbolSize = 14;
constexpr qreal kTitleLeft = 8 + kSymbolSize + 8;
// A source row: 8, the dot, 9, the name, 8, its size, 8.
constexpr qreal kNameLeft = 8 + 8 + 9;
constexpr qreal kTextGap = 8;
constexpr qreal kRowEnd = 8;
// The selected row's accent edge: its width, and how far it stays from the row's top and foot.
constexpr qreal kSelectionEdge = 3;
constexpr qreal kSelectionEdgeInset = 6;
// A source row's height beyond its name: a point above and below it, and the row's own padding.
constexpr int kSourceRowInsets = 2 + 8;
// The widest figures a row shows, for the room the column keeps for them.
const QString kWidestBytes = QStringLiteral("888.8 MB");

struct RowSpec {
    Route route;
    QString title;
    const char* symbol;
};

const RowSpec kMachineRows[] = {
    {Route::overview, PLENWICK_TEXT("Overview"), "square.grid.2x2"},
    {Route::cleanup, PLENWICK_TEXT("Clean up"), "sparkles"},
    {Route::projects, PLENWICK_TEXT("Projects"), "folder"},
    {Route::history, PLENWICK_TEXT("History"), "clock.arrow.circlepath"},
    {Route::duplicates, PLENWICK_TEXT("Duplicates"), "doc.on.doc"},
};
const RowSpec kSettingsRow{Route::settings, PLENWICK_TEXT("Settings"), "slider.horizontal.3"};

const QString kSearchPrompt = PLENWICK_TEXT("Search caches, projects…");
// The hint's distance from the search bar's trailing edge.
constexpr int kSearchHintInset = 9;

// Where the selected row's accent edge stands in a row of `bounds`: along its leading side.
QRectF selectionEdge(const QRectF& bounds)
{
    return QRectF(bounds.left(), bounds.top() + kSelectionEdgeInset, kSelectionEdge,
                  bounds.height() - 2 * kSelectionEdgeInset);
}

// The keyboard's place on a row: the ring the painted lists draw, inside the row's shape.
void focusRing(QPainter& painter, const QRectF& bounds, Appearance appearance)
{
    FocusRing::paint(painter, bounds, 6, appearance);
}

// The search bar's surface: the field and the shortcut hint on one rounded rectangle.
class SearchBar : public PaintedView {
public:
    using PaintedView::PaintedView;

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Palette::surface.resolved(appearance));
    }
};

} // namespace

// One navigation row: symbol and title, and a trailing figure; highlighted while its route shows.
class SidebarRow : public PaintedButton {
public:
    SidebarRow(const RowSpec& spec, QWidget* parent)
        : PaintedButton(parent), m_symbol(QString::fromUtf8(spec.symbol)), m_title(plenwick::text(spec.title))
    {
        setObjectName(QStringLiteral("sidebarRow.") + routeName(spec.route));
        setCheckable(true);
        // A reader hears a tab among the screens' tabs, chosen while its screen shows.
        setAccessibleRole(QAccessible::PageTab);
        setText(m_title);
        setAccessibleName(m_title);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(kRowHeight);
    }
    void setTrailing(const std::optional<std::pair<QString, DynamicColor>>& trailing)
    {
        m_trailing = trailing;
        nameCutTitle();
        invalidate();
    }
    QString trailingText() const { return m_trailing ? m_trailing->first : QString(); }
    QSize sizeHint() const override { return QSize(kIdealWidth(), kRowHeight); }

protected:
    static int kIdealWidth() { return Sidebar::kIdealWidth - 2 * kRowInset; }
    void draw(QPainter& painter, Appearance appearance) override
    {
        const QRectF bounds(rect());
        if (isChecked()) {
            painter.fillPath(continuousRoundedRect(bounds, 6), Palette::hover.resolved(appearance));
            // The fill alone stands barely apart from the sidebar: an accent edge marks where
            // the user is, clear of both (3:1 and more in each appearance).
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(continuousRoundedRect(selectionEdge(bounds), kSelectionEdge / 2),
                             Palette::accentFill.resolved(appearance));
        }
        const QColor ink = (isChecked() ? Palette::primary : Palette::secondary).resolved(appearance);
        Symbols::paint(painter, m_symbol, QRectF(8, (bounds.height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize),
                       isChecked() ? Palette::accent.resolved(appearance) : ink);
        if (m_trailing) {
            const qreal width = Type::width(kTrailingStyle, m_trailing->first);
            painter.setPen(m_trailing->second.resolved(appearance));
            Type::draw(painter, kTrailingStyle,
                       QPointF(bounds.width() - kRowEnd - width, Type::centredBaseline(kTrailingStyle, 0, height())),
                       m_trailing->first);
        }
        painter.setPen(Palette::primary.resolved(appearance));
        Type::draw(painter, Type::body, QPointF(kTitleLeft, Type::centredBaseline(Type::body, 0, height())),
                   Type::elided(Type::body, m_title, titleRoom()));
        if (FocusRing::shows(this))
            focusRing(painter, bounds, appearance);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        PaintedButton::resizeEvent(event);
        nameCutTitle();
    }

private:
    qreal titleRoom() const
    {
        const qreal trailing = m_trailing ? Type::width(kTrailingStyle, m_trailing->first) + kTextGap : 0;
        return width() - kRowEnd - trailing - kTitleLeft;
    }
    // A cut title is named whole where the pointer rests.
    void nameCutTitle() { setToolTip(Type::width(Type::body, m_title) > titleRoom() + 0.01 ? m_title : QString()); }

    QString m_symbol;
    QString m_title;
    std::optional<std::pair<QString, DynamicColor>> m_trailing;
};

namespace {

// One installed source: its colour, its name and everything it holds. A name too long for the
// column beside its size wraps onto a second line rather than lose its end.
class SourceRow : public PaintedButton {
public:
    SourceRow(const ModuleResult& module, QWidget* parent)
        : PaintedButton(parent), m_id(module.moduleID), m_name(displayName(module.moduleID)),
          m_bytes(ByteFormat::short_(module.totalBytes()))
    {
        setObjectName(QStringLiteral("sourceRow.") + rawValue(m_id));
        setText(m_name);
        setAccessibleName(plenwick::text("Inspect %@", {m_name}));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    ModuleID module() const { return m_id; }
    QSize sizeHint() const override
    {
        const int width = Sidebar::kIdealWidth - 2 * kRowInset;
        return QSize(width, heightForWidth(width));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(nameHeight(nameRoom(width)))) + kSourceRowInsets;
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal centre = height() / 2.0;
        QPainterPath dot;
        dot.addEllipse(QPointF(8 + 4, centre), 4, 4);
        painter.fillPath(dot, Palette::category(m_id).resolved(appearance));
        const qreal bytesWidth = Type::width(Type::numberS, m_bytes);
        painter.setPen(Palette::tertiary.resolved(appearance));
        Type::draw(painter, Type::numberS,
                   QPointF(width() - kRowEnd - bytesWidth, Type::centredBaseline(Type::numberS, 0, height())), m_bytes);
        painter.setPen(Palette::primary.resolved(appearance));
        const qreal room = nameRoom(width());
        if (Type::width(Type::body, m_name) <= room) {
            Type::draw(painter, Type::body, QPointF(kNameLeft, Type::centredBaseline(Type::body, 0, height())), m_name);
        } else {
            const qreal text = std::ceil(nameHeight(room));
            Type::drawWrapped(painter, Type::body, QRectF(kNameLeft, (height() - text) / 2, room, text), m_name);
        }
        if (FocusRing::shows(this))
            focusRing(painter, QRectF(rect()), appearance);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        PaintedButton::resizeEvent(event);
        // A name cut all the same (one word wider than the column) is named whole where the
        // pointer rests.
        const qreal room = nameRoom(width());
        setToolTip(Type::width(Type::body, m_name) > room && Type::measureWrapped(Type::body, m_name, room).cut
                       ? m_name
                       : QString());
    }

private:
    qreal nameRoom(int width) const
    {
        return std::max<qreal>(1, width - kRowEnd - Type::width(Type::numberS, m_bytes) - kTextGap - kNameLeft);
    }
    // The name's height in `room`: one line while it fits.
    qreal nameHeight(qreal room) const
    {
        if (Type::width(Type::body, m_name) <= room)
            return Type::lineHeight(Type::body);
        return std::max(Type::lineHeight(Type::body), Type::measureWrapped(Type::body, m_name, room).height);
    }

    ModuleID m_id;
    QString m_name;
    QString m_bytes;
};

// A section heading, indented like the rows' titles.
QWidget* heading(const QString& key, QWidget* parent)
{
    auto* label = new SectionLabel(key, parent);
    label->setContentsMargins(8, 0, 0, 0);
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 10, 0, 4);
    layout->addWidget(label);
    return box;
}

// The capacity footer: the volume's name, its bar and the free space, under a hairline.
class DiskFooter : public PaintedView {
public:
    DiskFooter(const Sidebar::Footer& footer, QWidget* parent) : PaintedView(parent)
    {
        setObjectName(QStringLiteral("diskFooter"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(7);
        auto* volume = SectionLabel::literal(footer.volumeName, this);
        volume->setObjectName(QStringLiteral("diskVolume"));
        auto* bar = new Ribbon(this);
        bar->setObjectName(QStringLiteral("diskBar"));
        bar->setBarHeight(5);
        bar->setSpacing(1);
        bar->setTotal(footer.totalBytes);
        bar->setSegments(footer.segments);
        auto* free = new StyledLabel(footer.freeText, kTrailingStyle, footer.freeColour, this);
        free->setObjectName(QStringLiteral("diskFreeText"));
        layout->addWidget(volume);
        layout->addWidget(bar);
        layout->addWidget(free);
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        hairline(painter, QRectF(rect()), Edge::top, Palette::hairline.resolved(appearance));
    }
};

// Where the Settings row stands, under the list: with a hairline along its top while the rows
// above it scroll, so that a row cut by the list's edge reads as scrolled away, not as part of
// it.
class SettingsSlot : public PaintedView {
public:
    explicit SettingsSlot(QWidget* parent) : PaintedView(parent) { setObjectName(QStringLiteral("settingsSlot")); }
    void setRuled(bool ruled)
    {
        if (ruled == m_ruled)
            return;
        m_ruled = ruled;
        invalidate();
        update();
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        if (m_ruled)
            hairline(painter, QRectF(rect()), Edge::top, Palette::hairline.resolved(appearance));
    }

private:
    bool m_ruled = false;
};

} // namespace

int Sidebar::startWidth()
{
    qreal needed = 0;
    for (const RowSpec& spec : kMachineRows) {
        // Clean up shows bytes, Projects a count: the widest figure either may show.
        const qreal figure = spec.route == Route::cleanup || spec.route == Route::projects
            ? Type::width(kTrailingStyle, kWidestBytes) + kTextGap
            : 0;
        needed = std::max(needed, kTitleLeft + Type::width(Type::body, plenwick::text(spec.title)) + figure + kRowEnd);
    }
    const qreal bytes = Type::width(Type::numberS, kWidestBytes);
    for (const ModuleID id : allCases<ModuleID>())
        needed = std::max(needed, kNameLeft + Type::width(Type::body, displayName(id)) + kTextGap + bytes + kRowEnd);
    // The search bar's prompt whole beside the shortcut's hint and its inset.
    needed = std::max(needed,
                      SearchField::widthFor(kSearchPrompt) + Type::width(Type::numberS, ShellLogic::searchHint())
                          + kSearchHintInset);
    return std::clamp(int(std::ceil(needed)) + 2 * kRowInset, int(kIdealWidth), int(kMaximumWidth));
}

QSize Sidebar::sizeHint() const
{
    return QSize(startWidth(), PaintedView::sizeHint().height());
}

Sidebar::Sidebar(AppModel& model, QWidget* parent) : PaintedView(parent), m_model(model)
{
    setObjectName(QStringLiteral("Sidebar"));
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);

    auto* bar = new SearchBar(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, kSearchHintInset, 0);
    barLayout->setSpacing(0);
    m_search = new SearchField(kSearchPrompt,
                               Binding<QString>::of(&m_model, &AppModel::searchQuery, &AppModel::search,
                                                    &AppModel::searchQueryChanged),
                               PLENWICK_TEXT("Search caches and projects"), bar);
    m_search->setObjectName(QStringLiteral("searchField"));
    // The field and its shortcut hint read as one bar: the ring goes around both.
    FocusRing::attach(m_search, SearchField::kRadius, FocusRing::Placement::around, bar);
    m_hint = new StyledLabel(ShellLogic::searchHint(), Type::numberS, Palette::tertiary, bar);
    m_hint->setObjectName(QStringLiteral("searchHint"));
    m_hint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    barLayout->addWidget(m_search, 1);
    barLayout->addWidget(m_hint);

    auto* list = new QWidget;
    // As tall as its rows at the width it has: its least height, which its layout would take at
    // its narrowest, where a source's name wraps, would leave room under the last row and a
    // scroll bar for it.
    list->setMinimumHeight(1);
    auto* listLayout = new QVBoxLayout(list);
    m_listLayout = listLayout;
    listLayout->setContentsMargins(kRowInset, 0, kRowInset, kListFoot);
    listLayout->setSpacing(1);
    listLayout->addWidget(heading(PLENWICK_TEXT("Machine"), list));
    auto addRow = [&](const RowSpec& spec, QWidget* parent, QVBoxLayout* into) {
        auto* row = new SidebarRow(spec, parent);
        row->installEventFilter(this);
        connect(row, &QAbstractButton::clicked, this, [this, route = spec.route] {
            m_model.showRoute(route);
            refreshRoute();
        });
        m_rows.insert(spec.route, row);
        into->addWidget(row);
    };
    for (const RowSpec& spec : kMachineRows)
        addRow(spec, list, listLayout);
    m_sources = new QWidget(list);
    m_sources->setObjectName(QStringLiteral("sourcesSection"));
    m_sourcesLayout = new QVBoxLayout(m_sources);
    m_sourcesLayout->setContentsMargins(0, 0, 0, 0);
    m_sourcesLayout->setSpacing(1);
    listLayout->addWidget(m_sources);
    listLayout->addStretch(1);

    // Settings stands under the list rather than in it: right after the last source while they
    // all fit, and above the footer, the list scrolling beside it, when they do not, so it is
    // always there to be seen and clicked however many sources a scan found.
    auto* settingsSlot = new SettingsSlot(this);
    settingsSlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* settingsLayout = new QVBoxLayout(settingsSlot);
    settingsLayout->setContentsMargins(kRowInset, kSettingsGap, kRowInset, kListFoot);
    addRow(kSettingsRow, settingsSlot, settingsLayout);

    m_footerSlot = new QWidget(this);
    m_footerSlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* footerLayout = new QVBoxLayout(m_footerSlot);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    m_footer = nullptr;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* barHolder = new QWidget(this);
    barHolder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* barHolderLayout = new QVBoxLayout(barHolder);
    barHolderLayout->setContentsMargins(10, 10, 10, 10);
    barHolderLayout->addWidget(bar);
    layout->addWidget(barHolder);
    auto* scroll = new ScrollIfNeeded(list, std::nullopt, this);
    m_scroll = scroll;
    // The rows take the focus themselves, and the arrow keys bring the focused row into view.
    scroll->setAreaTakesFocus(false);
    // In a short window the list scrolls: its scroll bar then stands in the rows' trailing inset
    // rather than taking their width, so no name the column was made wide enough for is cut.
    if (QScrollArea* area = scroll->scrollArea()) {
        QScrollBar* bar = area->verticalScrollBar();
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar, settingsSlot](int minimum, int maximum) {
            const int width = maximum > minimum ? bar->sizeHint().width() : 0;
            m_listLayout->setContentsMargins(kRowInset, 0, std::max(0, kRowInset - width), kListFoot);
            settingsSlot->setRuled(maximum > minimum);
        });
    }
    // The list as tall as its rows, and shorter, scrolling, where the column is: the room left
    // over stands under Settings.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(scroll);
    layout->addWidget(settingsSlot);
    layout->addStretch(1);
    layout->addWidget(m_footerSlot);

    connect(&m_model, &AppState::routeChanged, this, &Sidebar::refreshRoute);
    connect(&m_model, &AppState::reportChanged, this, &Sidebar::refreshReport);
    connect(&m_model, &AppState::searchQueryChanged, this, &Sidebar::refreshQuery);
    connect(&m_model, &AppState::searchFocusRequestChanged, this, &Sidebar::focusSearch);
    refreshRoute();
    refreshReport();
    m_hint->setVisible(m_model.searchQuery().isEmpty());
}

void Sidebar::draw(QPainter& painter, Appearance appearance)
{
    painter.fillRect(rect(), Palette::sunken.resolved(appearance));
}

void Sidebar::refreshRoute()
{
    // The list is one stop of the Tab chain: the row that holds the keyboard, else the
    // highlighted row; the arrow keys do the rest.
    const QList<QAbstractButton*> rows = keyboardRows();
    const bool held = std::any_of(rows.cbegin(), rows.cend(), [](const QAbstractButton* r) { return r->hasFocus(); });
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setChecked(it.key() == m_model.route());
    for (QAbstractButton* row : rows) {
        const bool stop = held ? row->hasFocus() : row == m_rows.value(m_model.route());
        row->setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
    }
}

QList<QAbstractButton*> Sidebar::keyboardRows() const
{
    QList<QAbstractButton*> rows;
    for (const RowSpec& spec : kMachineRows)
        rows.append(m_rows.value(spec.route));
    if (m_sources->isVisibleTo(this))
        rows += m_sources->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    rows.append(m_rows.value(kSettingsRow.route));
    return rows;
}

bool Sidebar::eventFilter(QObject* watched, QEvent* event)
{
    auto* row = qobject_cast<QAbstractButton*>(watched);
    if (row && event->type() == QEvent::FocusOut) {
        // Left for another stop, the list's stop is the highlighted row again; the keyboard
        // leaving the window keeps the row it was on, to come back to it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            refreshRoute();
        return PaintedView::eventFilter(watched, event);
    }
    if (!row || event->type() != QEvent::KeyPress)
        return PaintedView::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (HeldKeys::isFresh(*key))
            row->click();
        return true;
    }
    // Any other key but the walk's goes on to the row (Space presses it, as Qt's buttons do).
    const QList<QAbstractButton*> rows = keyboardRows();
    const std::optional<qsizetype> target = KeyboardColumn::target(key->key(), rows.indexOf(row), rows.size());
    if (!target)
        return false;
    // The row the arrows reach is the list's one stop of the Tab chain while it holds the
    // keyboard, so it says it takes the keyboard, and Tab goes on out of the list from it.
    QAbstractButton* next = rows.at(*target);
    next->setFocusPolicy(Qt::TabFocus);
    next->setFocus(Qt::TabFocusReason);
    for (QAbstractButton* other : rows)
        if (other != next)
            other->setFocusPolicy(Qt::NoFocus);
    RowGeometry::reveal(next, next->rect(), 0);
    return true;
}

void Sidebar::refreshReport()
{
    const std::optional<ScanReport>& report = m_model.report();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setTrailing(ShellLogic::rowTrailing(it.key(), report));

    while (QLayoutItem* item = m_sourcesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<ModuleResult> installed = report ? report->installedModules() : QList<ModuleResult>();
    if (!installed.isEmpty()) {
        m_sourcesLayout->addWidget(heading(PLENWICK_TEXT("Sources"), m_sources));
        for (const ModuleResult& module : installed) {
            auto* row = new SourceRow(module, m_sources);
            row->installEventFilter(this);
            connect(row, &QAbstractButton::clicked, this,
                    [this, id = module.moduleID] { m_model.findInCleanup(displayName(id)); });
            m_sourcesLayout->addWidget(row);
        }
    }
    m_sources->setVisible(!installed.isEmpty());
    // The list asks for the height of its rows, which the sources have just changed.
    m_scroll->updateGeometry();

    delete m_footer;
    m_footer = nullptr;
    if (const auto f = ShellLogic::sidebarFooter(report)) {
        m_footer = new DiskFooter(*f, m_footerSlot);
        m_footerSlot->layout()->addWidget(m_footer);
    }
}

void Sidebar::refreshQuery()
{
    const QString query = m_model.searchQuery();
    m_hint->setVisible(query.isEmpty());
    const Route next = ShellLogic::routeAfterTyping(query, m_model.route());
    if (next != m_model.route())
        m_model.showRoute(next);
}

void Sidebar::focusSearch()
{
    if (QWidget* top = window(); top && top->isVisible())
        top->activateWindow();
    m_search->setFocus(Qt::ShortcutFocusReason);
}

} // namespace plenwick
