#include "Screens/History/ReceiptDetail.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/KeyboardList.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/Rule.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DateText.h"
#include "InterfaceText.h"
#include "KeyboardHandBack.h"
#include "Screens/History/HistoryScreenLogic.h"
#include "Screens/History/TextLinkButton.h"
#include "Screens/ScreenParts.h"
#include "Screens/SelectableText.h"
#include "Support/ByteFormat.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

namespace {

using ScreenParts::column;
using ScreenParts::wrapping;

// A rounded box of one colour behind its content (the recovery and command boxes).
class TintedBox : public PaintedView {
public:
    TintedBox(const DynamicColor& colour, qreal radius) : m_colour(colour), m_radius(radius) {}

    void setColour(const DynamicColor& colour)
    {
        m_colour = colour;
        update();
    }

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

// Takes a piece out of the view at once (so it is no longer one of its children, found or
// read aloud) and frees it back in the event loop: it may be the button whose click led here.
template <typename Widget>
void retire(Widget*& widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    widget = nullptr;
}

// A label's text that never shrinks below what it needs on its line.
void setFitted(StyledLabel* label, const QString& value)
{
    label->setText(value);
    label->setMinimumWidth(label->sizeHint().width());
}

// A wrapping label's text that keeps the width of its longest word (up to `cap`), so its lines
// break between words, and inside a word only where that word alone is wider than it may be:
// squeezed by its neighbours it would otherwise break inside a word that fits a line
// ("Cache de / compilatio / n").
void setWordWrapped(StyledLabel* label, const QString& value, int cap = QWIDGETSIZE_MAX)
{
    label->setText(value);
    qreal longest = 0;
    for (const QString& word : value.split(u' ', Qt::SkipEmptyParts))
        longest = std::max(longest, Type::width(label->textStyle(), word));
    label->setMinimumWidth(std::min(int(std::ceil(longest)), cap));
}

// One view per value: the views there are handed their new value, missing ones made (and
// placed) by `make`, extra ones removed.
template <typename View, typename Value, typename Bind, typename Make>
void rebind(QList<View*>& views, const QList<Value>& values, Bind bind, Make make)
{
    while (views.size() > values.size()) {
        View* extra = views.takeLast();
        retire(extra);
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i < views.size())
            bind(views.at(i), values.at(i));
        else
            views.append(make(values.at(i), i));
    }
}

void bindRegenerations(QWidget* box, QList<RegenerationView*>& views, const QList<Regeneration>& ways)
{
    rebind(
        views, ways, [](RegenerationView* view, const Regeneration& way) { view->setRegeneration(way); },
        [box](const Regeneration& way, qsizetype) {
            auto* view = new RegenerationView(way);
            box->layout()->addWidget(view);
            return view;
        });
    box->setVisible(!ways.isEmpty());
}

} // namespace

ReceiptEntryRow::ReceiptEntryRow(const ReceiptEntry& entry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("entryRow"));
    auto* layout = column(this, 4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    m_dot = new Dot(Palette::category(entry.moduleID), 7);
    line->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_title = wrapping(QString(), Type::bodySmall, Palette::primary, {}, Type::Wrap::anywhere);
    m_title->setObjectName(QStringLiteral("entryTitle"));
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(m_title, 1, Qt::AlignVCenter);
    m_badge = new ClassificationBadge;
    line->addWidget(m_badge, 0, Qt::AlignVCenter);
    line->addSpacing(8);
    // A long outcome ("Supprimé par une commande") wraps between its words before the title
    // gives up a word's width.
    m_word = wrapping(QString(), Type::caps, Palette::secondary, QStringLiteral("outcomeWord"));
    m_word->setAlignment(Qt::AlignRight);
    line->addWidget(m_word, 0, Qt::AlignVCenter);
    m_bytes = new StyledLabel(QString(), Type::numberS, Palette::primary);
    m_bytes->setObjectName(QStringLiteral("entryBytes"));
    line->addWidget(m_bytes, 0, Qt::AlignVCenter);
    layout->addLayout(line);

    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("entryParticulars"));
    m_details = column(details, 4);
    m_details->setContentsMargins(kParticularsInset, 0, 0, 0);
    m_paths = new SelectableText(QString(), Type::path, Palette::secondary);
    m_paths->setWordWrap(true);
    m_paths->setObjectName(QStringLiteral("entryPaths"));
    m_details->addWidget(m_paths);
    layout->addWidget(details);
    bind(entry);
}

