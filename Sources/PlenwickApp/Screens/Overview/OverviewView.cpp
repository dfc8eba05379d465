/*
 * Builds the overview screen from the model's scan report: a header with the scan line, the hero,
 * the composition ribbon and legend, the columns with the removable list and the rail, and the
 * storage discovery panel. The pieces are built in order by buildStep into a Draft whose sections
 * widget sits hidden in the holder. rebuild runs every step at once. When the screen is made ahead
 * or a report is arriving, the m_prepare timer runs one prepareStep per event-loop turn instead:
 * it builds, notifies the environment, lays out at the coming width and paints ahead in stripes.
 * install then swaps the draft's sections in for the shown ones, and the buttons only call the
 * model.
 */
#include "Screens/Overview/OverviewView.h"

#include "AppClock.h"
#include "AppModel.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/Ribbon.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "DesignSystem/ViewThatFits.h"
#include "InterfaceText.h"
#include "Route.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/OverviewParts.h"
#include "Screens/Frame/PartialScanChip.h"
#include "Screens/ScreenParts.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Overview/StorageDiscovery.h"
#include "Support/ByteFormat.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

namespace {

// Qt takes a hidden widget it paints for shown while it paints, and what shows itself meanwhile
// (the arrangement a ViewThatFits picks as it is laid out) stays marked visible after, though
// nothing of it is on the screen: a reader would be told it shows. Marked as a hidden parent's
// children are (hiding a widget that was never on the screen changes no mark), they show with it.
void settleVisibility(QWidget* hidden)
{
    // Each widget child is handled, and its own children after it; a child that is a window is
    // skipped, since its visible mark is its own rather than its parent's.
    for (QObject* object : hidden->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        // The attribute is set directly rather than through hide(), because hide() would mark the
        // child as hidden on purpose, and it would then stay hidden when its parent is shown.
        child->setAttribute(Qt::WA_WState_Visible, false);
        settleVisibility(child);
    }
}

// The hero title is 44 px bold, tracked 0.8 tighter.
constexpr TextStyle kHeroTitle = TextStyle{44, QFont::Bold, TextStyle::Design::standard, true}.withTracking(-0.8);
constexpr TextStyle kHeroSubtitle{15, QFont::Normal};
constexpr TextStyle kCardTitle{15, QFont::DemiBold};
constexpr TextStyle kSummaryStyle{12, QFont::Normal, TextStyle::Design::standard, true};
// Between the wide columns these constants add up to 520 + 20 + 300 = 840 px: the list's minimum,
// the spacing and the fixed rail.
constexpr int kSectionSpacing = 22;
constexpr int kListMinimumWidth = 520;
constexpr int kRailWidth = 300;
constexpr int kColumnSpacing = 20;

using ScreenParts::column;
using ScreenParts::wrapping;

// A wrapping text never wider than `cap`: its height is that of its lines at the capped width,
// which the layouts (asking at the width offered) would not know.
class CappedLabel : public StyledLabel {
public:
    // The cap applies twice: setMaximumWidth keeps the layout from widening the label, and the
    // overrides below measure the height at that same width.
    CappedLabel(const QString& text, const TextStyle& style, const DynamicColor& colour, int cap)
        : StyledLabel(text, style, colour), m_cap(cap)
    {
        setWraps(true);
        setMaximumWidth(cap);
    }
    // The unwrapped hint width is capped before the height is asked for. A text 750 px long on one
    // line reports a width of 600 and the height its wrapped lines take at 600.
    QSize sizeHint() const override
    {
        const QSize hint = StyledLabel::sizeHint();
        return QSize(std::min(hint.width(), m_cap), heightForWidth(std::min(hint.width(), m_cap)));
    }
    // Without the min, a layout offering 900 px would get the height of fewer lines than are
    // painted at 600, and the text would be cut.
    int heightForWidth(int width) const override { return StyledLabel::heightForWidth(std::min(width, m_cap)); }

private:
    int m_cap;
};

// The list card asks for 520 px and grows; its rows never set its ideal width.
class ListCard : public CardSurface {
public:
    // The card expands horizontally, so in the wide row it takes the spare width (stretch 1)
    // beside the fixed rail.
    ListCard() : CardSurface(14) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred); }
    // The ideal width is 520 whatever the rows ask, so a long title never raises it; the height
    // comes from the card's own hint.
    QSize sizeHint() const override { return QSize(kListMinimumWidth, CardSurface::sizeHint().height()); }
    // A minimum width of 0 lets the stacked arrangement shrink the card below 520. Only
    // makeWideColumns imposes 520, through setMinimumWidth.
    QSize minimumSizeHint() const override { return QSize(0, CardSurface::minimumSizeHint().height()); }
};

