/*
 * Builds, caches and paints the rows of the history's receipt list, and wraps them in the list
 * widget with its header and "Show all" link. ReceiptRow::make works out a row's texts and heights
 * for a given width, and paint draws them into the frame that ReceiptRows gives it. ReceiptRows
 * keeps one lazily filled slot per receipt in the history and a running list of row tops over the
 * shown positions, which rowFrame, receiptAt and heightForWidth read. A width change clears every
 * slot and recomputes the tops, and setReceipts must come before setShown, since rows index into
 * the history it gives. Clicks, keys and accessibility all report the receipt's position in the
 * history, not its row index.
 */
#include "Screens/History/ReceiptList.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/RowGeometry.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/History/HistoryScreenLogic.h"
#include "Screens/History/TextLinkButton.h"
#include "Screens/ScreenParts.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

constexpr qreal kCardRadius = 13;

int ceiling(qreal value)
{
    return int(std::ceil(value));
}

// The first line's height: the tallest of its three styles on one baseline.
int firstLineHeight()
{
    const qreal ascent = std::max({Type::metrics(Type::body).ascent(), Type::metrics(Type::numberS).ascent(),
                                   Type::metrics(Type::numberL).ascent()});
    const qreal descent = std::max({Type::metrics(Type::body).descent(), Type::metrics(Type::numberS).descent(),
                                    Type::metrics(Type::numberL).descent()});
    return ceiling(ascent + descent);
}

// Summaries repeat (a count and a set of modules), so each distinct one is made and measured
// once per width and per language its words are in: the groups' names follow the language
// setting at once, and the counted phrase the program's languages.
struct SummaryKey {
    qsizetype count;
    quint32 modules;
    int width;
    QString languages;
    bool operator==(const SummaryKey&) const = default;
};
// Hashes every field that operator== compares, so equal keys land in the same bucket.
size_t qHash(const SummaryKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.count, key.modules, key.width, key.languages);
}

// Any change to either language override or to the preferred list yields a new string, so
// summaries made under the old languages are never reused.
QString summaryLanguages()
{
    return CoreStrings::overrideLanguage().value_or(QString()) + u'|' + Plural::overrideLanguage().value_or(QString())
        + u'|' + CoreStrings::preferredLanguages().join(u',');
}

struct MeasuredSummary {
    QString text;
    int height = 0;
};

// Function-local static, so the cache lives for the whole program and is shared by every
// ReceiptRows.
QHash<SummaryKey, MeasuredSummary>& summaryCache()
{
    static QHash<SummaryKey, MeasuredSummary> cache;
    return cache;
}

} // namespace

ReceiptRow ReceiptRow::make(const Receipt& receipt, int width)
{
    ReceiptRow row;
    // Text runs between the two insets; a card 340 wide gives 340 - 32 = 308. The floor of 1 keeps
    // measuring defined for very narrow widths.
    const int textWidth = std::max(1, width - 2 * kHorizontalInset);
    quint32 modules = 0;
    // Each entry sets bit (moduleID & 31), so the mask records which modules occur, not how often.
    for (const ReceiptEntry& entry : receipt.entries)
        modules |= 1u << (int(entry.moduleID) & 31);
    const SummaryKey key{receipt.entries.size(), modules, textWidth, summaryLanguages()};
    auto& cache = summaryCache();
    auto found = cache.constFind(key);
    if (found == cache.cend()) {
        MeasuredSummary measured;
        measured.text = HistoryScreenLogic::summary(receipt);
        const qreal line = Type::lineHeight(Type::bodySmall);
        const Type::WrappedText wrapped = Type::measureWrapped(Type::bodySmall, measured.text, textWidth);
        // The summary is capped at two bodySmall lines; paint clips to this same height, so a
        // longer summary is cut after its second line.
        measured.height = ceiling(std::min<qreal>(wrapped.height, 2 * line));
        // The whole cache is dropped once it passes 4096 entries, which bounds its memory; entries
        // are then rebuilt as rows need them.
        if (cache.size() > 4096)
            cache.clear();
        found = cache.insert(key, measured);
    }
    row.texts = HistoryScreenLogic::rowTexts(receipt, found->text);
    row.summaryHeight = found->height;
    const QString& trashed = row.texts.trashed;
    const QString& attention = row.texts.attention;
    if (!trashed.isEmpty() || !attention.isEmpty()) {
        const qreal line = Type::lineHeight(Type::bodySmall);
        const qreal both =
            Type::width(Type::bodySmall, trashed) + kFlowSpacing + Type::width(Type::bodySmall, attention);
        // One line is enough unless both texts are present and, with the gap between them, overrun
        // the text width; paint wraps the attention text by the same test.
        const bool twoLines = !trashed.isEmpty() && !attention.isEmpty() && both > textWidth;
        row.flowHeight = ceiling(twoLines ? 2 * line + kFlowLineSpacing : line);
    }
    // For example, with a first line of 20 and a summary of 16 and no flow line: 2 × 11 + 20 + 3 +
    // 16 = 61.
    row.height = 2 * kVerticalInset + firstLineHeight() + kLineSpacing + row.summaryHeight
        + (row.flowHeight > 0 ? kLineSpacing + row.flowHeight : 0);
    return row;
}

