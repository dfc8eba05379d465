/*
 * Builds the detail pane and, for each shown project, one card whose sections come from a Detail
 * value, made by small helpers here and by the section classes of this folder. setDetail is the
 * only way in: it skips an equal value; otherwise it builds a fresh card with buildCard, puts it
 * under the heading, carries the keyboard over, and only then retires the old card. The card's
 * buttons reach the screen through the pane's signals: addRequested from the offer button, and
 * runRequested passed on from the recovery section. The pane reports a height for each width, so
 * the surrounding layout can fit the wrapping texts.
 */
#include "Screens/Projects/ProjectDetail.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/Rule.h"
#include "DesignSystem/SafetyEvidence.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/WhyDisclosure.h"
#include "InterfaceText.h"
#include "Screens/Projects/CommandBox.h"
#include "Screens/Projects/DetailParts.h"
#include "Screens/Projects/DisposalSection.h"
#include "Screens/Projects/LinkedSections.h"
#include "Screens/Projects/RecoverySection.h"
#include "Support/ByteFormat.h"
#include "Support/TextMarker.h"

#include <QPainter>
#include <cmath>
#include <utility>

namespace plenwick {

using namespace DetailParts;

namespace {

// The rebuildable figure and "rebuildable of …" on one shared baseline, 7 pixels apart.
class SizeLine : public PaintedView {
public:
    static constexpr qreal kSpacing = 7;

