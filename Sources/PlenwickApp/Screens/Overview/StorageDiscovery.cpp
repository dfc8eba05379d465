/*
 * Builds the storage discovery card: a title, the mode buttons and scope switch made twice (a wide
 * row and a narrow column, both handed to ViewThatFits), and a content area below them. Each
 * change to the mode or scope binding calls refresh, which restyles every copy of the controls and
 * then empties and refills the content area with the trend, a note, the largest list or the size
 * map, followed by a footnote. The buttons take their checked state from this panel: a press asks
 * through checkAsked, the binding is written, and refresh shows the result. The size map is kept
 * across refreshes while only its colouring changes, so switching between size and age keeps its
 * plan and image.
 */
#include "Screens/Overview/StorageDiscovery.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/ViewThatFits.h"
#include "InterfaceText.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/OverviewParts.h"
#include "Screens/ScreenParts.h"
#include "Screens/Overview/SizeMapView.h"
#include "Storage/StorageTrend.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace plenwick {

namespace {

// Any mode other than the three named here is given "mode.trend", so an unrecognised mode string
// names itself as the trend button.
QString objectNameOfMode(const QString& mode)
{
    if (mode == OverviewLogic::Mode::sizeMap)
        return QStringLiteral("mode.sizeMap");
    if (mode == OverviewLogic::Mode::ageMap)
        return QStringLiteral("mode.ageMap");
    if (mode == OverviewLogic::Mode::largestItems)
        return QStringLiteral("mode.largestItems");
    return QStringLiteral("mode.trend");
}

// Used only for the summary line under the largest items.
constexpr TextStyle kSummaryStyle{12, QFont::Normal, TextStyle::Design::standard, true};

using ScreenParts::column;
using ScreenParts::wrapping;

// Small body text in the secondary colour, wrapping; used for the footnote's sentences and for the
// trend's note under a forecast.
StyledLabel* secondaryNote(const QString& text, const QString& name = {})
{
    return wrapping(text, Type::bodySmall, Palette::secondary, name);
}

// A mode button: the application's accent style, prominent while its mode is current, pressed
// with Return as well as Space.
class ModeButton : public AccentButton {
public:
    ModeButton(const QString& mode, QWidget* parent = nullptr)
        : AccentButton(plenwick::text(mode), AccentButtonStyle{false}, parent), m_mode(mode)
    {
        // The objectName comes from the mode, so each copy of the controls has buttons with the
        // same names.
        setObjectName(objectNameOfMode(mode));
        setCheckable(true);
        // One view of four is shown: a reader hears radio buttons, the shown one checked, and
        // checked it stays when pressed again.
        setAccessibleRole(QAccessible::RadioButton);
        takeCheckedFromOwner();
        // Tab focus only: a mouse press does not move the keyboard onto the button.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString mode() const { return m_mode; }

protected:
    // Return and Enter click only when HeldKeys::isFresh accepts the event; a press it rejects is
    // still consumed, so it never reaches AccentButton. Every other key, Space included, goes to
    // AccentButton.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (HeldKeys::isFresh(*event))
                click();
            return;
        }
        AccentButton::keyPressEvent(event);
    }

private:
    QString m_mode;
};

} // namespace