void ReceiptRow::paint(QPainter& painter, const QRectF& rect, bool selected, bool first, Appearance appearance) const
{
    const QString& date = texts.date;
    const QString& time = texts.time;
    const QString& bytes = texts.bytes;
    const QString& summary = texts.summary;
    const QString& trashed = texts.trashed;
    const QString& attention = texts.attention;
    if (selected)
        painter.fillRect(rect, Palette::hover.resolved(appearance));
    // The first row has no top hairline: the card's own edge bounds it.
    if (!first)
        hairline(painter, rect, Edge::top, Palette::hairline.resolved(appearance));

    const qreal left = rect.left() + kHorizontalInset;
    const qreal right = rect.right() - kHorizontalInset;
    const qreal ascent = std::max({Type::metrics(Type::body).ascent(), Type::metrics(Type::numberS).ascent(),
                                   Type::metrics(Type::numberL).ascent()});
    const qreal baseline = rect.top() + kVerticalInset + ascent;
    const qreal bytesWidth = Type::width(Type::numberL, bytes);
    painter.setPen(Palette::primary.resolved(appearance));
    // Bytes are drawn first at the right edge, so that the date and time take only the room left
    // of them, less a gap of 8.
    Type::draw(painter, Type::numberL, QPointF(right - bytesWidth, baseline), bytes);
    const qreal dateRoom = std::max<qreal>(0, right - bytesWidth - 8 - left);
    const QString shownDate = Type::elided(Type::body, date, dateRoom);
    Type::draw(painter, Type::body, QPointF(left, baseline), shownDate);
    const qreal timeLeft = left + Type::width(Type::body, shownDate) + 6;
    painter.setPen(Palette::tertiary.resolved(appearance));
    Type::draw(painter, Type::numberS, QPointF(timeLeft, baseline),
               Type::elided(Type::numberS, time, std::max<qreal>(0, right - bytesWidth - 8 - timeLeft)));

    qreal y = rect.top() + kVerticalInset + firstLineHeight() + kLineSpacing;
    painter.setPen(Palette::secondary.resolved(appearance));
    painter.save();
    // Clipped to the height make measured, so a third summary line never spills into the flow line
    // or the next row.
    painter.setClipRect(QRectF(left, y, right - left, summaryHeight), Qt::IntersectClip);
    Type::drawWrapped(painter, Type::bodySmall, QRectF(left, y, right - left, summaryHeight), summary);
    painter.restore();
    y += summaryHeight;
    if (flowHeight > 0) {
        y += kLineSpacing;
        const qreal ascentSmall = Type::metrics(Type::bodySmall).ascent();
        qreal x = left;
        if (!trashed.isEmpty()) {
            painter.setPen(Palette::warn.resolved(appearance));
            Type::draw(painter, Type::bodySmall, QPointF(x, y + ascentSmall), trashed);
            x += Type::width(Type::bodySmall, trashed) + kFlowSpacing;
        }
        if (!attention.isEmpty()) {
            const qreal width = Type::width(Type::bodySmall, attention);
            // Wraps only after the trashed text has been drawn (x > left), so an attention text
            // drawn alone stays on the first line even when it is wider than the row.
            if (x > left && x + width > right) {
                x = left;
                y += Type::lineHeight(Type::bodySmall) + kFlowLineSpacing;
            }
            painter.setPen(Palette::danger.resolved(appearance));
            Type::draw(painter, Type::bodySmall, QPointF(x, y + ascentSmall), attention);
        }
    }
}

