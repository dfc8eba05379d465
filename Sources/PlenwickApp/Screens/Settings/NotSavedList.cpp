#include "Screens/Settings/NotSavedList.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/FocusOrder.h"
#include "DesignSystem/RowGeometry.h"
#include "DesignSystem/Type.h"
#include "InterfaceText.h"
#include "Screens/ScreenParts.h"
#include "Screens/Settings/SettingsCards.h"
#include "Screens/Settings/SettingsParts.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

// A row as a reader meets it: an item of its card's list, named by its change; its lines and
// buttons are its children.
class NotSavedRowAccessible : public QAccessibleWidget {
public:
    explicit NotSavedRowAccessible(NotSavedRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const NotSavedRow*>(widget())->asked().name;
        return QAccessibleWidget::text(t);
    }
};

int wrappedHeight(const StyledLabel* label, const QString& text, int width)
{
    return int(std::ceil(Type::measureWrapped(label->textStyle(), text, width, label->wrapMode()).height));
}

} // namespace

// --- NotSavedRow ---------------------------------------------------------------------------------

NotSavedRow::NotSavedRow(quint64 serial, const SettingsChanges::Asked& asked, QWidget* parent)
    : QWidget(parent), m_serial(serial), m_asked(asked)
{
    installAccessibleFactory<NotSavedRow, NotSavedRowAccessible>();
    setObjectName(QStringLiteral("notSaved.") + QString::number(serial));
    // The sentence, 6 apart from what it is doing (when it does something), 6 apart from the buttons.
    auto* column = ScreenParts::column(this, 0);
    m_sentence =
        new ScreenParts::ToldLine(Type::bodySmall, Palette::warn, QStringLiteral("sentence"), Type::Wrap::anywhere);
    column->addWidget(m_sentence);
    m_status = new ScreenParts::ToldLine(Type::bodySmall, Palette::secondary, QStringLiteral("status"));
    m_status->setVisible(false);
    m_statusSlot = new LineSlot(m_status, 6);
    column->addWidget(m_statusSlot);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_retry = new AccentButton(text("Try again"), AccentButtonStyle{false});
    m_retry->setObjectName(QStringLiteral("retry"));
    m_retry->setAccessibleName(text("Try again: %@", {asked.name}));
    // Once saved it is gone, and leaves its room: the drop beside it stays where it was.
    QSizePolicy kept = m_retry->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_retry->setSizePolicy(kept);
    connect(m_retry, &QAbstractButton::clicked, this, &NotSavedRow::retryClicked);
    // Offered while it is written again too: a drop then stops that write, and what the file took
    // of it before the drop could is written back; so it is once the file took it, while the row
    // stays shown as saved.
    m_drop = new AccentButton(text("Drop change"), AccentButtonStyle{false});
    m_drop->setObjectName(QStringLiteral("drop"));
    m_drop->setAccessibleName(text("Drop change: %@", {asked.name}));
    connect(m_drop, &QAbstractButton::clicked, this, &NotSavedRow::dropClicked);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_drop);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

QList<QWidget*> NotSavedRow::stops() const
{
    QList<QWidget*> stops;
    for (QWidget* button : {static_cast<QWidget*>(m_retry), static_cast<QWidget*>(m_drop)})
        if (!button->isHidden() && FocusOrder::isStop(button))
            stops.append(button);
    return stops;
}

void NotSavedRow::say(const Said& said)
{
    m_said = said;
    m_sentence->setText(said.sentence);
    m_status->setText(said.status);
    m_status->setVisible(!said.status.isEmpty());
}

int NotSavedRow::heightSaying(const Said& said, int width) const
{
    int height =
        heightForWidth(width) - m_sentence->heightForWidth(width) + wrappedHeight(m_sentence, said.sentence, width);
    height -= m_statusSlot->heightForWidth(width);
    if (!said.status.isEmpty())
        height += 6 + wrappedHeight(m_status, said.status, width);
    return height;
}