// A card that stretches to the width it is offered.
CardSurface* stretchingCard(const QString& name)
{
    // Both rail cards use this. Expanding lets the protected card and the before-you-clean card
    // share a stacked row evenly, since both are added with stretch 1.
    auto* card = new CardSurface(14);
    card->setObjectName(name);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return card;
}

} // namespace

// The holder is the scaffold's content. It starts empty, and install adds each report's sections
// widget to its column layout.
OverviewView::OverviewView(AppModel& model, QWidget* parent, Making making)
    : QWidget(parent), m_model(model), m_making(making), m_mode(OverviewLogic::Mode::sizeMap)
{
    setObjectName(routeName(Route::overview));
    m_holder = new QWidget;
    m_holder->setObjectName(QStringLiteral("overviewContent"));
    m_holderLayout = column(m_holder, 0);
    m_scaffold = new ScreenScaffold(model, true, false, m_holder, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    m_headerTimer.setObjectName(QStringLiteral("headerTimer"));
    // The header timer keeps the scan line's "how long ago" text current. It is started by install
    // and stopped when there is no report.
    m_headerTimer.setInterval(kHeaderInterval);
    connect(&m_headerTimer, &QTimer::timeout, this, &OverviewView::refreshHeader);
    // A report that has been set rebuilds the screen. An arriving report lets a screen in view
    // prepare it ahead.
    connect(&m_model, &AppModel::reportChanged, this, &OverviewView::rebuild);
    connect(&m_model, &AppModel::reportArriving, this, &OverviewView::reportArriving);
    // One step of the arriving report's sections at each turn of the event loop, so that the
    // window answers and paints between them.
    m_prepare.setSingleShot(true);
    m_prepare.setInterval(0);
    // Each tick runs one prepareStep and re-arms the timer while that step reports more work. A
    // finished draft from reportArriving is not installed here: it waits in m_draft until rebuild,
    // on reportChanged, finds that its serial matches.
    connect(&m_prepare, &QTimer::timeout, this, [this] {
        if (!m_draft)
            return;
        if (prepareStep(*m_draft)) {
            m_prepare.start();
            return;
        }
        // Made ahead out of sight: in place at once, so that showing it is a copy.
        if (m_making == Making::inSteps && !m_appeared)
            install(std::exchange(m_draft, nullptr));
    });
    // Whatever report the model already holds is built, or drafted in steps, at construction.
    rebuild();
}

OverviewView::~OverviewView() = default;

void OverviewView::showEvent(QShowEvent* event)
{
    // Only the first show does this work; later shows leave the sections as they are.
    if (!m_appeared) {
        m_appeared = true;
        // What was not made ahead is made now, before the first frame.
        if (m_draft && m_making == Making::inSteps && m_draft->serial == m_model.reportSerial()) {
            // The draft's remaining build steps run synchronously. Stripes it had not painted
            // ahead are simply not painted ahead.
            m_prepare.stop();
            std::unique_ptr<Draft> draft = std::exchange(m_draft, nullptr);
            while (draft->built < kBuildSteps)
                buildStep(*draft);
            install(std::move(draft));
        }
        // The scan line of a screen made ahead says how long ago the scan was as of now.
        refreshHeader();
        // start() restarts a running timer, so the next refresh comes a full interval after this
        // one.
        if (m_headerTimer.isActive())
            m_headerTimer.start();
    }
    QWidget::showEvent(event);
}

void OverviewView::rebuild()
{
    // Made ahead and not shown yet: a new report is made in steps too.
    if (m_making == Making::inSteps && !m_appeared) {
        // Any earlier draft is dropped first, including one being prepared for a report that has
        // since been replaced. With no report, control falls through to the clearing branch below.
        dropDraft();
        if (m_model.report()) {
            m_draft = startDraft(*m_model.report(), m_model.reportSerial());
            m_prepare.start();
            return;
        }
    }
    m_prepare.stop();
    std::unique_ptr<Draft> draft = std::move(m_draft);
    // A draft from reportArriving is reused only if it was made from the report now set; otherwise
    // it is deleted and a new one is built from scratch.
    if (draft && draft->serial != m_model.reportSerial()) {
        draft->sections->deleteLater();
        draft.reset();
    }
    const std::optional<ScanReport>& report = m_model.report();
    // With no report, the shown sections are removed. The scan-line labels and the discovery panel
    // belong to them, so they are forgotten too, and the timer stops.
    if (!report) {
        if (m_sections) {
            m_sections->hide();
            m_sections->deleteLater();
            m_sections = nullptr;
        }
        m_scanLines.clear();
        m_discovery = nullptr;
        m_headerTimer.stop();
        return;
    }
    if (!draft)
        draft = startDraft(*report, m_model.reportSerial());
    // Steps that prepare had not reached yet are finished here at once. A draft that has not
    // started yet runs all its steps.
    while (draft->built < kBuildSteps)
        buildStep(*draft);
    install(std::move(draft));
}

void OverviewView::reportArriving()
{
    // Only a screen in view has a frame to keep: any other builds when the report is set.
    if (!isVisible() || ViewEnvironment::isSnapshotting(this) || !m_model.arrivingReport())
        return;
    // Only one draft is held at a time, so a report that arrives supersedes any earlier draft.
    dropDraft();
    m_draft = startDraft(*m_model.arrivingReport(), m_model.arrivingSerial());
    // The hold lives in the draft. prepareStep resets it once the sections are painted ahead, and
    // dropping the draft destroys it along with the draft.
    m_draft->hold = m_model.holdPublication();
    m_prepare.start();
}

void OverviewView::dropDraft()
{
    // The timer is stopped before deletion so that no pending tick runs a step on a draft that is
    // going away.
    m_prepare.stop();
    if (m_draft)
        m_draft->sections->deleteLater();
    m_draft.reset();
}

std::unique_ptr<OverviewView::Draft> OverviewView::startDraft(const ScanReport& report, quint64 serial)
{
    auto draft = std::make_unique<Draft>();
    draft->serial = serial;
    draft->report = report;
    // Beside the shown sections and out of the holder's layout: out of sight until installed.
    draft->sections = new QWidget(m_holder);
    draft->sections->hide();
    draft->sections->setObjectName(QStringLiteral("overviewSections"));
    draft->layout = column(draft->sections, kSectionSpacing);
    return draft;
}

void OverviewView::buildStep(Draft& draft)
{
    const ScanReport& report = draft.report;
    // Each call adds one piece and counts it in `built`. The column shows widgets in the order
    // they are added, so the order of the cases is the order on screen.
    switch (draft.built) {
    case 0:
        draft.layout->addWidget(makeHeader(report, draft.scanLines));
        break;
    case 1: {
        // Both hero arrangements are built in full; the ViewThatFits chooses between them, and the
        // wide one is listed first.
        auto* hero = new ViewThatFits({makeHero(report, true), makeHero(report, false)});
        hero->setObjectName(QStringLiteral("hero"));
        draft.layout->addWidget(hero);
        break;
    }
    case 2:
        draft.layout->addWidget(makeComposition(report));
        break;
    case 3: {
        // The columns' wide arrangement first, on its own: the larger half of the section.
        const QList<CleanupItem> removable = OverviewLogic::removable(report);
        if (!removable.isEmpty()) {
            draft.wideColumns = makeWideColumns(report, removable);
            // Parenting the hidden wide columns to the sections deletes them along with the draft
            // if it is dropped before step 4. With nothing removable they are not made at all, and
            // step 4 builds the columns without them.
            draft.wideColumns->setParent(draft.sections);
            draft.wideColumns->hide();
        }
        break;
    }
    case 4:
        // The exchange clears the draft's pointer, so the widget is now owned only by the columns
        // that makeColumns returns.
        draft.layout->addWidget(makeColumns(report, std::exchange(draft.wideColumns, nullptr)));
        break;
    case 5:
        // The panel is bound to the view's own mode and scope, not to the draft's, so each new
        // report's panel reads and changes the same values.
        draft.discovery = new StorageDiscovery(m_model, report, m_mode.binding(), m_scope.binding());
        draft.layout->addWidget(draft.discovery);
        break;
    }
    ++draft.built;
}

bool OverviewView::prepareStep(Draft& draft)
{
    // The clock bounds only the painting phase; each earlier phase does one piece of work and
    // returns.
    QElapsedTimer step;
    step.start();
    if (draft.built < kBuildSteps) {
        buildStep(draft);
        return true;
    }
    if (!draft.notified) {
        ViewEnvironment::notify(draft.sections);
        // The appearance and snapshotting state at the time of notifying are recorded, so install
        // can tell whether they changed before the sections went on screen.
        draft.notified = std::pair(ViewEnvironment::appearance(this), ViewEnvironment::isSnapshotting(this));
        return true;
    }
    if (draft.width < 0) {
        // Laid out at the width it will have once shown, so that what is painted ahead is kept.
        QLayout* layout = draft.layout;
        // The scaffold is given a way to measure the layout's height at any width, from which it
        // reckons the content width. The sections are then sized to that width and the layout's
        // height there.
        draft.width = m_scaffold->contentWidth([layout](int width) { return layoutHeightForWidth(layout, width); });
        draft.sections->setGeometry(0, 0, draft.width, layoutHeightForWidth(layout, draft.width));
        layout->activate();
        return true;
    }
    // What the first frame will show of it: the page's visible height from where it is scrolled.
    const int visible =
        std::min(draft.sections->height(), m_scaffold->height() + m_holder->visibleRegion().boundingRect().top());
    const qreal ratio = devicePixelRatioF();
    while (draft.paintedTo < visible) {
        // Each stripe is kStripeHeight high except the last, which takes what remains. The image
        // keeps one full stripe in device pixels and is reused while that size stays the same.
        const int stripe = std::min(kStripeHeight, visible - draft.paintedTo);
        const QSize pixels = (QSizeF(draft.width, kStripeHeight) * ratio).toSize();
        if (m_stripe.size() != pixels)
            m_stripe = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_stripe.setDevicePixelRatio(ratio);
        {
            QPainter painter(&m_stripe);
            // The offset of -paintedTo puts the stripe's region at the image's top. The image
            // itself is thrown away, and only what the widgets keep from painting is of use.
            draft.sections->render(&painter, QPoint(0, -draft.paintedTo),
                                   QRegion(0, draft.paintedTo, draft.width, stripe), QWidget::DrawChildren);
        }
        settleVisibility(draft.sections);
        draft.paintedTo += stripe;
        // The budget is checked after each stripe, so a step can run over it by at most one
        // stripe's painting.
        if (step.elapsed() >= kStepBudgetMs)
            return true;
    }
    // The stripe image is released once painting is done.
    m_stripe = QImage();
    // Ready: the report may be set now, and showing these sections is little more than a copy.
    draft.hold.reset();
    return false;
}

void OverviewView::install(std::unique_ptr<Draft> draft)
{
    if (m_sections) {
        m_sections->hide();
        // The old sections are hidden at once and deleted later. The scan lines and discovery
        // panel taken from the draft replace the old ones' pointers.
        m_sections->deleteLater();
    }
    m_sections = draft->sections;
    m_scanLines = draft->scanLines;
    m_discovery = draft->discovery;
    m_holderLayout->addWidget(m_sections);
    // Shown now, not at the layout's next turn, so that the new report is there at once.
    m_sections->show();
    const std::pair environment(ViewEnvironment::appearance(this), ViewEnvironment::isSnapshotting(this));
    // A draft built all at once was never notified, so the comparison fails and it is notified
    // here. One prepared ahead is notified again only if the appearance or snapshotting changed
    // meanwhile.
    if (draft->notified != environment)
        ViewEnvironment::notify(m_sections);
    m_headerTimer.start();
}

void OverviewView::refreshHeader()
{
    if (!m_model.report())
        return;
    const QString line = OverviewLogic::scanLine(*m_model.report(), AppClock::now());
    // Every scan-line label gets the same text: a partial report's header has two arrangements,
    // each with its own label.
    for (StyledLabel* label : std::as_const(m_scanLines))
        label->setText(line);
}

QWidget* OverviewView::makeHeader(const ScanReport& report, QList<StyledLabel*>& scanLines)
{
    // Only a partial report has the chip, so only then is there a second, stacked arrangement to
    // fall back on.
    QWidget* header = report.isPartial() ? new ViewThatFits({makeHeaderArrangement(report, true, scanLines),
                                                             makeHeaderArrangement(report, false, scanLines)})
                                         : makeHeaderArrangement(report, true, scanLines);
    header->setObjectName(QStringLiteral("header"));
    return header;
}

QWidget* OverviewView::makeHeaderArrangement(const ScanReport& report, bool sideBySide, QList<StyledLabel*>& scanLines)
{
    auto* header = new QWidget;
    QBoxLayout* box = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(header)) : new QVBoxLayout(header);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(sideBySide ? 16 : 8);
    auto* line = new StyledLabel(OverviewLogic::scanLine(report, AppClock::now()), Type::bodySmall, Palette::secondary);
    line->setObjectName(QStringLiteral("scanLine"));
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scanLines.append(line);
    if (sideBySide) {
        box->addWidget(line, 0, Qt::AlignVCenter);
        // The expanding spacer pushes the partial-scan chip to the trailing edge.
        box->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    } else {
        box->addWidget(line, 0, Qt::AlignLeft);
    }
    if (report.isPartial())
        box->addWidget(new PartialScanChip(report, m_model.services().home), 0,
                       sideBySide ? Qt::AlignVCenter : Qt::AlignLeft);
    return header;
}