// One segment of the scope switch: the label in 12 px medium with 12 × 6 px of margin; the
// selected one on the surface with a hairline edge (radius 6).
class ScopeSegment : public OverviewButton {
public:
    ScopeSegment(SizeMap::Scope scope, QWidget* parent) : OverviewButton(parent), m_scope(scope)
    {
        // Any scope other than removable is named "scope.everything".
        setObjectName(scope == SizeMap::Scope::removable ? QStringLiteral("scope.removable")
                                                         : QStringLiteral("scope.everything"));
        setText(OverviewLogic::scopeLabel(scope));
        setAccessibleName(text());
        setCheckable(true);
        setAccessibleRole(QAccessible::RadioButton);
        // The scope shown is the discovery's; pressed again, its segment stays chosen.
        takeCheckedFromOwner();
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    SizeMap::Scope scope() const { return m_scope; }
    void setSelected(bool selected)
    {
        showChecked(selected);
        invalidate();
    }
    // 12 px of margin on each side and 6 above and below, rounded up: a label 60.3 wide with a
    // 15.2 line height asks for 85 × 28.
    QSize sizeHint() const override
    {
        return QSize(int(std::ceil(24 + Type::width(Type::label, text()))),
                     int(std::ceil(12 + Type::lineHeight(Type::label))));
    }

protected:
    // Only the checked segment gets the surface fill and hairline edge; its label is primary, the
    // others secondary, starting 12 px in with the baseline centred in the height.
    void draw(QPainter& painter, Appearance appearance) override
    {
        const QRectF bounds(rect());
        if (isChecked()) {
            painter.fillPath(continuousRoundedRect(bounds, 6), Palette::surface.resolved(appearance));
            strokeInside(painter, bounds, 6, Palette::hairline.resolved(appearance));
        }
        painter.setPen((isChecked() ? Palette::primary : Palette::secondary).resolved(appearance));
        Type::draw(painter, Type::label, QPointF(12, Type::centredBaselineUnrounded(Type::label, 0, bounds.height())),
                   text());
    }
    // Matches the radius 6 of the drawn fill, so the focus ring follows the selected segment's
    // shape.
    qreal focusRadius() const override { return 6; }

private:
    SizeMap::Scope m_scope;
};

// The segmented control of the scope: the segments 2 px apart on a sunken rounded rectangle
// (radius 8) with 2 px of inset; it keeps its ideal size.
class ScopeSwitch : public PaintedView {
public:
    explicit ScopeSwitch(QWidget* parent = nullptr) : PaintedView(parent)
    {
        setObjectName(QStringLiteral("scopeSwitch"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(2);
        // SetFixedSize keeps the switch at its layout's size hint, so it never stretches with the
        // controls row.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // One segment per SizeMap::allScopes(), in that order.
        for (SizeMap::Scope scope : SizeMap::allScopes()) {
            auto* segment = new ScopeSegment(scope, this);
            layout->addWidget(segment);
            m_segments.append(segment);
        }
    }
    QList<ScopeSegment*> segments() const { return m_segments; }
    // Checks the segment whose scope matches and unchecks every other one.
    void select(SizeMap::Scope scope)
    {
        for (ScopeSegment* segment : m_segments)
            segment->setSelected(segment->scope() == scope);
    }
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    // Only the sunken background is drawn here; the segments paint themselves on top of it.
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), Palette::sunken.resolved(appearance));
    }

private:
    QList<ScopeSegment*> m_segments;
};

// The mode and scope live in the caller's bindings; m_ownMode and m_ownScope stay null.
StorageDiscovery::StorageDiscovery(AppModel& model, const ScanReport& report, Binding<QString> mode,
                                   Binding<SizeMap::Scope> scope, QWidget* parent)
    : QWidget(parent), m_model(model), m_report(report), m_mode(std::move(mode)), m_scope(std::move(scope))
{
    build();
}

// m_ownMode and m_ownScope are declared before m_mode and m_scope, so they exist by the time their
// bindings are taken in this list.
StorageDiscovery::StorageDiscovery(AppModel& model, const ScanReport& report, QWidget* parent)
    : QWidget(parent), m_model(model), m_report(report),
      m_ownMode(std::make_unique<Observable<QString>>(OverviewLogic::Mode::sizeMap)),
      m_ownScope(std::make_unique<Observable<SizeMap::Scope>>(SizeMap::Scope::removable)), m_mode(m_ownMode->binding()),
      m_scope(m_ownScope->binding())
{
    build();
}

StorageDiscovery::~StorageDiscovery() = default;

// The controls and content area are built before the watches are attached; the final refresh fills
// the first content and styles the controls.
void StorageDiscovery::build()
{
    setObjectName(QStringLiteral("storageDiscovery"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new CardSurface(13);
    outer->addWidget(card);
    auto* layout = column(card, 14, 18);

    auto* title = new StyledLabel(plenwick::text("Explore developer storage"), Type::title2);
    title->setObjectName(QStringLiteral("discoveryTitle"));
    layout->addWidget(title);
    // Both control variants exist at once, so m_modeButtons and m_scopeSwitches hold both sets and
    // refreshControls must update each.
    layout->addWidget(new ViewThatFits({makeControls(true), makeControls(false)}));

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("discoveryContent"));
    m_contentLayout = column(m_content, 14);
    layout->addWidget(m_content);

    // Either binding changing rebuilds both controls and content; `this` is the watch's context.
    m_mode.watch(this, [this] { refresh(); });
    m_scope.watch(this, [this] { refresh(); });
    refresh();
}

QWidget* StorageDiscovery::makeControls(bool wide)
{
    auto* controls = new QWidget;
    // Wide: a row with an expanding spacer that pushes the scope switch to the right edge. Narrow:
    // a column with spacing 10, each part aligned left.
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(controls))
                              : static_cast<QBoxLayout*>(new QVBoxLayout(controls));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(wide ? 12 : 10);

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const QString& mode : OverviewLogic::modes()) {
        auto* button = new ModeButton(mode);
        // Asked as the button changes, whoever changes it, and answered at once: nobody hears it
        // put back and checked again in between.
        connect(button, &PaintedButton::checkAsked, this, [this, mode] { setMode(mode); });
        row->addWidget(button);
        m_modeButtons.append(button);
    }
    layout->addWidget(buttons, 0, wide ? Qt::AlignVCenter : Qt::AlignLeft);
    if (wide)
        layout->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* scope = new ScopeSwitch;
    for (ScopeSegment* segment : scope->segments()) {
        const SizeMap::Scope value = segment->scope();
        // Each segment captures its own scope value by copy.
        connect(segment, &PaintedButton::checkAsked, this, [this, value] { setScope(value); });
    }
    layout->addWidget(scope, 0, wide ? Qt::AlignVCenter : Qt::AlignLeft);
    // Kept so refreshControls can select the scope on, and hide, every copy of the switch.
    m_scopeSwitches.append(scope);
    return controls;
}