ReceiptRows::ReceiptRows(QWidget* parent) : PaintedList(parent, Shape{.cardRadius = kCardRadius})
{
    setObjectName(QStringLiteral("receiptRows"));
    setAccessibleName(plenwick::text("Every clean"));
    // A fixed vertical policy makes the layout take the height from heightForWidth, that is, the
    // sum of the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void ReceiptRows::setReceipts(const QList<Receipt>* receipts)
{
    m_receipts = receipts;
    // Empties the row cache with one slot per receipt; rows are built only when relayout or paint
    // first asks for them.
    m_rows.assign(receipts ? size_t(receipts->size()) : 0, std::nullopt);
    m_shown.clear();
    m_selected.reset();
    relayout();
    accessibleRowsChanged();
}

void ReceiptRows::setShown(const QList<qsizetype>& shown)
{
    m_shown = shown;
    relayout();
    accessibleRowsChanged();
}

void ReceiptRows::setSelected(std::optional<qsizetype> selected)
{
    if (selected == m_selected)
        return;
    // Only the two rows whose look changes are drawn again.
    for (const auto& receipt : {m_selected, selected}) {
        // An absent receipt is skipped; a receipt that is not shown gives indexOf -1.
        if (receipt)
            updateRow(int(m_shown.indexOf(*receipt)));
    }
    m_selected = selected;
    const qsizetype row = selected ? m_shown.indexOf(*selected) : -1;
    // The keyboard-row announcement is tried first; only when it does not take the change is a
    // plain selection event sent.
    if (row >= 0 && !announceKeyboardRow(int(row)))
        accessibleRowEvent(int(row), -1, QAccessible::Selection);
}

QString ReceiptRows::accessibleRowKey(int row) const
{
    // The receipt's own identity, with its place in this history in case two share one.
    const qsizetype receipt = m_shown.at(row);
    // Uuid without braces, then '@' and the position, so two receipts with the same id still get
    // distinct keys.
    return m_receipts->at(receipt).id.toString(QUuid::WithoutBraces) + u'@' + QString::number(receipt);
}

AccessibleElement ReceiptRows::describeRow(int row) const
{
    return selectableRow(accessibleText(row), m_selected == m_shown.at(row));
}

void ReceiptRows::activateRow(int row, int, Activation how)
{
    if (how == Activation::mouse)
        setFocus(Qt::MouseFocusReason);
    // Reports the receipt's position in the history, not the row number; mouse activation also
    // takes focus so the keys then move from this row.
    Q_EMIT rowClicked(m_shown.at(row));
}

QRectF ReceiptRows::rowFrame(int row) const
{
    // Reads entry row + 1, which always exists because m_tops ends with the total height.
    return QRectF(0, m_tops.at(row), width(), m_tops.at(row + 1) - m_tops.at(row));
}

QString ReceiptRows::accessibleText(int row) const
{
    if (!m_receipts || row < 0 || row >= m_shown.size())
        return {};
    return this->row(m_shown.at(row)).texts.spoken();
}

void ReceiptRows::setKeyboardRow(int row)
{
    // Moving onto the row already selected emits nothing; otherwise the move is reported as a
    // click, and the selection itself is left to whoever answers rowClicked.
    if (row != focusRow())
        Q_EMIT rowClicked(m_shown.at(row));
}

ReceiptRow& ReceiptRows::row(qsizetype receipt) const
{
    auto& slot = m_rows[size_t(receipt)];
    // A slot is rebuilt when empty or when the widget's width differs from the width rows were
    // last laid out at; it is built at m_rowWidth.
    if (!slot || m_rowWidth != width())
        slot = ReceiptRow::make(m_receipts->at(receipt), m_rowWidth);
    return *slot;
}

void ReceiptRows::relayout()
{
    // Before the widget has a width, rows are laid out for 340, the same width sizeHint reports.
    const int rowWidth = width() > 0 ? width() : 340;
    if (rowWidth != m_rowWidth) {
        m_rowWidth = rowWidth;
        std::fill(m_rows.begin(), m_rows.end(), std::nullopt);
    }
    m_tops.clear();
    m_tops.reserve(m_shown.size() + 1);
    int top = 0;
    // Tops are running sums: rows of height 61 and 80 give tops 0, 61 and 141, the last being the
    // card's height.
    for (qsizetype receipt : std::as_const(m_shown)) {
        m_tops.append(top);
        top += row(receipt).height;
    }
    m_tops.append(top);
    // An empty list hides the card, leaving the header and link.
    setVisible(!m_shown.isEmpty());
    updateGeometry();
    update();
}

std::optional<qsizetype> ReceiptRows::receiptAt(int y) const
{
    // Any y outside 0 up to the total height, or an empty list, has no receipt.
    if (m_shown.isEmpty() || y < 0 || y >= m_tops.last())
        return std::nullopt;
    return m_shown.at(RowGeometry::rowAt(m_tops, y));
}

QSize ReceiptRows::sizeHint() const
{
    return QSize(340, m_tops.isEmpty() ? 0 : m_tops.last());
}

int ReceiptRows::heightForWidth(int) const
{
    // The width asked about is not used: the height is always the one laid out at the current row
    // width.
    return m_tops.isEmpty() ? 0 : m_tops.last();
}

void ReceiptRows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a width change reflows the rows; a change of height alone changes nothing in them.
    if (width() != m_rowWidth)
        relayout();
}

