#include "Screens/SettingsParts.h"

#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace plenwick {

namespace {

constexpr qreal kChipSymbol = 9;
constexpr qreal kChipSpacing = 6;
constexpr qreal kChipRemove = 14;
constexpr qreal kChipLeading = 9;
constexpr qreal kChipVertical = 5;

constexpr qreal kFaceHorizontal = 9;
constexpr qreal kFaceVertical = 5;
constexpr qreal kFaceChevron = 9;
constexpr qreal kFaceSpacing = 6;
constexpr qreal kFaceRadius = 6;

} // namespace

// Both EyebrowRow::sizeHint and EyebrowRow::draw take their font from here, so that the measured
// width is the painted one, letter spacing included.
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
    // Spacing falls only between texts: three texts get two gaps, and an empty list gets max(0,
    // -1) = 0, so its width is 0.
    width += m_spacing * std::max<qsizetype>(0, m_texts.size() - 1);
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.ascent() + metrics.descent())));
}

void EyebrowRow::draw(QPainter& painter, Appearance appearance)
{
    const QFont font = eyebrowFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(m_colour.resolved(appearance));
    // The baseline is centred in the row's full height, not in the size hint.
    const qreal baseline = Type::centredBaselineUnrounded(metrics, 0, height());
    qreal x = 0;
    for (const QString& text : m_texts) {
        painter.drawText(QPointF(x, baseline), text);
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
    // Without onRemove no button is made, and textRight and sizeHint then keep only the plain
    // 9-point trailing margin.
    if (onRemove) {
        m_remove = new SymbolButton(QStringLiteral("xmark"), 8, Palette::tertiary, this);
        m_remove->setObjectName(QStringLiteral("remove"));
        m_remove->setFixedSize(int(kChipRemove), int(kChipRemove));
        m_remove->setAccessibleName(removeLabel);
        m_remove->setToolTip(removeLabel);
        // The callback is moved into the lambda, so the chip keeps its own copy for as long as the
        // connection lasts.
        connect(m_remove, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    }
}

qreal PathChip::textLeft() const
{
    // The text begins 9 points in, or 9 + 9 + 6 = 24 points in when a symbol is drawn before it.
    return kChipLeading + (m_symbol.isEmpty() ? 0 : kChipSymbol + kChipSpacing);
}

qreal PathChip::textRight() const
{
    // A remove button reserves 6 + 14 + 5 = 25 points on the right; the 5 is the same inset
    // resizeEvent places the button at.
    return width() - (m_remove ? kChipSpacing + kChipRemove + 5 : kChipLeading);
}

QSize PathChip::sizeHint() const
{
    // The trailing margin must match textRight's, or the natural width would clip or pad the text.
    const qreal trailing = m_remove ? kChipSpacing + kChipRemove + 5 : kChipLeading;
    const qreal natural = textLeft() + Type::width(Type::path, m_text) + trailing;
    const qreal height = std::max<qreal>(Type::lineHeight(Type::path), m_remove ? kChipRemove : 0) + 2 * kChipVertical;
    // A wide path is capped at kMaxWidth; shownText then elides its middle to fit.
    return QSize(std::min(kMaxWidth, int(std::ceil(natural))), int(std::ceil(height)));
}

QString PathChip::shownText() const
{
    // The room is clamped at zero, so a chip squeezed below its margins never asks for a negative
    // width.
    const qreal room = std::max<qreal>(0, textRight() - textLeft());
    return QFontMetricsF(Type::path.font()).elidedText(m_text, Qt::ElideMiddle, room);
}

void PathChip::resizeEvent(QResizeEvent* event)
{
    // The button sits 5 points from the right edge and is centred vertically, rounded to whole
    // pixels.
    if (m_remove)
        m_remove->move(int(std::round(width() - 5 - kChipRemove)), int(std::round((height() - kChipRemove) / 2)));
    PaintedView::resizeEvent(event);
}

void PathChip::draw(QPainter& painter, Appearance appearance)
{
    const QRectF bounds(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(bounds, 7), Palette::sunken.resolved(appearance));
    strokeInside(painter, bounds, 7, Palette::hairline.resolved(appearance));
    if (!m_symbol.isEmpty())
        Symbols::paint(painter, m_symbol, QRectF(kChipLeading, (height() - kChipSymbol) / 2, kChipSymbol, kChipSymbol),
                       m_tint.resolved(appearance));
    painter.setFont(Type::path.font());
    painter.setPen(Palette::primary.resolved(appearance));
    painter.drawText(QPointF(textLeft(), Type::centredBaseline(Type::path, 0, height())), shownText());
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

// Lays the title and its optional wrapping detail out on the left, stretched, with the control on
// the right. The control takes the title as its accessible name, so that a reader hears the row's
// title on it. The labels are the children "title" and "detail".
RuledRow* settingRow(const QString& title, const std::optional<QString>& detail, bool isFirst, QWidget* control)
{
    auto* row = new RuledRow(isFirst, QMargins(16, 10, 16, 10), 11);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new StyledLabel(title, Type::body, Palette::primary);
    titleLabel->setObjectName(QStringLiteral("title"));
    texts->addWidget(titleLabel);
    if (detail) {
        auto* detailLabel = new StyledLabel(*detail, Type::bodySmall, Palette::tertiary);
        detailLabel->setObjectName(QStringLiteral("detail"));
        detailLabel->setWraps(true);
        texts->addWidget(detailLabel);
    }
    row->row()->addLayout(texts, 1);
    row->row()->addSpacing(8);
    control->setAccessibleName(title);
    row->row()->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

// --- PopUpStandIn -----------------------------------------------------------------------------

QSize PopUpStandIn::naturalSize(const QString& text)
{
    // Nine points of padding on each side, the text, a 6-point gap and the 9-point chevron: a
    // 40-point text gives 40 + 33 = 73 points.
    const qreal width = 2 * kFaceHorizontal + Type::width(Type::bodySmall, text) + kFaceSpacing + kFaceChevron;
    const qreal height = 2 * kFaceVertical + std::max(Type::lineHeight(Type::bodySmall), kFaceChevron);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PopUpStandIn::paintFace(QPainter& painter, const QRectF& rect, const QString& text, Appearance appearance)
{
    // The painter is saved and restored, so the antialiasing and pen set here do not carry over to
    // the caller's painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect, kFaceRadius), Palette::surface.resolved(appearance));
    strokeInside(painter, rect, kFaceRadius, Palette::hairline.resolved(appearance));
    // The chevron is pinned to the right padding; the text gets what lies between the left padding
    // and the 6-point gap before the chevron, and is elided to that.
    const qreal chevronLeft = rect.right() - kFaceHorizontal - kFaceChevron;
    const qreal room = chevronLeft - kFaceSpacing - (rect.left() + kFaceHorizontal);
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, Type::bodySmall,
               QPointF(rect.left() + kFaceHorizontal, Type::centredBaseline(Type::bodySmall, rect.top(), rect.height())),
               Type::elided(Type::bodySmall, text, room));
    Symbols::paint(painter, QStringLiteral("chevron.up.chevron.down"),
                   QRectF(chevronLeft, rect.top() + (rect.height() - kFaceChevron) / 2, kFaceChevron, kFaceChevron),
                   Palette::tertiary.resolved(appearance));
    painter.restore();
}

PopUpStandIn::PopUpStandIn(const QString& text, std::optional<int> width, QWidget* parent)
    : PaintedView(parent), m_text(text), m_width(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void PopUpStandIn::setText(const QString& text)
{
    // An unchanged text returns early, so neither the layout nor the painting is redone.
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    invalidate();
}

QSize PopUpStandIn::sizeHint() const
{
    const QSize natural = naturalSize(m_text);
    // A fixed width replaces the natural width; the height stays the natural one.
    return m_width ? QSize(*m_width, natural.height()) : natural;
}

void PopUpStandIn::draw(QPainter& painter, Appearance appearance)
{
    paintFace(painter, QRectF(rect()), m_text, appearance);
}

// --- PopUpPicker ------------------------------------------------------------------------------

PopUpPicker::PopUpPicker(std::optional<int> width, QWidget* parent) : QComboBox(parent), m_width(width)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    restyle();
}

QSize PopUpPicker::sizeHint() const
{
    // The width comes from the widest item, so the picker keeps its width whichever item is
    // chosen, unless a fixed width is given; an empty picker is 0 wide.
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, PopUpStandIn::naturalSize(itemText(i)).width());
    const int height = PopUpStandIn::naturalSize(currentText()).height();
    return QSize(m_width.value_or(widest), height);
}

void PopUpPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PopUpStandIn::paintFace(painter, QRectF(rect()), currentText(), ViewEnvironment::appearance(this));
    // With the keyboard on it, a 1.5-point accent ring is stroked over the face.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        strokeInside(painter, QRectF(rect()), kFaceRadius, Palette::accent.resolved(this), 1.5);
    }
}

bool PopUpPicker::event(QEvent* event)
{
    // The open list's style sheet holds colours resolved at the time it was set, so each
    // environment change sets it again.
    if (event->type() == EnvironmentChangeEvent::eventType())
        restyle();
    return QComboBox::event(event);
}

void PopUpPicker::restyle()
{
    // The open list is Qt's own view: give it the palette so it matches the screen.
    const QString style =
        QStringLiteral("QAbstractItemView { background: %1; color: %2; border: 1px solid %3; "
                       "selection-background-color: %4; selection-color: %5; outline: 0; }")
            .arg(Palette::elevated.resolved(this).name(), Palette::primary.resolved(this).name(),
                 Palette::hairline.resolved(this).name(), Palette::accent.resolved(this).name(),
                 Palette::onAccent.resolved(this).name());
    view()->setStyleSheet(style);
    update();
}

// --- PickerSlot -------------------------------------------------------------------------------

PickerSlot::PickerSlot(PopUpPicker* picker, PopUpStandIn* standIn, QWidget* parent)
    : QWidget(parent), m_picker(picker), m_standIn(standIn)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picker);
    layout->addWidget(standIn);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    follow();
}

bool PickerSlot::event(QEvent* event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        follow();
    return QWidget::event(event);
}

void PickerSlot::follow()
{
    const bool still = ViewEnvironment::isSnapshotting(this);
    m_picker->setVisible(!still);
    m_standIn->setVisible(still);
    updateGeometry();
}

} // namespace plenwick
