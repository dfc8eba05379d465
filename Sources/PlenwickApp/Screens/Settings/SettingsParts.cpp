/*
 * Builds the settings screen's small painted views and the helper that assembles one setting row.
 * EyebrowRow measures and draws its texts with the same eyebrowFont metrics, so what it draws fits
 * the width it asks for. PathChip derives its hint from one cached text width through sizeFor and
 * positions its remove button on every resize. Between textLeft and textRight it draws the text,
 * cut in the middle, and setNotSaved swaps its symbol for a warning sign. LineSlot owns one line
 * widget and keeps it under a gap, resizing itself as that line is shown, hidden or changes size.
 */
#include "Screens/Settings/SettingsParts.h"

#include "DesignSystem/PopUpPicker.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace plenwick {

namespace {

// Horizontal chip metrics: 9 of leading padding, a 9-pixel symbol, 6 of spacing and a 14-pixel
// remove glyph, plus a 5-pixel trailing pad written as a literal wherever the remove button is
// measured.
constexpr qreal kChipSymbol = 9;
constexpr qreal kChipSpacing = 6;
constexpr qreal kChipRemove = 14;
// The remove button's target, centred on the glyph's own 14-pixel frame: large enough for a
// pointer and for the focus ring around the glyph, inside the chip's padding.
constexpr int kChipRemoveTarget = 24;
constexpr qreal kChipLeading = 9;
// Padding above and below the taller of the text line and the remove glyph.
constexpr qreal kChipVertical = 5;

} // namespace

QFont eyebrowFont()
{
    QFont font = Type::caps.font();
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// --- EyebrowRow -------------------------------------------------------------------------------

EyebrowRow::EyebrowRow(const QStringList& texts, qreal spacing, const DynamicColor& colour, QWidget* parent)
    : PaintedView(parent), m_texts(texts), m_spacing(spacing), m_colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize EyebrowRow::sizeHint() const
{
    const QFontMetricsF metrics(eyebrowFont());
    qreal width = 0;
    for (const QString& text : m_texts)
        width += metrics.horizontalAdvance(text);
    // Spacing falls only between texts: three texts get two gaps, and an empty list gets none,
    // since the max keeps the count from going negative.
    width += m_spacing * std::max<qsizetype>(0, m_texts.size() - 1);
    // The height is ascent plus descent without the font's leading, rounded up like the width.
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.ascent() + metrics.descent())));
}

void EyebrowRow::draw(QPainter& painter, Appearance appearance)
{
    const QFont font = eyebrowFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(m_colour.resolved(appearance));
    const qreal baseline = Type::centredBaselineUnrounded(metrics, 0, height());
    qreal x = 0;
    for (const QString& text : m_texts) {
        painter.drawText(QPointF(x, baseline), text);
        // The advance matches sizeHint's measurement, so the last text ends within the hinted
        // width.
        x += metrics.horizontalAdvance(text) + m_spacing;
    }
}

// --- PathChip ---------------------------------------------------------------------------------

PathChip::PathChip(const QString& text, const QString& symbol, const DynamicColor& tint, const QString& removeLabel,
                   std::function<void()> onRemove, QWidget* parent)
    : PaintedView(parent), m_text(text), m_symbol(symbol), m_tint(tint)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(text);
    // Without a callback there is no button, and textRight, sizeHint and resizeEvent all fall back
    // to plain leading padding on the trailing side.
    if (onRemove) {
        m_remove = new SymbolButton(QStringLiteral("xmark"), 8, Palette::tertiary, this);
        m_remove->setObjectName(QStringLiteral("remove"));
        m_remove->setFixedSize(kChipRemoveTarget, kChipRemoveTarget);
        m_remove->setKeyboardStop(true);
        m_remove->setAccessibleName(removeLabel);
        m_remove->setToolTip(removeLabel);
        connect(m_remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    }
}