QList<CleanupItem> StorageDiscovery::listed() const
{
    // Recomputed from the whole report on each call, so it always follows the current scope.
    return SizeMap::items(m_report.allItems(), scope());
}

void StorageDiscovery::inspect(const CleanupItem& item)
{
    // Typing the query already leaves the overview this panel stands in: only the model is
    // touched after it.
    m_model.findInCleanup(item.title());
}

// Controls first, then content, on every mode or scope change.
void StorageDiscovery::refresh()
{
    refreshControls();
    refreshContent();
}

void StorageDiscovery::refreshControls()
{
    const QString current = mode();
    for (AccentButton* button : std::as_const(m_modeButtons)) {
        // Only the button of the current mode is prominent and shown checked; each other button is
        // shown plain and unchecked.
        const bool selected = static_cast<ModeButton*>(button)->mode() == current;
        button->setButtonStyle(AccentButtonStyle{selected});
        button->showChecked(selected);
    }
    for (ScopeSwitch* scopeSwitch : std::as_const(m_scopeSwitches)) {
        scopeSwitch->select(scope());
        // The trend is not scoped, so the switch is hidden in trend mode.
        scopeSwitch->setVisible(current != OverviewLogic::Mode::trend);
    }
}

void StorageDiscovery::refreshContent()
{
    const QString current = mode();
    const QList<CleanupItem> items = listed();
    const OverviewLogic::Content content = OverviewLogic::content(current, scope(), items);

    // Between the two maps only the colouring changes: the map and its plan stay.
    const bool keepMap = m_map && content == OverviewLogic::Content::map && m_mapScope == scope();
    // Every layout item is taken; the kept map loses only its layout item and stays a child of
    // m_content, to be added back below.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (keepMap && widget == m_map) {
                delete item;
                continue;
            }
            // deleteLater rather than delete: the map's showRest, for one, leads here through
            // setMode while the map's code is still running. hide removes the widget from view at
            // once, before the deletion happens.
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }
    // An old map not kept is already queued for deletion above, so the pointer is dropped.
    if (!keepMap)
        m_map = nullptr;

    switch (content) {
    case OverviewLogic::Content::trend:
        m_contentLayout->addWidget(makeTrend());
        break;
    case OverviewLogic::Content::nothingRemovable: {
        m_contentLayout->addWidget(wrapping(plenwick::text("Nothing here is removable."), Type::body,
                                            Palette::secondary, QStringLiteral("nothingRemovable")));
        break;
    }
    // No body; only the footnote follows.
    case OverviewLogic::Content::nothing:
        break;
    case OverviewLogic::Content::largest:
        m_contentLayout->addWidget(makeLargest(items));
        break;
    case OverviewLogic::Content::map:
        // A new map is made only when none was kept; m_mapScope records its scope for the next
        // keepMap test.
        if (!m_map) {
            m_map = new SizeMapView;
            m_map->setItems(items, m_report.finishedAt);
            m_mapScope = scope();
            connect(m_map, &SizeMapView::inspect, this, &StorageDiscovery::inspect);
            // The key's footer switches the panel to the largest items.
            connect(m_map, &SizeMapView::showRest, this, [this] { setMode(OverviewLogic::Mode::largestItems); });
        }
        // Set on every refresh, kept map included, so a mode change between the two maps only
        // recolours.
        m_map->setAgeMode(current == OverviewLogic::Mode::ageMap);
        m_contentLayout->addWidget(m_map);
        m_map->show();
        break;
    }
    // The footnote follows every content except the trend, including the empty "nothing" case.
    if (content != OverviewLogic::Content::trend)
        m_contentLayout->addWidget(makeFootnote(items));
    // The content changed size, so the environment is told and this panel's geometry is asked for
    // again.
    ViewEnvironment::notify(m_content);
    updateGeometry();
}