QWidget* OverviewView::makeHero(const ScanReport& report, bool wide)
{
    // What can go from here: a command whose tool cannot run here is not offered as such, and
    // the hero says how much stays for that reason.
    const OverviewLogic::Amounts amounts = OverviewLogic::amounts(report);
    // The hero runs twice, once for each arrangement, so each arrangement gets its own buttons and
    // connections.
    const quint64 safe = amounts.safe;
    const quint64 review = amounts.review;

    auto* headline = new QWidget;
    auto* headlineLayout = column(headline, 10);
    headlineLayout->addWidget(
        wrapping(OverviewLogic::title(safe, review), kHeroTitle, Palette::primary, QStringLiteral("heroTitle")));
    auto* subtitle = new CappedLabel(OverviewLogic::subtitle(safe, review), kHeroSubtitle, Palette::secondary, 600);
    subtitle->setObjectName(QStringLiteral("heroSubtitle"));
    headlineLayout->addWidget(subtitle);
    // The held-back note appears only when some amount is held back, and it is written in the
    // review classification's text colour.
    if (amounts.heldBack > 0) {
        auto* note = new CappedLabel(OverviewLogic::heldBackNote(amounts.heldBack, report.heldBackTools()), Type::body,
                                     Palette::classificationText(Classification::review), 600);
        note->setObjectName(QStringLiteral("heldBackNote"));
        headlineLayout->addWidget(note);
    }

    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("heroActions"));
    actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    const OverviewLogic::Actions texts = OverviewLogic::actions(safe, review);
    // Either button may be missing, depending on which texts OverviewLogic::actions returns.
    if (texts.review) {
        auto* button = new HeroButton(*texts.review, false);
        button->setObjectName(QStringLiteral("reviewButton"));
        connect(button, &QAbstractButton::clicked, this, &OverviewView::reviewFindings);
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (texts.clean) {
        auto* button = new HeroButton(*texts.clean, true);
        button->setObjectName(QStringLiteral("cleanButton"));
        button->setEnabled(m_model.canScan());
        // The button is the connection's context, so the connection ends when that arrangement's
        // button is destroyed.
        connect(&m_model, &AppModel::canScanChanged, button, [this, button] { button->setEnabled(m_model.canScan()); });
        connect(button, &QAbstractButton::clicked, this, &OverviewView::cleanSafe);
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    }

    auto* hero = new QWidget;
    hero->setObjectName(wide ? QStringLiteral("heroWide") : QStringLiteral("heroStacked"));
    if (wide) {
        auto* row = new QHBoxLayout(hero);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(28);
        // The headline takes the spare width, and both parts sit on the bottom edge, so the
        // buttons line up with the subtitle's end.
        row->addWidget(headline, 1, Qt::AlignBottom);
        row->addWidget(actions, 0, Qt::AlignBottom);
    } else {
        auto* stack = column(hero, 18);
        stack->addWidget(headline);
        stack->addWidget(actions, 0, Qt::AlignLeft);
    }
    return hero;
}