void PathChip::setNotSaved(const QString& mark)
{
    // The same mark again changes nothing, which avoids a repaint and a geometry check.
    if (mark == m_notSaved)
        return;
    // The hint changes only when the mark toggles the signed slot on a chip without a symbol of
    // its own.
    const QSize before = sizeHint();
    m_notSaved = mark;
    setToolTip(mark.isEmpty() ? m_text : m_text + QStringLiteral(" — ") + mark);
    // The button that takes it away says it too: its change may not be the file's yet.
    if (m_remove)
        m_remove->setAccessibleDescription(mark);
    // The sign takes the place of a symbol, where there is one: its list need not be laid out anew.
    if (sizeHint() != before)
        updateGeometry();
    invalidate();
}

qreal PathChip::textLeft() const
{
    // No symbol and no mark puts the text at 9; otherwise it starts at 9 + 9 + 6 = 24.
    return kChipLeading + (m_symbol.isEmpty() && m_notSaved.isEmpty() ? 0 : kChipSymbol + kChipSpacing);
}

qreal PathChip::textRight() const
{
    // With a button the text stops 6 + 14 + 5 = 25 pixels short of the right edge; without one, 9.
    return width() - (m_remove ? kChipSpacing + kChipRemove + 5 : kChipLeading);
}

QSize PathChip::sizeFor(qreal textWidth, bool signed_, bool removable)
{
    // The same sums as textLeft and textRight, so a hint from sizeFor leaves exactly the text's
    // width between them.
    const qreal leading = kChipLeading + (signed_ ? kChipSymbol + kChipSpacing : 0);
    const qreal trailing = removable ? kChipSpacing + kChipRemove + 5 : kChipLeading;
    // For example, a 16-pixel path line height gives 16 + 2 × 5 = 26; a removable chip is never
    // under 14 + 10 = 24.
    const qreal height = std::max<qreal>(Type::lineHeight(Type::path), removable ? kChipRemove : 0) + 2 * kChipVertical;
    // Width is capped at kMaxWidth: text 200 wide, signed and removable gives 24 + 200 + 25 = 249,
    // while text 400 wide gives 300 and is elided when drawn.
    return QSize(std::min(kMaxWidth, int(std::ceil(leading + textWidth + trailing))), int(std::ceil(height)));
}

QSize PathChip::sizeHint() const
{
    // Measured lazily on the first hint; m_text is set only in the constructor, so the cached
    // value stays valid.
    if (!m_textWidth)
        m_textWidth = Type::width(Type::path, m_text);
    return sizeFor(*m_textWidth, !m_symbol.isEmpty() || !m_notSaved.isEmpty(), m_remove != nullptr);
}

QString PathChip::shownText() const
{
    // Room is clamped at zero for very narrow chips; middle elision keeps both the start and the
    // end of the path.
    const qreal room = std::max<qreal>(0, textRight() - textLeft());
    return QFontMetricsF(Type::path.font()).elidedText(m_text, Qt::ElideMiddle, room);
}

void PathChip::resizeEvent(QResizeEvent* event)
{
    if (m_remove) {
        // margin = (24 − 14) / 2 = 5, so the button's left is width − 24 and its 24-pixel target
        // ends flush with the chip's right edge, centred vertically on the glyph.
        const qreal margin = (kChipRemoveTarget - kChipRemove) / 2;
        m_remove->move(int(std::round(width() - 5 - kChipRemove - margin)),
                       int(std::round((height() - kChipRemove) / 2 - margin)));
    }
    PaintedView::resizeEvent(event);
}

void PathChip::draw(QPainter& painter, Appearance appearance)
{
    const QRectF bounds(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(bounds, 7), Palette::sunken.resolved(appearance));
    strokeInside(painter, bounds, 7, Palette::hairline.resolved(appearance));
    const QRectF symbol(kChipLeading, (height() - kChipSymbol) / 2, kChipSymbol, kChipSymbol);
    if (!m_notSaved.isEmpty()) {
        // What the file did not take is edged and signed in the warning colour.
        strokeInside(painter, bounds, 7, Palette::warn.resolved(appearance));
        Symbols::paint(painter, QStringLiteral("exclamationmark.triangle"), symbol, Palette::warn.resolved(appearance));
    } else if (!m_symbol.isEmpty()) {
        Symbols::paint(painter, m_symbol, symbol, m_tint.resolved(appearance));
    }
    painter.setFont(Type::path.font());
    painter.setPen(Palette::primary.resolved(appearance));
    painter.drawText(QPointF(textLeft(), Type::centredBaseline(Type::path, 0, height())), shownText());
}