void NotSavedRow::showSaved(int height)
{
    if (m_savedHeight)
        return;
    m_savedHeight = height;
    // Nothing in it moves: the buttons keep their place at its foot, and the line what is above
    // them (what it says now is shorter than what it said).
    const int buttons = std::max(m_retry->sizeHint().height(), m_drop->sizeHint().height());
    m_status->setText(QString());
    m_status->hide();
    m_statusSlot->setFixedHeight(0);
    m_sentence->setFixedHeight(std::max(0, height - 6 - buttons));
    m_sentence->setText(text("%@ was saved.", {m_asked.name}));
    m_sentence->setColor(Palette::secondary);
    if (m_retry->hasFocus())
        m_drop->setFocus(Qt::OtherFocusReason);
    m_retry->hide();
}

int NotSavedRow::heightForWidth(int width) const
{
    return m_savedHeight ? *m_savedHeight : QWidget::heightForWidth(width);
}

// --- NotSavedList --------------------------------------------------------------------------------

NotSavedList::NotSavedList(Maker make, QWidget* parent)
    : PaintedList(parent, Shape{.cardRadius = std::nullopt, .checkBoxes = false, .rowsActivate = false}),
      m_make(std::move(make))
{
    // As tall as its rows at the width it gets, as a column of them is.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A row the keyboard left out of view is let go.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && isAncestorOf(old))
            placeRows();
    });
}

NotSavedList::~NotSavedList()
{
    // The rows go after this part of the list, and the keyboard with them.
    disconnect(m_focusWatch);
}

QList<NotSavedRow*> NotSavedList::setEntries(QList<Entry> entries)
{
    const std::optional<Anchor> anchor = anchorNow();
    QHash<quint64, qsizetype> index;
    index.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        index.insert(entries.at(i).serial, i);
    QList<NotSavedRow*> gone;
    for (auto it = m_made.begin(); it != m_made.end();) {
        if (const auto at = index.constFind(it.key()); at != index.cend()) {
            // The file took it while it was held: it says so in the room it has.
            if (entries.at(*at).saved)
                it.value()->showSaved(m_measured.value(it.key(), it.value()->height()));
            ++it;
            continue;
        }
        gone.append(it.value());
        it = m_made.erase(it);
    }
    for (auto it = m_measured.begin(); it != m_measured.end();)
        it = index.contains(it.key()) ? std::next(it) : m_measured.erase(it);
    if (m_asked && !index.contains(*m_asked))
        m_asked.reset();
    m_entries = std::move(entries);
    m_index = std::move(index);
    measureAnew(currentWidth());
    // The record's own entries are no change the user made: a list of those alone is named after
    // the record, as the quit names it, and they are not counted among the changes.
    const qint64 changes = std::count_if(m_entries.cbegin(), m_entries.cend(), [](const Entry& entry) {
        return entry.asked.key != SettingsChanges::recordKey;
    });
    setAccessibleName(changes > 0 ? SettingsChanges::title(changes)
                                  : text("The record of your changes not saved needs attention"));
    placeRows(anchor);
    accessibleRowsChanged();
    relayout();
    return gone;
}

QList<NotSavedRow*> NotSavedList::madeRows() const
{
    QList<std::pair<qsizetype, NotSavedRow*>> made;
    made.reserve(m_made.size());
    for (auto it = m_made.cbegin(); it != m_made.cend(); ++it)
        made.append({m_index.value(it.key()), it.value()});
    std::sort(made.begin(), made.end());
    QList<NotSavedRow*> rows;
    rows.reserve(made.size());
    for (const auto& [at, row] : std::as_const(made))
        rows.append(row);
    return rows;
}

NotSavedRow* NotSavedList::rowHolding(const QWidget* widget) const
{
    for (QWidget* up = const_cast<QWidget*>(widget); up && up != this; up = up->parentWidget())
        if (auto* row = qobject_cast<NotSavedRow*>(up); row && m_made.value(row->serial()) == row)
            return row;
    return nullptr;
}