QWidget* OverviewView::makeComposition(const ScanReport& report)
{
    auto* composition = new QWidget;
    composition->setObjectName(QStringLiteral("composition"));
    auto* layout = column(composition, 10);
    auto* ribbon = new Ribbon;
    ribbon->setObjectName(QStringLiteral("ribbon"));
    ribbon->setBarHeight(14);
    ribbon->setSpacing(3);
    ribbon->setSegments(OverviewLogic::segments(report));
    layout->addWidget(ribbon);
    auto* legend = new ViewThatFits({makeLegend(report, true), makeLegend(report, false)});
    legend->setObjectName(QStringLiteral("legend"));
    layout->addWidget(legend);
    return composition;
}

QWidget* OverviewView::makeLegend(const ScanReport& report, bool wide)
{
    auto* entries = new QWidget;
    auto* row = new QHBoxLayout(entries);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    // An entry without a classification stands for what is held back. It takes the held-back
    // colour and is named "legend.heldBack".
    for (const OverviewLogic::LegendEntry& entry : OverviewLogic::legendEntries(report)) {
        const DynamicColor colour =
            entry.classification ? OverviewLogic::classColour(*entry.classification) : OverviewLogic::heldBackColour();
        auto* view = new LegendEntryView(colour, entry.amount, entry.label);
        view->setObjectName(QStringLiteral("legend.")
                            + (entry.classification ? rawValue(*entry.classification) : QStringLiteral("heldBack")));
        row->addWidget(view, 0, Qt::AlignVCenter);
    }
    constexpr TextStyle kTotal{13, QFont::Normal, TextStyle::Design::standard, true};
    auto* total = new StyledLabel(OverviewLogic::totalLine(report), kTotal, Palette::secondary);
    total->setObjectName(QStringLiteral("totalLine"));

    auto* block = new QWidget;
    // Wide: the total goes at the trailing end of the entries' row. Stacked: a stretch keeps the
    // entries at the leading edge, with the total on a line below.
    if (wide) {
        row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        row->addWidget(total, 0, Qt::AlignVCenter);
        auto* outer = new QHBoxLayout(block);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(entries);
    } else {
        row->addStretch(1);
        auto* stack = column(block, 8);
        stack->addWidget(entries);
        stack->addWidget(total);
    }
    return block;
}