    SizeLine(const QString& figure, const DynamicColor& colour, const QString& ofTotal, QWidget* parent)
        : PaintedView(parent), m_figure(figure), m_colour(colour), m_ofTotal(ofTotal)
    {
        setObjectName(QStringLiteral("detailFigure"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Both texts are painted rather than held in labels, so they are joined into one name for
        // assistive technology.
        setAccessibleName(figure + QLatin1Char(' ') + ofTotal);
    }
    QString figure() const { return m_figure; }
    DynamicColor colour() const { return m_colour; }

    QSize sizeHint() const override
    {
        // The width covers both texts unelided. The height covers the taller ascent plus the
        // deeper descent of the two styles, so neither text is clipped.
        const qreal width = Type::width(Type::numberL, m_figure) + kSpacing + Type::width(Type::bodySmall, m_ofTotal);
        return QSize(int(std::ceil(width)), int(std::ceil(height(Type::numberL, Type::bodySmall))));
    }
    QSize minimumSizeHint() const override
    {
        // At minimum only the figure has to fit; the "of total" text is then elided by draw.
        return QSize(int(std::ceil(Type::width(Type::numberL, m_figure))), sizeHint().height());
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        // Both texts sit on the larger of the two ascents, so the big figure and the small text
        // share one baseline.
        const qreal baseline = std::max(Type::metrics(Type::numberL).ascent(), Type::metrics(Type::bodySmall).ascent());
        painter.setPen(m_colour.resolved(appearance));
        Type::draw(painter, Type::numberL, QPointF(0, baseline), m_figure);
        // The second text starts after the figure and the gap, and is elided to the width that is
        // left, never below zero. With a 60-pixel figure, x is 67, and a 100-pixel-wide view
        // leaves 33 pixels for it.
        const qreal x = Type::width(Type::numberL, m_figure) + kSpacing;
        painter.setPen(Palette::secondary.resolved(appearance));
        Type::draw(painter, Type::bodySmall, QPointF(x, baseline),
                   Type::elided(Type::bodySmall, m_ofTotal, std::max<qreal>(0, width() - x)));
    }

private:
    static qreal height(const TextStyle& a, const TextStyle& b)
    {
        const qreal ascent = std::max(Type::metrics(a).ascent(), Type::metrics(b).ascent());
        const qreal descent = std::max(Type::metrics(a).descent(), Type::metrics(b).descent());
        return ascent + descent;
    }

    QString m_figure;
    DynamicColor m_colour;
    QString m_ofTotal;
};

// Makes a named widget with a margin-free column of the given spacing and hands the column back
// through layout, so callers can add to it. The parent may be null when the widget is handed on
// later.
QWidget* holder(QWidget* parent, const QString& name, int spacing, QVBoxLayout** layout)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(name);
    *layout = column(widget, spacing);
    return widget;
}

// The project's name and how lately it was worked on.
QWidget* header(const ProjectsScreenLogic::Detail& detail, QWidget* card)
{
    QVBoxLayout* headerLayout = nullptr;
    QWidget* widget = holder(card, QStringLiteral("detailHeader"), 5, &headerLayout);
    headerLayout->addWidget(wrapped(detail.name, Type::title2, Palette::primary, QStringLiteral("detailName"), widget,
                                    Type::Wrap::anywhere));
    headerLayout->addWidget(
        wrapped(detail.activity, Type::bodySmall, detail.activityColour, QStringLiteral("detailActivity"), widget));
    return widget;
}

// Shown on a worktree: its worktrees are listed under the main checkout, not here.
QWidget* worktreeNotice(const QString& mainCheckout, QWidget* card)
{
    QVBoxLayout* noticeLayout = nullptr;
    QWidget* notice = holder(card, QStringLiteral("worktreeNotice"), 3, &noticeLayout);
    noticeLayout->addWidget(new SectionLabel(PLENWICK_TEXT("This folder is a worktree"), notice));
    noticeLayout->addWidget(wrapped(plenwick::text(QStringLiteral("Its worktrees are listed under the main checkout:")),
                                    Type::bodySmall, Palette::secondary, QStringLiteral("worktreeNoticeText"), notice));
    noticeLayout->addWidget(pathLine(mainCheckout, QStringLiteral("mainCheckoutPath"), notice));
    return notice;
}

// One kind of generated files: its dot, label and size, and how it comes back beneath.
QWidget* generatedEntry(const ArtifactGroup& group, QWidget* groups)
{
    QVBoxLayout* entryLayout = nullptr;
    QWidget* entry = holder(groups, QStringLiteral("generatedEntry"), 2, &entryLayout);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    auto* dot = new Dot(ProjectsScreenLogic::artifactColour(group.category), 7, entry);
    dot->setObjectName(QStringLiteral("generatedDot"));
    top->addWidget(dot, 0, Qt::AlignVCenter);
    // The label takes the stretch; the size keeps its own width at the right, at least 8 pixels
    // from the label.
    top->addWidget(line(group.label(), Type::path, Palette::primary, QStringLiteral("generatedLabel"), entry), 1,
                   Qt::AlignVCenter);
    top->addSpacing(8);
    top->addWidget(line(ByteFormat::short_(group.bytes), Type::numberS, Palette::primary,
                        QStringLiteral("generatedBytes"), entry),
                   0, Qt::AlignVCenter);
    entryLayout->addLayout(top);
    auto* regeneration = new RegenerationView(group.regeneratedBy, entry);
    auto* indented = new QHBoxLayout;
    // A 15-pixel left margin puts the regeneration text under the label rather than under the dot:
    // 7 for the dot plus 8 of spacing.
    indented->setContentsMargins(15, 0, 0, 0);
    indented->addWidget(regeneration);
    entryLayout->addLayout(indented);
    return entry;
}

// What stays on disk whatever is chosen.
QWidget* staysLine(const QString& amount, QWidget* card)
{
    auto* widget = new QWidget(card);
    widget->setObjectName(QStringLiteral("staysLine"));
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    // Top-aligned so the shield stays beside the amount's first line when the texts wrap.
    row->addWidget(lineSymbol(QStringLiteral("lock.shield"), Palette::accent, QStringLiteral("staysSymbol"), widget), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(wrapped(amount, Type::bodySmall, Palette::primary, QStringLiteral("staysAmount"), widget));
    texts->addWidget(wrapped(plenwick::text(QStringLiteral(
                                 "Source files and Git history are never removed, and no setting changes that.")),
                             Type::bodySmall, Palette::tertiary, QStringLiteral("staysNote"), widget));
    row->addLayout(texts, 1);
    return widget;
}

} // namespace

ProjectDetail::ProjectDetail(const Binding<bool>& showsWhy, const Binding<bool>& showsGenerated, QWidget* parent)
    : QWidget(parent), m_showsWhy(showsWhy), m_showsGenerated(showsGenerated)
{
    setObjectName(QStringLiteral("projectDetail"));
    m_layout = column(this, kSpacing);
    auto* heading = new SectionLabel(PLENWICK_TEXT("What's inside"), this);
    heading->setObjectName(QStringLiteral("detailHeading"));
    m_layout->addWidget(heading);
    // This stretch stays last. setDetail inserts each card at index 1, between the heading and the
    // stretch, so the card sits at the top and spare height goes below it.
    m_layout->addStretch(1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets parent layouts ask heightForWidth, since the card's wrapping texts
    // grow taller as the pane narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

// Where the keyboard goes in a card made anew when it was on the control named `name` in the old
// one: the control of the same name, except that a run's controls hand it on as the run goes
// (the run button to the progress line, the progress line to the outcome, or to the run button
// again when no outcome stands yet); else the card's first stop.
QWidget* keyboardPlace(QWidget* card, const QString& name)
{
    const auto named = [card](const char* object) { return card->findChild<QWidget*>(QLatin1String(object)); };
    QWidget* place = nullptr;
    // From the run button, the keyboard goes on to the progress line when the new card has one. If
    // it has none, place stays null and the run button is found by its name below.
    if (name == QLatin1String("runRecovery"))
        place = named("recoveryRunning");
    else if (name == QLatin1String("recoveryRunning") && !named("recoveryRunning"))
        place = named("recoveryOutcome") ? named("recoveryOutcome") : named("runRecovery");
    if (!place)
        place = card->findChild<QWidget*>(name);
    // The named control counts only if it can take focus and is enabled.
    if (place && place->focusPolicy() != Qt::NoFocus && place->isEnabled())
        return place;
    // Otherwise this walks the focus chain from the card for the first enabled, visible control
    // that takes Tab focus. It stops once the chain leaves the card or comes back to it.
    for (QWidget* w = card->nextInFocusChain(); w && w != card && card->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(card))
            return w;
    // Null leaves the keyboard where it is; setDetail then clears it out of the old card.
    return nullptr;
}

} // namespace

void ProjectDetail::setDetail(const std::optional<ProjectsScreenLogic::Detail>& detail)
{
    // m_built makes the first call build even when the value is empty, and so equal to the initial
    // m_detail; after that, an equal value returns at once.
    if (m_built && detail == m_detail)
        return;
    m_built = true;
    m_detail = detail;
    // The card is made anew; the keyboard, if it was in it, keeps its place in the new one. It
    // goes there straight from the old card, which goes only then: a reader hears nothing in
    // between (the old card hidden first would hand it on through the window).
    QWidget* keyboard = window()->focusWidget();
    // Only the name is kept, because the widget itself goes with the old card. The name is null
    // when the keyboard was outside the card, and then the keyboard is left alone.
    const QString keyboardName =
        m_card && keyboard && m_card->isAncestorOf(keyboard) ? keyboard->objectName() : QString();
    CardSurface* old = std::exchange(m_card, nullptr);
    // Cleared first, because buildCard sets it only for a detail that has a recovery step.
    m_recovery = nullptr;
    // Taken out of the layout before the insert, so index 1 is right after the heading.
    if (old)
        m_layout->removeWidget(old);
    if (detail) {
        m_card = static_cast<CardSurface*>(buildCard(*detail));
        m_layout->insertWidget(1, m_card);
        // Shown before looking for a focus place, since keyboardPlace's walk takes only controls
        // visible in the card.
        m_card->show();
        if (!keyboardName.isNull())
            if (QWidget* place = keyboardPlace(m_card, keyboardName))
                place->setFocus(Qt::OtherFocusReason);
    }
    if (old) {
        // When no place was found, the keyboard still sits in the old card. It is cleared here,
        // before the hide, instead of being passed on by the hide.
        if (QWidget* left = window()->focusWidget(); left && old->isAncestorOf(left))
            left->clearFocus();
        old->hide();
        // The old card may hold the button being clicked: it goes once the click is over, and
        // meanwhile no longer counts among the pane's children.
        old->setParent(nullptr);
        old->deleteLater();
    }
    updateGeometry();
}

QWidget* ProjectDetail::buildCard(const ProjectsScreenLogic::Detail& detail)
{
    auto* card = new CardSurface(kCardRadius, this);
    card->setObjectName(QStringLiteral("projectCard"));
    // The sections stack in this order, 14 pixels apart inside a 16-pixel inset. Each optional
    // section appears only when its field holds a value or its list is not empty.
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
    layout->setSpacing(kCardSpacing);

    // What the project is, how big and where; then why it is offered.
    layout->addWidget(header(detail, card));
    layout->addWidget(new SizeLine(detail.rebuildable, detail.rebuildableColour, detail.ofTotal, card));
    auto* path = new SelectablePathText(detail.path, Palette::primary, card);
    path->setObjectName(QStringLiteral("detailPath"));
    layout->addWidget(path);
    if (detail.safety)
        layout->addWidget(new SafetyEvidence(*detail.safety, true, card));
    layout->addWidget(whyDisclosure(detail, card));

    // How it stands among its checkouts, and what may become of it.
    if (detail.mainCheckout)
        layout->addWidget(worktreeNotice(*detail.mainCheckout, card));
    if (!detail.worktrees.isEmpty())
        layout->addWidget(new WorktreesSection(detail.worktrees, card));
    layout->addWidget(new DisposalSection(detail.verdict, card));
    if (detail.recovery) {
        // Kept in m_recovery for recoverySection(); its runRequested is passed on as the pane's
        // own signal.
        m_recovery = new RecoverySection(*detail.recovery, detail.control, detail.outcome, card);
        connect(m_recovery, &RecoverySection::runRequested, this, &ProjectDetail::runRequested);
        layout->addWidget(m_recovery);
    }
    if (!detail.related.isEmpty())
        layout->addWidget(new RelatedProjectsSection(detail.related, card));

    // What goes, what stays, and the offer.
    layout->addWidget(generatedDisclosure(detail, card));
    auto* divider = new Rule(card);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(divider);
    layout->addWidget(staysLine(detail.stays, card));
    layout->addWidget(offer(detail, card));
    return card;
}

QWidget* ProjectDetail::whyDisclosure(const ProjectsScreenLogic::Detail& detail, QWidget* card)
{
    // Its open state is the shared m_showsWhy flag rather than the card's own, so a rebuilt card
    // opens the same way.
    auto* why = new WhyDisclosure(PLENWICK_TEXT("Why?"), m_showsWhy, card);
    why->setObjectName(QStringLiteral("whyDisclosure"));
    // Content goes in as the signals, then the fixed activity note, then the git lines. An empty
    // list adds no block, while the note always appears.
    if (!detail.reassuring.isEmpty()) {
        QVBoxLayout* signalsLayout = nullptr;
        // Made without a parent and handed to the disclosure by addContent, as is every block
        // here.
        QWidget* reassuring = holder(nullptr, QStringLiteral("reassuringSignals"), 5, &signalsLayout);
        for (const SafetySignal& signal : detail.reassuring)
            signalsLayout->addWidget(new SafetySignalRow(signal, reassuring));
        why->addContent(reassuring);
    }
    why->addContent(wrapped(plenwick::text(QStringLiteral(
                                "Activity combines filesystem/Git timestamps and Spotlight last-used metadata when "
                                "available; it is not proof that the project is closed.")),
                            Type::bodySmall, Palette::secondary, QStringLiteral("activityNote"), nullptr));
    if (!detail.gitLines.isEmpty()) {
        QVBoxLayout* gitLayout = nullptr;
        QWidget* git = holder(nullptr, QStringLiteral("gitLines"), 4, &gitLayout);
        for (const QString& gitLine : detail.gitLines)
            gitLayout->addWidget(wrapped(gitLine, Type::bodySmall, Palette::secondary, QStringLiteral("gitLine"), git,
                                         Type::Wrap::anywhere));
        why->addContent(git);
    }
    return why;
}

QWidget* ProjectDetail::generatedDisclosure(const ProjectsScreenLogic::Detail& detail, QWidget* card)
{
    auto* generated = new WhyDisclosure(PLENWICK_TEXT("Generated files and regeneration"), m_showsGenerated, card);
    generated->setObjectName(QStringLiteral("generatedDisclosure"));
    if (!detail.generated.isEmpty()) {
        QVBoxLayout* groupsLayout = nullptr;
        QWidget* groups = holder(nullptr, QStringLiteral("generatedGroups"), 7, &groupsLayout);
        for (const ArtifactGroup& group : detail.generated)
            groupsLayout->addWidget(generatedEntry(group, groups));
        generated->addContent(groups);
    }
    return generated;
}

QWidget* ProjectDetail::offer(const ProjectsScreenLogic::Detail& detail, QWidget* card)
{
    // With no offered finding, the reason takes the button's place, so the card ends with exactly
    // one of the two.
    if (!detail.offeredID)
        return wrapped(detail.inactiveReason, Type::bodySmall, Palette::tertiary, QStringLiteral("inactiveReason"),
                       card);
    auto* add = new AccentButton(detail.offerTitle, AccentButtonStyle{true}, card);
    add->setObjectName(QStringLiteral("addToClean"));
    add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The id is copied into the lambda, so a click still names this card's finding after m_detail
    // has moved on.
    const QString id = *detail.offeredID;
    connect(add, &QAbstractButton::clicked, this, [this, id] { Q_EMIT addRequested(id); });
    return add;
}

int ProjectDetail::heightForWidth(int width) const
{
    return layoutHeightForWidth(m_layout, width);
}

QSize ProjectDetail::sizeHint() const
{
    // Preferred at 320 pixels wide, with the height the content needs at that width.
    return QSize(320, heightForWidth(320));
}

QSize ProjectDetail::minimumSizeHint() const
{
    // At least 200 pixels wide, with no minimum height, since height follows width.
    return QSize(200, 0);
}

} // namespace plenwick
