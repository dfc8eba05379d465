#include "Screens/History/ReceiptDetail.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"
#include "Platform/DateText.h"
#include "Screens/History/HistoryScreenLogic.h"
#include "Screens/History/TextLinkButton.h"
#include "Screens/ScreenText.h"
#include "Screens/SelectableText.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

namespace {

using ScreenText::text;
using ScreenText::wrapping;

// A rounded box of one colour behind its content (the recovery and command boxes).
class TintedBox : public PaintedView {
public:
    TintedBox(const DynamicColor& colour, qreal radius) : m_colour(colour), m_radius(radius) {}

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), m_radius), m_colour.resolved(appearance));
    }

private:
    DynamicColor m_colour;
    qreal m_radius;
};

// A one-pixel line across the card.
class Divider : public PaintedView {
public:
    Divider() { setFixedHeight(1); }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.fillRect(rect(), Palette::hairline.resolved(appearance));
    }
};

QVBoxLayout* column(QWidget* owner, int spacing, int inset = 0)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

ReceiptEntryRow::ReceiptEntryRow(const ReceiptEntry& entry, QWidget* parent) : QWidget(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("entryRow"));
    auto* layout = column(this, 4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(new Dot(Palette::category(entry.moduleID), 7), 0, Qt::AlignVCenter);
    auto* title = wrapping(entry.title, Type::bodySmall, Palette::primary);
    title->setObjectName(QStringLiteral("entryTitle"));
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(title, 1, Qt::AlignVCenter);
    if (entry.classification)
        line->addWidget(new ClassificationBadge(*entry.classification), 0, Qt::AlignVCenter);
    line->addSpacing(8);
    auto* word = new StyledLabel(HistoryScreenLogic::outcomeWord(entry), Type::caps,
                                 HistoryScreenLogic::outcomeColour(entry.method));
    word->setObjectName(QStringLiteral("outcomeWord"));
    word->setMinimumWidth(word->sizeHint().width());
    line->addWidget(word, 0, Qt::AlignVCenter);
    auto* bytes = new StyledLabel(ByteFormat::short_(entry.bytes), Type::numberS, Palette::primary);
    bytes->setObjectName(QStringLiteral("entryBytes"));
    bytes->setMinimumWidth(bytes->sizeHint().width());
    line->addWidget(bytes, 0, Qt::AlignVCenter);
    layout->addLayout(line);

    const HistoryScreenLogic::Particulars particulars = HistoryScreenLogic::particulars(entry);
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("entryParticulars"));
    auto* detailsLayout = column(details, 4);
    detailsLayout->setContentsMargins(kParticularsInset, 0, 0, 0);
    auto* paths = new SelectableText(particulars.text, Type::path, Palette::secondary);
    paths->setWordWrap(true);
    paths->setObjectName(QStringLiteral("entryPaths"));
    detailsLayout->addWidget(paths);
    if (particulars.showsTrashLink) {
        auto* link = new TextLinkButton(text("Show in Trash"));
        link->setObjectName(QStringLiteral("showInTrashLink"));
        link->setAccessibleName(particulars.trashLinkName);
        const QStringList trashed = entry.trashedPaths.value_or(QStringList());
        connect(link, &QAbstractButton::clicked, this, [this, trashed] { Q_EMIT revealRequested(trashed); });
        detailsLayout->addWidget(link, 0, Qt::AlignLeft);
    } else if (particulars.showsCommandNote) {
        auto* note = wrapping(text("Run by the tool itself — Plenwick cannot undo this."), Type::bodySmall,
                              Palette::tertiary);
        note->setObjectName(QStringLiteral("commandNote"));
        detailsLayout->addWidget(note);
    }
    if (particulars.note) {
        auto* note = wrapping(*particulars.note, Type::bodySmall, Palette::warn);
        note->setObjectName(QStringLiteral("entryNote"));
        detailsLayout->addWidget(note);
    }
    layout->addWidget(details);
}

ReceiptDetail::ReceiptDetail(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptDetail"));
    m_column = column(this, kSpacing);
    m_column->addWidget(new SectionLabel(PLENWICK_TEXT("How to put it back")));
    m_column->addStretch(1);
}

void ReceiptDetail::present(const std::optional<Receipt>& receipt, bool showsAllEntries, const QString& query)
{
    setUpdatesEnabled(false);
    delete m_card;
    m_card = nullptr;
    if (receipt) {
        m_card = makeCard(*receipt, showsAllEntries, query);
        m_column->insertWidget(1, m_card);
    }
    setUpdatesEnabled(true);
}