QWidget* OverviewView::makeColumns(const ScanReport& report, QWidget* wide)
{
    const QList<CleanupItem> removable = OverviewLogic::removable(report);
    // With nothing removable there is no list card and no choice of arrangement: only the stacked
    // rail is shown.
    if (removable.isEmpty()) {
        auto* alone = new QWidget;
        alone->setObjectName(QStringLiteral("columns"));
        column(alone, kColumnSpacing)->addWidget(makeRail(report, true));
        return alone;
    }
    // The wide columns come from step 3 when the draft prepared them; otherwise they are made
    // here.
    if (!wide)
        wide = makeWideColumns(report, removable);
    auto* stacked = new QWidget;
    stacked->setObjectName(QStringLiteral("columnsStacked"));
    auto* stack = column(stacked, kColumnSpacing);
    // makeRemovable runs again here, so the stacked arrangement has its own list card, separate
    // from the wide one's.
    stack->addWidget(makeRemovable(removable));
    stack->addWidget(makeRail(report, true));

    auto* columns = new ViewThatFits({wide, stacked});
    columns->setObjectName(QStringLiteral("columns"));
    return columns;
}

QWidget* OverviewView::makeWideColumns(const ScanReport& report, const QList<CleanupItem>& removable)
{
    auto* wide = new QWidget;
    wide->setObjectName(QStringLiteral("columnsWide"));
    auto* row = new QHBoxLayout(wide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnSpacing);
    auto* list = makeRemovable(removable);
    list->setMinimumWidth(kListMinimumWidth);
    row->addWidget(list, 1, Qt::AlignTop);
    auto* rail = makeRail(report, false);
    rail->setFixedWidth(kRailWidth);
    row->addWidget(rail, 0, Qt::AlignTop);
    return wide;
}