void ReceiptRows::paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance)
{
    const qsizetype receipt = m_shown.at(row);
    this->row(receipt).paint(painter, frame, m_selected == receipt, row == 0, appearance);
}

ReceiptList::ReceiptList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptList"));
    auto* column = ScreenParts::column(this, kSpacing);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionLabel(PLENWICK_TEXT("Every clean")));
    header->addStretch(1);
    header->addWidget(new SectionLabel(PLENWICK_TEXT("Newest first")));
    column->addLayout(header);
    m_rows = new ReceiptRows(this);
    m_card = m_rows;
    column->addWidget(m_rows);
    // Created with no text; setShown gives it its title before it is shown.
    m_showAll = new TextLinkButton(QString(), this);
    m_showAll->setObjectName(QStringLiteral("showAllReceipts"));
    column->addWidget(m_showAll, 0, Qt::AlignLeft);
    connect(m_rows, &ReceiptRows::rowClicked, this, &ReceiptList::rowClicked);
    connect(m_showAll, &QAbstractButton::clicked, this, &ReceiptList::showAllClicked);
}

void ReceiptList::setShown(const QList<qsizetype>& shown, qsizetype visibleCount)
{
    m_rows->setShown(shown);
    // For example, 6 rows shown of 40 visible receipts offers the link, titled with the counted
    // phrase for 40; when all are shown it is hidden and its text left as it was.
    const bool offers = shown.size() < visibleCount;
    if (offers) {
        const QString title = plenwick::text("Show all (%@)", {Plural::cleans(visibleCount)});
        m_showAll->setText(title);
        m_showAll->setAccessibleName(title);
        // The title's width is the button's size hint, so the layout must ask again after the text
        // changes.
        m_showAll->updateGeometry();
    }
    m_showAll->setVisible(offers);
}

} // namespace plenwick