NotSavedRow* NotSavedList::rowFor(qsizetype index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    const quint64 serial = m_entries.at(index).serial;
    // Made and measured where it stands before it is scrolled to, then the rows around it.
    m_asked = serial;
    m_pending.reset();
    placeRows();
    const QRect frame = rowRect(int(index));
    RowGeometry::reveal(this, QRect(0, frame.top(), std::max(1, width()), frame.height()), frame.height() / 2);
    placeRows();
    return m_made.value(serial);
}

void NotSavedList::relayout()
{
    placeRows();
    if (m_heights.total() == height())
        return;
    updateGeometry();
    RowGeometry::layOutAbove(this);
}

QSize NotSavedList::sizeHint() const
{
    // At the width it was laid out at: a layout asks for its height at another width itself.
    return QSize(0, m_heights.total());
}

int NotSavedList::heightForWidth(int width) const
{
    if (width <= 0 || width == m_width)
        return m_heights.total();
    // A width a layout only asks about: a short list is measured there row by row (each row
    // keeps what it measured), a long one summed from the estimates.
    qint64 total = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries.at(i);
        const NotSavedRow* row = m_made.value(entry.serial);
        total += (row && madeWhole() ? row->heightForWidth(width) : estimate(entry, width)) + (i > 0 ? kSpacing : 0);
    }
    return int(std::min<qint64>(total, QWIDGETSIZE_MAX));
}

QWidget* NotSavedList::accessibleRowWidget(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_made.value(m_entries.at(row).serial) : nullptr;
}

QRectF NotSavedList::rowFrame(int row) const
{
    return QRect(0, m_heights.top(row), width(), m_heights.height(row));
}

AccessibleElement NotSavedList::describeRow(int row) const
{
    AccessibleElement element;
    element.name = m_entries.at(row).asked.name;
    return element;
}

std::optional<NotSavedList::Anchor> NotSavedList::anchorNow() const
{
    if (madeWhole() || m_heights.count() == 0 || m_heights.count() != m_entries.size())
        return std::nullopt;
    const std::optional<int> top = RowGeometry::viewTop(this);
    if (!top || *top <= 0)
        return std::nullopt;
    const RowHeights::Anchor at = m_heights.anchorAt(*top);
    return Anchor{m_entries.at(at.row).serial, at.offset};
}

void NotSavedList::keepAnchor(const Anchor& anchor)
{
    // The change the view stood on, or the first after it where that one left.
    const auto at = std::lower_bound(m_entries.cbegin(), m_entries.cend(), anchor.serial,
                                     [](const Entry& entry, quint64 serial) { return entry.serial < serial; });
    if (at == m_entries.cend())
        return;
    const RowHeights::Anchor holding{int(at - m_entries.cbegin()), anchor.offset};
    if (!RowGeometry::scrollViewTopTo(this, m_heights.viewTopFor(holding)))
        if (QScrollArea* area = RowGeometry::enclosingScrollArea(this))
            m_pending = Pending{anchor, area->verticalScrollBar()->value()};
}

void NotSavedList::measureAnew(int width)
{
    m_width = width;
    std::vector<int> heights;
    heights.reserve(size_t(m_entries.size()));
    for (const Entry& entry : std::as_const(m_entries))
        heights.push_back(m_measured.value(entry.serial, estimate(entry, width)));
    m_heights = RowHeights(std::move(heights), kSpacing);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_measured.contains(m_entries.at(i).serial))
            m_heights.measure(int(i), m_heights.height(int(i)));
}

int NotSavedList::estimate(const Entry& entry, int width) const
{
    // Until a row was made: an average character of the sentences' type, one line of it, and
    // the buttons under it.
    const qreal charWidth = m_charWidth > 0 ? m_charWidth : Type::width(Type::bodySmall, QStringLiteral("x")) * 1.1;
    const int line = m_lineHeight > 0 ? m_lineHeight : int(std::ceil(Type::lineHeight(Type::bodySmall)));
    const int rest = m_rowExtra > 0 ? m_rowExtra : 6 + 2 * line;
    const qsizetype perLine = std::max<qsizetype>(1, qsizetype(std::max(1, width) / charWidth));
    const qsizetype characters = entry.asked.name.size() + m_sentenceExtra;
    return int((characters + perLine - 1) / perLine) * line + rest;
}