QWidget* OverviewView::makeRemovable(const QList<CleanupItem>& removable)
{
    auto* card = new ListCard;
    card->setObjectName(QStringLiteral("whatCanGo"));
    auto* layout = column(card, 0, QMargins(20, 18, 20, 13));
    layout->addWidget(
        new BaselineHead(plenwick::text("What can go"), kCardTitle, plenwick::text("Largest first"), Type::bodySmall));
    layout->addSpacing(10);
    const OverviewLogic::Listing listing = OverviewLogic::listing(removable, kListed);
    // The first listed item's bytes are taken as the largest, which the rows' bars measure
    // against. This is 0 when nothing is listed.
    const quint64 largest = listing.shown.isEmpty() ? 0 : listing.shown.first().bytes();
    const qreal badgeBox = RemovableRow::badgeBoxFor(listing.shown);
    for (const CleanupItem& item : listing.shown) {
        auto* row = new RemovableRow(item, largest, badgeBox);
        // The item is captured by value, so the slot keeps its own copy for as long as the row
        // lives.
        connect(row, &QAbstractButton::clicked, this, [this, item] { point(item); });
        layout->addWidget(row);
    }
    auto* footer = new HairlineTop;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 11, 0, 0);
    footerRow->setSpacing(12);
    // The summary appears only when some items are left out of the listing.
    if (listing.restCount > 0) {
        auto* summary = new StyledLabel(listing.summary(), kSummaryStyle, Palette::secondary);
        summary->setObjectName(QStringLiteral("removableSummary"));
        footerRow->addWidget(summary, 0, Qt::AlignVCenter);
    }
    footerRow->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* link = new TextLink(plenwick::text("See everything in Clean up"), Type::label,
                              Palette::classificationText(Classification::safe));
    link->setObjectName(QStringLiteral("seeEverythingLink"));
    connect(link, &QAbstractButton::clicked, this, &OverviewView::seeEverything);
    footerRow->addWidget(link, 0, Qt::AlignVCenter);
    layout->addWidget(footer);
    return card;
}