void ReceiptEntryRow::bind(const ReceiptEntry& entry)
{
    m_entry = entry;
    m_dot->setColor(Palette::category(entry.moduleID));
    // A word of the title longer than this breaks where it must.
    setWordWrapped(m_title, entry.title, kTitleWordRoom);
    if (entry.classification)
        m_badge->setClassification(*entry.classification);
    m_badge->setVisible(entry.classification.has_value());
    m_word->setColor(HistoryScreenLogic::outcomeColour(entry.method));
    setWordWrapped(m_word, HistoryScreenLogic::outcomeWord(entry));
    setFitted(m_bytes, ByteFormat::short_(entry.bytes));

    const HistoryScreenLogic::Particulars particulars = HistoryScreenLogic::particulars(entry);
    m_paths->setText(particulars.text);
    retire(m_trashGone);
    // The link or the command note sits just under the paths, the note last.
    if (particulars.showsTrashLink) {
        retire(m_commandNote);
        if (!m_trashLink) {
            m_trashLink = new TextLinkButton(text("Show in Trash"));
            m_trashLink->setObjectName(QStringLiteral("showInTrashLink"));
            connect(m_trashLink, &QAbstractButton::clicked, this,
                    [this] { Q_EMIT revealRequested(m_entry.trashedPaths.value_or(QStringList())); });
            m_details->insertWidget(1, m_trashLink, 0, Qt::AlignLeft);
        }
        m_trashLink->setAccessibleName(particulars.trashLinkName);
    } else if (particulars.showsCommandNote) {
        retire(m_trashLink);
        if (!m_commandNote) {
            m_commandNote = wrapping(text("Run by the tool itself — Plenwick cannot undo this."), Type::bodySmall,
                                     Palette::tertiary);
            m_commandNote->setObjectName(QStringLiteral("commandNote"));
            m_details->insertWidget(1, m_commandNote);
        }
    } else {
        retire(m_trashLink);
        retire(m_commandNote);
    }
    if (particulars.note) {
        if (!m_note) {
            m_note = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
            m_note->setObjectName(QStringLiteral("entryNote"));
            m_details->addWidget(m_note);
        }
        m_note->setText(*particulars.note);
    } else {
        retire(m_note);
    }
}

void ReceiptEntryRow::showNothingLeftInTrash()
{
    if (!m_trashLink || m_trashGone)
        return;
    m_trashGone = wrapping(text("Nothing of this is in the Trash any more: it was restored, or the Trash was emptied."),
                           Type::bodySmall, Palette::warn);
    m_trashGone->setObjectName(QStringLiteral("trashGoneNote"));
    m_details->insertWidget(m_details->indexOf(m_trashLink) + 1, m_trashGone);
    m_trashGone->show(); // at once, not a turn of the event loop later
}

ReceiptDetail::ReceiptDetail(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptDetail"));
    m_column = column(this, kSpacing);
    m_column->addWidget(new SectionLabel(PLENWICK_TEXT("How to put it back")));
    makeCard();
    m_column->addWidget(m_card);
    m_column->addStretch(1);
}

void ReceiptDetail::present(const std::optional<Receipt>& receipt, bool showsAllEntries, const QString& query)
{
    setUpdatesEnabled(false);
    if (receipt) {
        bindCard(*receipt, showsAllEntries, query);
    } else {
        showEntries({});
        retire(m_showAll);
    }
    m_card->setVisible(receipt.has_value());
    setUpdatesEnabled(true);
}

void ReceiptDetail::makeCard()
{
    m_card = new CardSurface(13);
    m_card->setObjectName(QStringLiteral("receiptCard"));
    m_card->hide();
    auto* layout = column(m_card, kCardSpacing, kCardInset);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    m_date = new StyledLabel(QString(), Type::title3, Palette::primary);
    m_date->setObjectName(QStringLiteral("receiptDate"));
    header->addWidget(m_date);
    m_removed = new StyledLabel(QString(), Type::numberL, Palette::accent);
    m_removed->setObjectName(QStringLiteral("receiptRemoved"));
    header->addWidget(m_removed);
    layout->addLayout(header);

    m_recovery = new TintedBox(Palette::sunken, 9);
    m_recovery->setObjectName(QStringLiteral("recoveryBox"));
    auto* recoveryLayout = column(m_recovery, 9, 11);
    m_recoverySummary = wrapping(QString(), Type::bodySmall, Palette::secondary, {}, Type::Wrap::anywhere);
    m_recoverySummary->setObjectName(QStringLiteral("recoverySummary"));
    recoveryLayout->addWidget(m_recoverySummary);
    m_showInTrash = new AccentButton(QString(), AccentButtonStyle{true});
    m_showInTrash->setObjectName(QStringLiteral("showInTrashButton"));
    connect(m_showInTrash, &QAbstractButton::clicked, this, [this] {
        m_requester = m_showInTrash;
        Q_EMIT revealRequested(m_trashedLocations);
    });
    recoveryLayout->addWidget(m_showInTrash, 0, Qt::AlignLeft);
    m_trashGone = wrapping(text("Nothing of this is in the Trash any more: it was restored, or the Trash was emptied."),
                           Type::bodySmall, Palette::warn);
    m_trashGone->setObjectName(QStringLiteral("trashGoneNote"));
    m_trashGone->hide();
    recoveryLayout->addWidget(m_trashGone);
    m_putBack = wrapping(text("Choose File ▸ Put Back to return them. Emptying the Trash is what frees the space."),
                         Type::bodySmall, Palette::tertiary);
    m_putBack->setObjectName(QStringLiteral("putBackNote"));
    recoveryLayout->addWidget(m_putBack);
    layout->addWidget(m_recovery);

    m_commandBox = new TintedBox(Palette::accentSoft, 9);
    m_commandBox->setObjectName(QStringLiteral("commandBox"));
    column(m_commandBox, 4, 10);
    layout->addWidget(m_commandBox);
    m_otherBox = new QWidget;
    m_otherBox->setObjectName(QStringLiteral("otherWaysBack"));
    column(m_otherBox, 4);
    layout->addWidget(m_otherBox);
    layout->addWidget(new Rule);

    m_entries = new QVBoxLayout;
    m_entries->setSpacing(10);
    m_entries->addWidget(new SectionLabel(PLENWICK_TEXT("What went")));
    // The entries are one stop of the keyboard, walked entry by entry and read to a reader.
    m_entryList = new KeyboardList;
    m_entryList->setObjectName(QStringLiteral("entryList"));
    m_entryList->setAccessibleName(text("What went"));
    m_entryList->setSpacing(10);
    // They stand free in the card: the ring goes around the one the keyboard is on.
    m_entryList->setRing(FocusRing::Placement::around, 6);
    m_entries->addWidget(m_entryList);
    layout->addLayout(m_entries);
}