// --- LineSlot ---------------------------------------------------------------------------------

LineSlot::LineSlot(QWidget* line, int gap, QWidget* parent) : QWidget(parent), m_line(line), m_gap(gap)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Height-for-width lets a wrapping line grow taller as the slot narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    line->setParent(this);
    // The filter below sees the line's show and hide changes; place() then sizes it to the slot at
    // once.
    line->installEventFilter(this);
    place();
}

QSize LineSlot::sizeHint() const
{
    // A hidden line takes no room at all, gap included.
    return shows() ? m_line->sizeHint() + QSize(0, m_gap) : QSize(0, 0);
}

QSize LineSlot::minimumSizeHint() const
{
    return shows() ? QSize(0, m_line->minimumSizeHint().height() + m_gap) : QSize(0, 0);
}

int LineSlot::heightForWidth(int width) const
{
    if (!shows())
        return 0;
    // A line with height-for-width is asked at this width; otherwise its hinted height is used,
    // plus the gap either way.
    return (m_line->hasHeightForWidth() ? m_line->heightForWidth(width) : m_line->sizeHint().height()) + m_gap;
}

bool LineSlot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        updateGeometry();
        place();
    }
    // The base filter's answer is returned, so the events still reach the line.
    return QWidget::eventFilter(watched, event);
}

bool LineSlot::event(QEvent* event)
{
    // The line's size changed (its text): the slot's follows.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
        // Consumed here, after the slot has updated its own geometry and refitted the line.
        return true;
    }
    return QWidget::event(event);
}

void LineSlot::resizeEvent(QResizeEvent* event)
{
    place();
    QWidget::resizeEvent(event);
}

void LineSlot::place()
{
    // The line sits below the gap and fills the rest; a slot shorter than the gap gives it zero
    // height.
    m_line->setGeometry(0, m_gap, width(), std::max(0, height() - m_gap));
}

// --- RuledRow ---------------------------------------------------------------------------------

RuledRow::RuledRow(bool isFirst, QMargins insets, int spacing, QWidget* parent)
    : PaintedView(parent), m_isFirst(isFirst), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(insets);
    m_row->setSpacing(spacing);
}

void RuledRow::draw(QPainter& painter, Appearance appearance)
{
    // The first row's line is clear, so rows are parted by exactly one hairline each.
    if (!m_isFirst)
        hairline(painter, QRectF(rect()), Edge::top, Palette::hairline.resolved(appearance));
}

RuledRow* settingRow(const QString& title, const std::optional<QString>& detail, bool isFirst, QWidget* control)
{
    auto* row = new RuledRow(isFirst, QMargins(16, 10, 16, 10), 11);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new StyledLabel(title, Type::body, Palette::primary);
    titleLabel->setObjectName(QStringLiteral("title"));
    // Beside its control a title may not have its whole width: it wraps rather than lose words.
    titleLabel->setWraps(true);
    texts->addWidget(titleLabel);
    if (detail) {
        auto* detailLabel = new StyledLabel(*detail, Type::bodySmall, Palette::tertiary);
        detailLabel->setObjectName(QStringLiteral("detail"));
        detailLabel->setWraps(true);
        texts->addWidget(detailLabel);
    }
    // Stretch 1 gives the texts all spare width, so the control keeps its hinted size at the
    // trailing edge.
    row->row()->addLayout(texts, 1);
    row->row()->addSpacing(8);
    // The title names a control that shows no words of its own (a switch); a button keeps the
    // words it shows, which say what it does ("Clear trend"), and a picker is labelled by it.
    const auto* button = qobject_cast<QAbstractButton*>(control);
    // The picker inside a PickerSlot takes the title label as its label instead of an accessible
    // name.
    if (auto* slot = qobject_cast<PickerSlot*>(control))
        slot->picker()->setLabel(titleLabel);
    else if (!button || button->text().isEmpty())
        control->setAccessibleName(title);
    row->row()->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

} // namespace plenwick