QWidget* OverviewView::makeRail(const ScanReport& report, bool stacked)
{
    auto* rail = new QWidget;
    rail->setObjectName(QStringLiteral("rail"));
    auto* layout = column(rail, kColumnSpacing);
    QWidget* protectedCard = makeProtectedCard(report);
    QWidget* before = makeBeforeYouClean();
    // Stacked, the two cards share one row with equal stretch; beside the list, they stand one
    // above the other. The protected card is left out whenever makeProtectedCard returns null.
    if (stacked) {
        auto* cards = new QWidget;
        auto* row = new QHBoxLayout(cards);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kColumnSpacing);
        if (protectedCard)
            row->addWidget(protectedCard, 1, Qt::AlignTop);
        row->addWidget(before, 1, Qt::AlignTop);
        layout->addWidget(cards);
    } else {
        if (protectedCard)
            layout->addWidget(protectedCard);
        layout->addWidget(before);
    }
    auto* privacy =
        wrapping(plenwick::text("The whole scan runs locally. No filenames, paths or source code are ever uploaded."),
                 Type::bodySmall, Palette::secondary, QStringLiteral("privacyNote"));
    auto* privacyBox = new QWidget;
    // The privacy note is inset 4 px on each side.
    column(privacyBox, 0, QMargins(4, 0, 4, 0))->addWidget(privacy);
    layout->addWidget(privacyBox);
    return rail;
}

