#include "Screens/CleanFlow/DoneSheet.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/BigNumber.h"
#include "DesignSystem/KeyboardList.h"
#include "DesignSystem/RegenerationView.h"
#include "DesignSystem/ScrollIfNeeded.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/TintedBox.h"
#include "InterfaceText.h"
#include "Screens/CleanFlow/CleanFlowLogic.h"
#include "Screens/ScreenParts.h"
#include "SheetPresenter.h"
#include "Support/ByteFormat.h"
#include "Support/HomePath.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

namespace {

using ScreenParts::wrapping;

QWidget* column(int spacing, const QString& name)
{
    return ScreenParts::column(spacing, {}, name);
}

} // namespace

DoneBadge::DoneBadge(QWidget* parent) : PaintedView(parent)
{
    setFixedSize(42, 42);
}

void DoneBadge::setSymbol(const QString& symbol, const DynamicColor& colour)
{
    m_symbol = symbol;
    m_colour = colour;
    invalidate();
}

void DoneBadge::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accentSoft.resolved(appearance));
    painter.drawEllipse(bounds);
    painter.setPen(QPen(Palette::accentLine.resolved(appearance), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    // A 20-point semibold glyph: its box is a little under the type size.
    Symbols::paint(painter, m_symbol, QRectF(bounds.center() - QPointF(9, 9), QSizeF(18, 18)),
                   m_colour.resolved(appearance));
}

DoneSheet::DoneSheet(AppModel& model, const Receipt& receipt, QWidget* parent)
    : SheetFrame(parent), m_model(model), m_receipt(receipt)
{
    setObjectName(QStringLiteral("DoneSheet"));

    // 1. Header.
    auto* header = column(10, QStringLiteral("doneHeader"));
    m_badge = new DoneBadge;
    m_badge->setObjectName(QStringLiteral("doneBadge"));
    const ByteFormat::Split amount = ByteFormat::split(receipt.bytesFreed());
    auto* number = new BigNumber(amount.value, amount.unit, CleanFlowLogic::amountColour(receipt),
                                 text(QStringLiteral("removed")));
    number->setObjectName(QStringLiteral("doneAmount"));
    m_amount = number;
    m_outcome = wrapping({}, Type::body, Palette::secondary, QStringLiteral("doneOutcome"));
    header->layout()->addWidget(m_badge);
    header->layout()->addWidget(number);
    header->layout()->addWidget(m_outcome);
    addBlock(header);

    // 2. The ways back.
    const CleanFlowLogic::WaysBack ways = CleanFlowLogic::waysBack(receipt);
    if (!ways.isEmpty()) {
        auto* block = column(6, QStringLiteral("doneWaysBack"));
        block->layout()->addWidget(new SectionLabel(PLENWICK_TEXT("How to put it all back")));
        if (!ways.commands.isEmpty()) {
            // The commands are one stop of the keyboard, walked command by command, each read to a
            // reader and copied with Ctrl+C; they scroll when the sheet would outgrow its window.
            // Each row keeps room for the ring inside it: the box's padding and the rows' margins
            // together stand where the box's padding stood.
            auto* box = new TintedBox(Palette::accentSoft, 9, QMargins(10, 10, 10, 10) - kCommandRowMargins);
            box->setObjectName(QStringLiteral("doneCommands"));
            auto* rows = new KeyboardList;
            rows->setObjectName(QStringLiteral("commandRows"));
            rows->setAccessibleName(text(QStringLiteral("How to put it all back")));
            rows->setRowMargins(kCommandRowMargins);
            for (const Regeneration& way : ways.commands)
                rows->addRow(new RegenerationView(way), way.payload(), {}, way.payload());
            m_commandList = new ScrollIfNeeded(rows);
            m_commandList->setObjectName(QStringLiteral("commandList"));
            m_commandList->setAreaTakesFocus(false);
            box->column()->addWidget(m_commandList);
            block->layout()->addWidget(box);
        }
        if (!ways.others.isEmpty()) {
            auto* others = column(4, QStringLiteral("doneOtherWays"));
            for (const Regeneration& way : ways.others)
                others->layout()->addWidget(new RegenerationView(way));
            block->layout()->addWidget(others);
        }
        addBlock(block);
    }

    // 3. What needs attention.
    const QList<ReceiptEntry> failures = CleanFlowLogic::attention(receipt);
    if (!failures.isEmpty()) {
        // The rows keep room for the ring inside them: the box's padding and the rows' margins
        // together stand where the box's padding stood, the heading set in by as much.
        const QMargins rows = kFailureRowMargins;
        auto* box = new TintedBox(Palette::warnSoft, 9, QMargins(11, 11, 11, 11) - rows, 5 - rows.top());
        box->setObjectName(QStringLiteral("doneFailures"));
        auto* heading = new QVBoxLayout;
        heading->setContentsMargins(rows.left(), rows.top(), rows.right(), 0);
        heading->addWidget(SectionLabel::literal(Plural::itemsNeedingAttention(failures.size())));
        box->column()->addLayout(heading);
        // One stop of the keyboard, walked line by line, each read to a reader; it scrolls when
        // the sheet would outgrow its window.
        auto* lines = new KeyboardList;
        lines->setObjectName(QStringLiteral("failureLines"));
        lines->setAccessibleName(Plural::itemsNeedingAttention(failures.size()));
        lines->setRowMargins(kFailureRowMargins);
        lines->setSpacing(5 - kFailureRowMargins.top() - kFailureRowMargins.bottom());
        for (const ReceiptEntry& entry : failures) {
            const QString line = CleanFlowLogic::failureLine(entry);
            lines->addRow(wrapping(line, Type::bodySmall, Palette::warn, QStringLiteral("failureLine"),
                                   Type::Wrap::anywhere),
                          line);
        }
        m_failureList = new ScrollIfNeeded(lines);
        m_failureList->setObjectName(QStringLiteral("failureList"));
        m_failureList->setAreaTakesFocus(false);
        box->column()->addWidget(m_failureList);
        addBlock(box);
    }

    // 4. The history's warning.
    m_warning = wrapping({}, Type::bodySmall, Palette::warn, QStringLiteral("historyWarning"), Type::Wrap::anywhere);
    addBlock(m_warning);

    // 5. Footer.
    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(10);
    if (const std::optional<QString> trash = CleanFlowLogic::trashLine(receipt))
        footerLayout->addWidget(wrapping(*trash, Type::bodySmall, Palette::tertiary, QStringLiteral("trashLine")), 1,
                                Qt::AlignVCenter);
    else
        footerLayout->addStretch(1);
    m_done = new AccentButton(text(QStringLiteral("Done")), AccentButtonStyle{true});
    m_done->setObjectName(QStringLiteral("doneButton"));
    footerLayout->addWidget(m_done, 0, Qt::AlignVCenter);
    addBlock(footer);
    connect(m_done, &QAbstractButton::clicked, &model, [&model] { model.dismissCleanSheet(); });
    setDefaultButton(m_done);

    connect(&model, &AppModel::reportChanged, this, &DoneSheet::refresh);
    connect(&model, &AppModel::historySaveFailedChanged, this, &DoneSheet::refresh);
    refresh();
}

void DoneSheet::refresh()
{
    const bool failed = m_model.historySaveFailed();
    const std::optional<QStringList>& notSaved = m_model.cleanStoppedForSettings();
    const CleanFlowLogic::Badge badge = CleanFlowLogic::badge(m_receipt, failed);
    m_badge->setSymbol(badge.symbol, badge.colour);
    m_outcome->setText(CleanFlowLogic::outcome(m_receipt, CleanFlowLogic::volumeState(m_model, m_receipt),
                                               CleanFlowLogic::historyUnreadable(m_receipt, failed),
                                               notSaved ? m_model.settingsChanges().stoppedFor(*notSaved) : QString()));
    // The history's file another account owns, as the user reads it.
    const std::optional<QString> ofAnother = m_model.historyOfAnother()
        ? std::optional<QString>(HomePath::display(*m_model.historyOfAnother(), m_model.services().home))
        : std::nullopt;
    // Nothing went because a change to the settings was not saved: which one, and what to do.
    const std::optional<QString> warning = notSaved
        ? m_model.settingsChanges().stopSentence(*notSaved)
        : CleanFlowLogic::historyWarning(m_receipt, failed,
                                         HomePath::display(m_model.historyDirectory(), m_model.services().home),
                                         m_model.historyBusy(), ofAnother);
    m_warning->setText(warning.value_or(QString()));
    m_warning->setVisible(warning.has_value());
    // A reader hears why nothing went, and what to do, as the sheet opens.
    SheetPresenter::describe(this, m_amount->accessibleDescription().text,
                             warning ? m_outcome->text() + u' ' + *warning : m_outcome->text());
    fitLists();
}

void DoneSheet::setAvailableHeight(std::optional<int> height)
{
    m_available = height;
    fitLists();
}

void DoneSheet::fitLists()
{
    // What needs attention gives up its room first, then the commands, each down to a least height.
    QList<ScrollIfNeeded*> lists;
    for (ScrollIfNeeded* list : {m_failureList, m_commandList})
        if (list)
            lists.append(list);
    if (lists.isEmpty())
        return;
    // The layouts, and the sizes kept for the boxes in them, keep their last answer until told.
    const auto relayout = [&] {
        for (ScrollIfNeeded* list : std::as_const(lists))
            for (QWidget* w = list; w && w != this; w = w->parentWidget()) {
                if (w->layout())
                    w->layout()->invalidate();
                w->updateGeometry();
            }
        layout()->invalidate();
    };
    // The sheet's height with the lists drawn in full, less what they may give up, is what the
    // rest needs.
    for (ScrollIfNeeded* list : std::as_const(lists))
        list->setMaxHeight(std::nullopt);
    if (m_available) {
        relayout();
        // A scroll area answers no height for a width, so the layout's least height (the lists
        // in full) is the truer figure.
        const int whole = std::max(heightForWidth(kWidth), layout()->minimumSize().height());
        int excess = whole - *m_available;
        for (ScrollIfNeeded* list : std::as_const(lists)) {
            if (excess <= 0)
                break;
            QWidget* content = list->content();
            const int width = list->width() > 0 ? list->width() : kWidth - 2 * kMargin - 22;
            const int full =
                content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
            const int kept = std::max(kMinimumListHeight, full - excess);
            if (kept < full) {
                list->setMaxHeight(kept);
                excess -= full - kept;
            }
        }
    }
    relayout();
    layout()->activate();
    updateGeometry();
    adjustSize();
}

void DoneSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    // A sheet stands over its main window: it may be as tall as that window less a margin.
    QWidget* host = window();
    if (host && host->parentWidget())
        host = host->parentWidget()->window();
    if (host && host != window())
        setAvailableHeight(host->height() - 2 * kWindowMargin);
}

} // namespace plenwick