void ReceiptDetail::bindCard(const Receipt& receipt, bool showsAllEntries, const QString& query)
{
    m_date->setText(DateText::longDateShortTime(receipt.performedAt));
    m_removed->setText(text("%@ removed", {ByteFormat::short_(receipt.bytesFreed())}));

    const HistoryScreenLogic::RecoveryBox box = HistoryScreenLogic::recoveryBox(receipt);
    static_cast<TintedBox*>(m_recovery)->setColour(box.soft ? Palette::accentSoft : Palette::sunken);
    m_recoverySummary->setText(receipt.recoverySummary());
    m_trashedLocations = box.offersTrash ? receipt.trashedLocations() : QStringList();
    m_showInTrash->setText(box.buttonTitle);
    m_showInTrash->setVisible(box.offersTrash);
    m_trashGone->hide();
    m_putBack->setVisible(box.offersTrash);

    QList<Regeneration> commands;
    QList<Regeneration> others;
    for (const Regeneration& way : receipt.regeneration())
        (way.isCommand() ? commands : others).append(way);
    bindRegenerations(m_commandBox, m_commands, commands);
    bindRegenerations(m_otherBox, m_others, others);

    const QList<ReceiptEntry> shown = HistoryScreenLogic::shownEntries(receipt, showsAllEntries, query);
    const int before = m_entryList->rowCount();
    showEntries(shown);
    if (shown.size() < receipt.entries.size()) {
        if (!m_showAll) {
            m_showAll = new TextLinkButton;
            m_showAll->setObjectName(QStringLiteral("showAllEntries"));
            connect(m_showAll, &QAbstractButton::clicked, this, &ReceiptDetail::showAllEntriesClicked);
            m_entries->addWidget(m_showAll, 0, Qt::AlignLeft);
        }
        m_showAll->setText(text("Show all (%@)", {Plural::items(receipt.entries.size())}));
    } else {
        // The link that holds the keyboard goes on in the list it lengthened, at the first entry
        // it brought, before it goes itself: gone first, it would hand the keyboard on through the
        // window (to the sidebar's search), and a reader would hear that first.
        if (m_showAll && window()->focusWidget() == m_showAll && m_entryList->rowCount() > before)
            m_entryList->setCurrentRow(before, true, KeyboardHandBack::reason());
        retire(m_showAll);
    }
}

void ReceiptDetail::showNothingLeftInTrash()
{
    if (m_requester == m_showInTrash) {
        m_trashGone->setVisible(!m_showInTrash->isHidden());
        return;
    }
    for (ReceiptEntryRow* row : m_rows) {
        if (m_requester == row)
            row->showNothingLeftInTrash();
    }
}

// One row per shown entry: the rows there are rebound, missing ones made, extra ones removed.
void ReceiptDetail::showEntries(const QList<ReceiptEntry>& shown)
{
    while (m_rows.size() > shown.size())
        m_entryList->removeRow(m_rows.takeLast());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const HistoryScreenLogic::EntryReading reading = HistoryScreenLogic::entryReading(shown[i]);
        if (i < m_rows.size()) {
            m_rows[i]->bind(shown[i]);
            m_entryList->describeRow(m_rows[i], reading.name, reading.description, reading.copy);
            continue;
        }
        auto* row = new ReceiptEntryRow(shown[i]);
        connect(row, &ReceiptEntryRow::revealRequested, this, [this, row](const QStringList& paths) {
            m_requester = row;
            Q_EMIT revealRequested(paths);
        });
        m_entryList->addRow(row, reading.name, reading.description, reading.copy);
        m_rows.append(row);
    }
}

} // namespace plenwick