QWidget* OverviewView::makeProtectedCard(const ScanReport& report)
{
    // Largest first, equal sizes in report order: the model's own ordering of a class.
    const QList<CleanupItem> protectedItems =
        report.largestFirst([](const CleanupItem& item) { return item.classification == Classification::protected_; });
    const OverviewLogic::Listing lines = OverviewLogic::protectedLines(protectedItems);
    // With no protected findings there is no card, and the rail shows only the other card.
    if (lines.shown.isEmpty())
        return nullptr;
    auto* card = stretchingCard(QStringLiteral("protectedCard"));
    auto* layout = column(card, 12, QMargins(18, 18, 18, 18));
    layout->addWidget(new ProtectedHead(engineText("Protected")));
    for (const CleanupItem& item : lines.shown) {
        auto* line = new ProtectedLine(item.title(), ByteFormat::short_(item.bytes()));
        line->setObjectName(QStringLiteral("protectedLine.") + item.id);
        layout->addWidget(line);
    }
    if (lines.restCount > 0) {
        auto* summary = new StyledLabel(lines.summary(), kSummaryStyle, Palette::secondary);
        summary->setObjectName(QStringLiteral("protectedSummary"));
        layout->addWidget(summary);
    }
    layout->addWidget(
        wrapping(plenwick::text("Never offered, never selected, never removed."), Type::bodySmall, Palette::secondary));
    return card;
}

QWidget* OverviewView::makeBeforeYouClean()
{
    auto* card = stretchingCard(QStringLiteral("beforeYouClean"));
    auto* layout = column(card, 12, QMargins(18, 18, 18, 18));
    layout->addWidget(new StyledLabel(plenwick::text("Before you clean"), kCardTitle));
    layout->addWidget(
        new FactLine(Palette::accent, false,
                     plenwick::text("Safe folders are deleted outright. Each one says how it comes back.")));
    layout->addWidget(new FactLine(Palette::warn, false,
                                   plenwick::text("Folders to review go to the Trash, so you can put them back.")));
    layout->addWidget(
        new FactLine(Palette::secondary, true,
                     plenwick::text("When removal is a tool's own command, the tool decides what goes.")));
    return card;
}

void OverviewView::handOver(CleanupFilter filter)
{
    // A change of query or route can take this screen out of the window: only the model is
    // touched from here on, never this screen.
    m_model.showCleanupFiltered(filter);
}

void OverviewView::reviewFindings()
{
    handOver(CleanupFilter::review);
}

void OverviewView::seeEverything()
{
    handOver(CleanupFilter::all);
}

void OverviewView::cleanSafe()
{
    // Nothing happens unless the model can scan, which is the same test that enables the clean
    // button. The safe findings are selected before the clean is requested, so the request sees
    // that selection.
    if (!m_model.canScan())
        return;
    m_model.selectAllSafe();
    m_model.requestClean();
}

void OverviewView::point(const CleanupItem& item)
{
    // Typing the query already leaves the overview (the sidebar's rule): only the model is
    // touched after it.
    m_model.findInCleanup(item.title());
}

} // namespace plenwick