QWidget* StorageDiscovery::makeLargest(const QList<CleanupItem>& items)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("largestItems"));
    auto* layout = column(list, 0);
    // At most kLargestRows rows are shown; the rest is counted into listing.restCount.
    const OverviewLogic::Listing listing = OverviewLogic::listing(items, OverviewLogic::kLargestRows);
    for (const CleanupItem& item : listing.shown) {
        auto* row = new LargestRow(item);
        // Each row captures its own item by copy, so a click inspects that finding.
        connect(row, &QAbstractButton::clicked, this, [this, item] { inspect(item); });
        layout->addWidget(row);
    }
    // The summary appears only when some findings were left out, inside a box with 7 px margins.
    if (listing.restCount > 0) {
        auto* summary = new StyledLabel(listing.summary(), kSummaryStyle, Palette::secondary);
        summary->setObjectName(QStringLiteral("largestSummary"));
        auto* box = new QWidget;
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(7, 7, 7, 7);
        boxLayout->addWidget(summary);
        layout->addWidget(box);
    }
    return list;
}

QWidget* StorageDiscovery::makeFootnote(const QList<CleanupItem>& items)
{
    auto* footnote = new QWidget;
    footnote->setObjectName(QStringLiteral("footnote"));
    auto* layout = column(footnote, 6);
    const std::optional<OverviewLogic::Footnote> note = OverviewLogic::footnote(mode(), scope(), items, m_report);
    // With no note the empty footnote widget is still returned and added.
    if (!note)
        return footnote;
    if (note->legend == OverviewLogic::Footnote::Legend::classes) {
        auto* legend = new QWidget;
        legend->setObjectName(QStringLiteral("classLegend"));
        auto* row = new QHBoxLayout(legend);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // In the composition's order: safe, to review, held back, protected.
        for (Classification classification : note->classes) {
            // "held back" goes just before protected when protected is listed; otherwise it goes
            // at the end. With classes safe and review and held-back findings the row reads safe,
            // review, held back.
            if (classification == Classification::protected_ && note->heldBack)
                row->addWidget(SwatchLegendEntry::heldBack(plenwick::text("held back")));
            row->addWidget(new SwatchLegendEntry(false, classification, SizeMap::AgeStep::unknown,
                                                 OverviewLogic::classLegendLabel(classification)));
        }
        if (note->heldBack && !note->classes.contains(Classification::protected_))
            row->addWidget(SwatchLegendEntry::heldBack(plenwick::text("held back")));
        row->addStretch(1);
        layout->addWidget(legend);
    } else if (note->legend == OverviewLogic::Footnote::Legend::ages) {
        auto* legend = new QWidget;
        legend->setObjectName(QStringLiteral("ageLegend"));
        // A flow layout, so the age entries wrap onto further lines when the width is short.
        auto* flow = new FlowLayout(16, 6, Qt::AlignLeft, legend);
        flow->addWidget(new StyledLabel(plenwick::text("Last modified:"), Type::bodySmall, Palette::secondary));
        for (SizeMap::AgeStep step : note->ages)
            flow->addWidget(new SwatchLegendEntry(true, Classification::safe, step, OverviewLogic::ageWord(step)));
        layout->addWidget(legend);
    }
    if (note->ageCaveat)
        layout->addWidget(secondaryNote(plenwick::text("Modification age is not last use or cleanup permission."),
                                        QStringLiteral("ageCaveat")));
    // The scope sentence always shows; the select line only when it has text.
    layout->addWidget(secondaryNote(note->scopeSentence, QStringLiteral("scopeSentence")));
    if (!note->selectLine.isEmpty())
        layout->addWidget(secondaryNote(note->selectLine, QStringLiteral("selectLine")));
    return footnote;
}

QWidget* StorageDiscovery::makeTrend()
{
    auto* trend = new QWidget;
    trend->setObjectName(QStringLiteral("trend"));
    auto* layout = column(trend, 8);
    // The samples are read off this thread; the trend fills in when they are back.
    m_model.readStorageSamples(trend, [this, trend, layout](const QList<StorageSample>& samples) {
        fillTrend(layout, samples);
        ViewEnvironment::notify(trend);
        updateGeometry();
    });
    return trend;
}

void StorageDiscovery::fillTrend(QVBoxLayout* layout, const QList<StorageSample>& samples)
{
    const OverviewLogic::TrendDisplay display = OverviewLogic::trend(samples, m_model.preferences().lowDiskThreshold());
    // With a forecast, the forecast leads in primary and the note follows in secondary; without
    // one, the note alone is in primary. Both cases name the note "trendNote".
    if (display.forecast) {
        layout->addWidget(wrapping(*display.forecast, Type::body, Palette::primary, QStringLiteral("trendForecast")));
        layout->addWidget(secondaryNote(display.note, QStringLiteral("trendNote")));
    } else {
        layout->addWidget(wrapping(display.note, Type::body, Palette::primary, QStringLiteral("trendNote")));
    }
    for (int i = 0; i < display.rows.size(); ++i) {
        auto* row = new SampleRow(display.rows.at(i).date, display.rows.at(i).available);
        // Rows are named by position: the first is "sampleRow.0".
        row->setObjectName(QStringLiteral("sampleRow.%1").arg(i));
        layout->addWidget(row);
    }
}

} // namespace plenwick