bool NotSavedList::learn(const NotSavedRow* row, int width)
{
    if (row->isSaved() || !row->said())
        return false;
    const QString& sentence = row->said()->sentence;
    if (sentence.isEmpty())
        return false;
    const qsizetype sentenceExtra = std::max<qsizetype>(0, sentence.size() - row->asked().name.size());
    const qreal charWidth = Type::width(Type::bodySmall, sentence) / qreal(sentence.size());
    // The rest of the row as it stands, the line under the sentence included: the changes of a card
    // are tried again together, and say alike what came of it.
    const int rowExtra = std::max(0, row->heightForWidth(width) - row->sentence()->heightForWidth(width));
    // Only what moves an estimate by a good part of a line counts: the sentences of a card differ
    // little but by the names they carry.
    const bool moved = std::abs(sentenceExtra - m_sentenceExtra) > 16 || std::abs(charWidth - m_charWidth) > 0.5
        || rowExtra != m_rowExtra;
    m_sentenceExtra = sentenceExtra;
    m_charWidth = charWidth;
    m_lineHeight = int(std::ceil(Type::lineHeight(Type::bodySmall)));
    m_rowExtra = rowExtra;
    return moved;
}

QList<qsizetype> NotSavedList::wantedRows() const
{
    QList<qsizetype> wanted;
    if (madeWhole()) {
        wanted.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            wanted.append(i);
        return wanted;
    }
    const QRect view = viewedRect(kOverscan);
    if (!view.isEmpty() && !m_entries.isEmpty()) {
        for (int i = m_heights.rowAt(view.top()), last = m_heights.rowAt(view.bottom()); i <= last; ++i)
            wanted.append(i);
    }
    if (m_asked) {
        const qsizetype asked = indexOf(*m_asked);
        if (asked >= 0 && !wanted.contains(asked))
            wanted.append(asked);
    }
    return wanted;
}

NotSavedRow* NotSavedList::make(qsizetype index)
{
    const Entry& entry = m_entries.at(index);
    NotSavedRow* row = m_make(entry);
    row->setParent(this);
    if (entry.saved)
        row->showSaved(m_heights.height(int(index)));
    m_made.insert(entry.serial, row);
    return row;
}

void NotSavedList::letGo(NotSavedRow* row)
{
    // Hidden and deleted as the turn ends, where its button may still be on the stack.
    row->hide();
    row->deleteLater();
}

