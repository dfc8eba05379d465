/*
 * Builds the history screen's headline and by-outcome card and fills them with figures worked out
 * by HistoryScreenLogic. Each widget makes its fixed children once in its constructor and keeps
 * pointers only to the parts that change. setReceipts reduces the receipts to an overview or to
 * outcome totals and passes them to setOverview or setTotals, which only rewrite texts, ribbon
 * segments and visibility. In the card, a ribbon segment, a legend row and an amount label all
 * belong to the same position in one shared outcome table.
 */
#include "Screens/History/HistoryPanels.h"

#include "DesignSystem/BigNumber.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/Ribbon.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceText.h"
#include "Screens/History/HistoryScreenLogic.h"
#include "Screens/ScreenParts.h"
#include "Support/ByteFormat.h"
#include "Support/TextMarker.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plenwick {

namespace {

// One outcome as the card shows it: its id names the legend row and the ribbon segment and is the
// key looked up for its label, and its colour fills both the dot and the segment.
struct Outcome {
    const char* id;
    DynamicColor colour;
};

// The order is load-bearing: bytesOf maps positions 0, 1 and 2 to deleted, command and trashed,
// and the constructor appends the amount labels in this same order, so m_amounts.at(i) matches
// kOutcomes[i].
const Outcome kOutcomes[] = {
    {"deleted", Palette::accent},
    {"command", Palette::accent.withOpacity(0.45)},
    {"trashed", Palette::warn},
};

// Any index other than 0 or 1 yields the trashed total; the only caller loops over 0 to 2.
quint64 bytesOf(const HistoryScreenLogic::OutcomeTotals& totals, int index)
{
    return index == 0 ? totals.deleted : index == 1 ? totals.command : totals.trashed;
}

} // namespace

HistoryHero::HistoryHero(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("historyHero"));
    auto* column = ScreenParts::column(this, kSpacing);
    auto* eyebrowRow = new QHBoxLayout;
    eyebrowRow->setSpacing(7);
    eyebrowRow->addWidget(new Dot(Palette::accent, 6), 0, Qt::AlignVCenter);
    m_eyebrow = new StyledLabel(QString(), Type::eyebrow, Palette::tertiary);
    m_eyebrow->setObjectName(QStringLiteral("heroEyebrow"));
    eyebrowRow->addWidget(m_eyebrow, 1, Qt::AlignVCenter);
    column->addLayout(eyebrowRow);
    column->addWidget(new StyledLabel(text("You've reclaimed"), Type::title1, Palette::secondary));
    m_number = new BigNumber(QString(), QString(), Palette::accent);
    m_number->setObjectName(QStringLiteral("heroNumber"));
    column->addWidget(m_number);
}

void HistoryHero::setReceipts(const QList<Receipt>& receipts)
{
    setOverview(HistoryScreenLogic::overview(receipts));
}

void HistoryHero::setOverview(const HistoryScreenLogic::Overview& overview)
{
    m_eyebrow->setText(HistoryScreenLogic::eyebrowFor(overview));
    // The byte count is split into a number and a unit so that BigNumber can set the two apart;
    // the trailing "since" text is empty when there are no receipts.
    const ByteFormat::Split split = ByteFormat::split(overview.reclaimed);
    m_number->setValue(split.value);
    m_number->setUnit(split.unit);
    m_number->setTrailing(HistoryScreenLogic::sinceFor(overview));
}

ByOutcomeCard::ByOutcomeCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("byOutcome"));
    auto* column = ScreenParts::column(this, kSpacing);
    column->addWidget(new SectionLabel(PLENWICK_TEXT("By outcome")));
    auto* card = new CardSurface(13);
    auto* inner = ScreenParts::column(card, kSpacing, kInset);
    m_ribbon = new Ribbon;
    m_ribbon->setObjectName(QStringLiteral("outcomeRibbon"));
    m_ribbon->setBarHeight(8);
    m_ribbon->setSpacing(3);
    inner->addWidget(m_ribbon);
    // Each pass adds one legend row and appends its amount label, so m_amounts ends up with one
    // label per outcome, in table order.
    for (const Outcome& outcome : kOutcomes) {
        auto* legend = new QWidget;
        legend->setObjectName(QStringLiteral("legend.") + QString::fromLatin1(outcome.id));
        auto* row = new QHBoxLayout(legend);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new Dot(outcome.colour, 7), 0, Qt::AlignVCenter);
        row->addWidget(new StyledLabel(HistoryScreenLogic::label(QString::fromLatin1(outcome.id)), Type::bodySmall,
                                       Palette::secondary),
                       1, Qt::AlignVCenter);
        auto* amount = new StyledLabel(QString(), Type::numberM, Palette::primary);
        amount->setObjectName(QStringLiteral("legendAmount"));
        row->addWidget(amount, 0, Qt::AlignVCenter);
        m_amounts.append(amount);
        inner->addWidget(legend);
    }
    m_note = ScreenParts::wrapping(text("Takes up space until you empty the Trash."), Type::bodySmall,
                                   Palette::tertiary, QStringLiteral("trashNote"));
    inner->addWidget(m_note);
    column->addWidget(card);
}

void ByOutcomeCard::setReceipts(const QList<Receipt>& receipts)
{
    setTotals(HistoryScreenLogic::outcomeTotals(receipts));
}

void ByOutcomeCard::setTotals(const HistoryScreenLogic::OutcomeTotals& totals)
{
    QList<Ribbon::Segment> segments;
    // Three passes, one per kOutcomes entry. An outcome with zero bytes gets no ribbon segment, so
    // the ribbon shares its width among the others, but its legend row stays and shows the zero
    // amount.
    for (int i = 0; i < 3; ++i) {
        const quint64 bytes = bytesOf(totals, i);
        if (bytes > 0)
            segments.append(Ribbon::Segment{QString::fromLatin1(kOutcomes[i].id), bytes, kOutcomes[i].colour, false});
        m_amounts.at(i)->setText(ByteFormat::short_(bytes));
    }
    m_ribbon->setSegments(segments);
    // The note about space held by the Trash appears only while the trashed total is above zero.
    m_note->setVisible(totals.trashed > 0);
}

} // namespace plenwick