QWidget* ReceiptDetail::makeCard(const Receipt& receipt, bool showsAllEntries, const QString& query)
{
    auto* card = new CardSurface(13);
    card->setObjectName(QStringLiteral("receiptCard"));
    auto* layout = column(card, kCardSpacing, kCardInset);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* date = new StyledLabel(DateText::longDateShortTime(receipt.performedAt), Type::title3, Palette::primary);
    date->setObjectName(QStringLiteral("receiptDate"));
    header->addWidget(date);
    auto* removed = new StyledLabel(CoreStrings::format(text("%@ removed"), {ByteFormat::short_(receipt.bytesFreed())}),
                                    Type::numberL, Palette::accent);
    removed->setObjectName(QStringLiteral("receiptRemoved"));
    header->addWidget(removed);
    layout->addLayout(header);

    const HistoryScreenLogic::RecoveryBox box = HistoryScreenLogic::recoveryBox(receipt);
    auto* recovery = new TintedBox(box.soft ? Palette::accentSoft : Palette::sunken, 9);
    recovery->setObjectName(QStringLiteral("recoveryBox"));
    auto* recoveryLayout = column(recovery, 9, 11);
    auto* summary = wrapping(receipt.recoverySummary(), Type::bodySmall, Palette::secondary);
    summary->setObjectName(QStringLiteral("recoverySummary"));
    recoveryLayout->addWidget(summary);
    if (box.offersTrash) {
        auto* show = new AccentButton(box.buttonTitle, AccentButtonStyle{true});
        show->setObjectName(QStringLiteral("showInTrashButton"));
        const QStringList locations = receipt.trashedLocations();
        connect(show, &QAbstractButton::clicked, this, [this, locations] { Q_EMIT revealRequested(locations); });
        recoveryLayout->addWidget(show, 0, Qt::AlignLeft);
        auto* putBack = wrapping(text("Choose File ▸ Put Back to return them. Emptying the Trash is what frees the space."),
                                 Type::bodySmall, Palette::tertiary);
        putBack->setObjectName(QStringLiteral("putBackNote"));
        recoveryLayout->addWidget(putBack);
    }
    layout->addWidget(recovery);

    QList<Regeneration> commands;
    QList<Regeneration> others;
    for (const Regeneration& way : receipt.regeneration())
        (way.isCommand() ? commands : others).append(way);
    if (!commands.isEmpty()) {
        auto* commandBox = new TintedBox(Palette::accentSoft, 9);
        commandBox->setObjectName(QStringLiteral("commandBox"));
        auto* commandLayout = column(commandBox, 4, 10);
        for (const Regeneration& way : commands)
            commandLayout->addWidget(new RegenerationView(way));
        layout->addWidget(commandBox);
    }
    if (!others.isEmpty()) {
        auto* otherBox = new QWidget;
        otherBox->setObjectName(QStringLiteral("otherWaysBack"));
        auto* otherLayout = column(otherBox, 4);
        for (const Regeneration& way : others)
            otherLayout->addWidget(new RegenerationView(way));
        layout->addWidget(otherBox);
    }
    layout->addWidget(new Divider);

    auto* entries = new QVBoxLayout;
    entries->setSpacing(10);
    entries->addWidget(new SectionLabel(PLENWICK_TEXT("What went")));
    const QList<ReceiptEntry> shown = HistoryScreenLogic::shownEntries(receipt, showsAllEntries, query);
    for (const ReceiptEntry& entry : shown) {
        auto* row = new ReceiptEntryRow(entry);
        connect(row, &ReceiptEntryRow::revealRequested, this, &ReceiptDetail::revealRequested);
        entries->addWidget(row);
    }
    if (shown.size() < receipt.entries.size()) {
        auto* all = new TextLinkButton(
            CoreStrings::format(text("Show all (%@)"), {Plural::items(receipt.entries.size())}));
        all->setObjectName(QStringLiteral("showAllEntries"));
        connect(all, &QAbstractButton::clicked, this, &ReceiptDetail::showAllEntriesClicked);
        entries->addWidget(all, 0, Qt::AlignLeft);
    }
    layout->addLayout(entries);
    return card;
}

} // namespace plenwick