void NotSavedList::placeRows(std::optional<Anchor> anchor)
{
    if (m_placing)
        return;
    const QScopedValueRollback placing(m_placing, true);
    // What the view stood on: where the user scrolled (an anchor the scroll area could not hold
    // yet, unless the user scrolled since), else the change at its top before the rows near it
    // are measured.
    if (const std::optional<Pending> pending = std::exchange(m_pending, std::nullopt); pending && !anchor) {
        QScrollArea* area = RowGeometry::enclosingScrollArea(this);
        if (area && area->verticalScrollBar()->value() == pending->value)
            anchor = pending->anchor;
    }
    if (!anchor)
        anchor = anchorNow();
    const int width = currentWidth();
    if (width != m_width) {
        // Lines break anew at another width: what was measured at the last one stands no more.
        m_measured.clear();
        measureAnew(width);
    }
    if (anchor)
        keepAnchor(*anchor);

    // Made and measured until the rows near the view stand measured: measuring moves what is
    // below, and holding the view moves it.
    const NotSavedRow* keyboard = rowHolding(window()->focusWidget());
    bool made = false;
    QList<qsizetype> wanted;
    for (int round = 0; round < 4; ++round) {
        wanted = wantedRows();
        bool moved = false;
        bool learnt = false;
        for (const qsizetype i : std::as_const(wanted)) {
            const quint64 serial = m_entries.at(i).serial;
            NotSavedRow* row = m_made.value(serial);
            if (!row) {
                row = make(i);
                made = true;
            }
            const int height = row->heightForWidth(width);
            if (m_measured.value(serial, -1) != height) {
                m_measured.insert(serial, height);
                learnt = learn(row, width) || learnt;
                moved = m_heights.measure(int(i), height) != 0 || moved;
            }
        }
        // What the rows made say of the others: those not measured are estimated anew from it.
        if (learnt) {
            for (qsizetype i = 0; i < m_entries.size(); ++i)
                if (!m_heights.isMeasured(int(i)))
                    moved = m_heights.estimate(int(i), estimate(m_entries.at(i), width)) != 0 || moved;
        }
        // The rows made before keep their measures too (what they say may have changed).
        for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
            const int height = it.value()->heightForWidth(width);
            if (m_measured.value(it.key(), -1) != height) {
                m_measured.insert(it.key(), height);
                moved = m_heights.measure(int(indexOf(it.key())), height) != 0 || moved;
            }
        }
        if (!moved)
            break;
        if (anchor)
            keepAnchor(*anchor);
    }

    // The rows out of view go, but the keyboard's: hidden, it would hand the keyboard to a
    // neighbour Qt picks, and a reader would be told of it.
    QSet<quint64> keep;
    for (const qsizetype i : std::as_const(wanted))
        keep.insert(m_entries.at(i).serial);
    for (auto it = m_made.begin(); it != m_made.end();) {
        if (keep.contains(it.key()) || it.value() == keyboard) {
            ++it;
            continue;
        }
        letGo(it.value());
        it = m_made.erase(it);
    }
    const QList<NotSavedRow*> rows = madeRows();
    QList<int> shown;
    shown.reserve(rows.size());
    for (NotSavedRow* row : rows) {
        const int i = int(indexOf(row->serial()));
        shown.append(i);
        row->setGeometry(0, m_heights.top(i), width, m_heights.height(i));
        if (row->isHidden())
            row->show();
    }
    // A reader meets the rows made, as a user does: those in and near the view, and the
    // keyboard's. Reading the list then costs what the view holds, however long it is.
    setAccessibleRowsShown(shown);
    if (made) {
        // Tab goes through the rows in the order they are seen, after what stands before the
        // list, however they were made; and they are the list's children in that order.
        QWidget* previous = SettingsCards::stopBeside(this, -1);
        for (NotSavedRow* row : rows) {
            row->raise();
            for (QWidget* stop : {static_cast<QWidget*>(row->retry()), static_cast<QWidget*>(row->drop())}) {
                if (previous)
                    QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
    if (m_heights.total() != height())
        updateGeometry();
}

bool NotSavedList::focusNextPrevChild(bool next)
{
    QWidget* focus = window()->focusWidget();
    const NotSavedRow* row = m_placing ? nullptr : rowHolding(focus);
    // Qt's own move off a button that was hidden or taken away is the screen's to place; so is a
    // step from anything but a row's button.
    if (!row || !focus->isVisible() || !FocusOrder::isStop(focus))
        return PaintedList::focusNextPrevChild(next);
    // The card's changes in order, not only the rows made now: the next (the one before) is made
    // and shown as the keyboard reaches it; past the last (before the first) the keyboard leaves
    // the list.
    const auto reach = [this](qsizetype index) -> std::optional<QList<QWidget*>> {
        const NotSavedRow* there = rowFor(index);
        return there ? std::optional(there->stops()) : std::nullopt;
    };
    return stepThroughRows(focus, row->stops(), indexOf(row->serial()), m_entries.size(), next, reach)
        || PaintedList::focusNextPrevChild(next);
}

} // namespace plenwick
