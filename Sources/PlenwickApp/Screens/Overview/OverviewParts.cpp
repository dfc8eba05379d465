/*
 * Paints the overview's small widgets: buttons, legend entries, headings, the rail's lines, the
 * finding rows and the trend's sample rows. Each derives from PaintedButton or PaintedView and
 * draws in draw(painter, appearance), resolving Palette colours for the given appearance. sizeHint
 * and, for wrapping views, heightForWidth use the same text measurements and gaps that draw uses,
 * so layout and painting agree. FindingRow holds a finding's title, size text and a
 * ClassificationBadge child that subclasses place in resizeEvent; RemovableRow and LargestRow lay
 * out their columns around that badge.
 */
#include "Screens/Overview/OverviewParts.h"

#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/FindingStanding.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Screens/Overview/MapSwatch.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Support/ByteFormat.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace plenwick {

namespace {

// Rounding up keeps integer size hints from cutting the last fraction of a pixel of text.
qreal ceilWidth(const TextStyle& style, const QString& text)
{
    return std::ceil(Type::width(style, text));
}

qreal ascent(const TextStyle& style)
{
    return Type::metrics(style).ascent();
}

} // namespace

// --- OverviewButton ---------------------------------------------------------------------------

OverviewButton::OverviewButton(QWidget* parent) : PaintedButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
}

void OverviewButton::keyPressEvent(QKeyEvent* event)
{
    // Only an enabled button takes Return or Enter here; everything else goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        // A fresh press only, as every push button of the program: a key held down presses once.
        event->accept();
        // The event is accepted even when the key is held, so repeats are swallowed instead of
        // reaching the parent.
        if (HeldKeys::isFresh(*event))
            click();
        return;
    }
    PaintedButton::keyPressEvent(event);
}

void OverviewButton::paintEvent(QPaintEvent* event)
{
    PaintedButton::paintEvent(event);
    // Widgets with an attached ring get it drawn elsewhere; this path paints the ring only for
    // those without one.
    if (!FocusRing::shows(this) || FocusRing::isAttached(this))
        return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), focusRadius(), appearance());
}

// --- HeroButton -------------------------------------------------------------------------------

HeroButton::HeroButton(const QString& text, bool prominent, QWidget* parent)
    : OverviewButton(parent), m_prominent(prominent)
{
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::attach(this, focusRadius());
}

QSize HeroButton::sizeHint() const
{
    // 18 px of padding on each side at a fixed 44 px height: text 100.3 px wide gives 136.3,
    // rounded up to 137.
    return QSize(int(std::ceil(2 * 18 + Type::width(kStyle, text()))), 44);
}

void HeroButton::draw(QPainter& painter, Appearance appearance)
{
    const QRectF bounds(rect());
    // A prominent button is an accent fill with onAccent text; the plain one is a surface fill
    // with a hairline stroked inside its edge.
    painter.fillPath(continuousRoundedRect(bounds, 10),
                     (m_prominent ? Palette::accentFill : Palette::surface).resolved(appearance));
    if (!m_prominent)
        strokeInside(painter, bounds, 10, Palette::hairline.resolved(appearance));
    painter.setPen((m_prominent ? Palette::onAccent : Palette::primary).resolved(appearance));
    const qreal w = Type::width(kStyle, text());
    Type::draw(painter, kStyle,
               QPointF((bounds.width() - w) / 2, Type::centredBaselineUnrounded(kStyle, 0, bounds.height())), text());
}

// --- TextLink ---------------------------------------------------------------------------------

TextLink::TextLink(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent)
    : OverviewButton(parent), m_style(style), m_colour(colour)
{
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::attach(this, 4);
}

QSize TextLink::sizeHint() const
{
    // The hint is the text's exact width; draw still elides, in case layout gives the link less.
    return QSize(int(ceilWidth(m_style, text())), int(std::ceil(Type::lineHeight(m_style))));
}

void TextLink::draw(QPainter& painter, Appearance appearance)
{
    painter.setPen(m_colour.resolved(appearance));
    Type::draw(painter, m_style, QPointF(0, Type::centredBaselineUnrounded(m_style, 0, height())),
               Type::elided(m_style, text(), width()));
}

// --- LegendEntryView --------------------------------------------------------------------------

namespace {
constexpr TextStyle kLegendText{13, QFont::Normal, TextStyle::Design::standard, true};
constexpr TextStyle kLegendAmount{13, QFont::DemiBold, TextStyle::Design::standard, true};
constexpr qreal kLegendDot = 9;
constexpr qreal kLegendSpacing = 7;
} // namespace

LegendEntryView::LegendEntryView(const DynamicColor& colour, const QString& amount, const QString& label,
                                 QWidget* parent)
    : PaintedView(parent), m_colour(colour), m_amount(amount), m_label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LegendEntryView::sizeHint() const
{
    // Dot, gap, bold amount, gap, label: the same steps draw advances x by.
    const qreal w = kLegendDot + kLegendSpacing + ceilWidth(kLegendAmount, m_amount) + kLegendSpacing
        + ceilWidth(kLegendText, m_label);
    return QSize(int(std::ceil(w)), int(std::ceil(Type::lineHeight(kLegendText))));
}

void LegendEntryView::draw(QPainter& painter, Appearance appearance)
{
    const qreal h = height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour.resolved(appearance));
    painter.drawEllipse(QRectF(0, (h - kLegendDot) / 2, kLegendDot, kLegendDot));
    qreal x = kLegendDot + kLegendSpacing;
    painter.setPen(Palette::primary.resolved(appearance));
    // Amount and label both take their baseline from kLegendText's metrics, so the bold amount and
    // the plain label sit on one baseline.
    Type::draw(painter, kLegendAmount, QPointF(x, Type::centredBaselineUnrounded(kLegendText, 0, h)), m_amount);
    x += ceilWidth(kLegendAmount, m_amount) + kLegendSpacing;
    painter.setPen(Palette::secondary.resolved(appearance));
    Type::draw(painter, kLegendText, QPointF(x, Type::centredBaselineUnrounded(kLegendText, 0, h)), m_label);
}

// --- SwatchLegendEntry ------------------------------------------------------------------------

SwatchLegendEntry::SwatchLegendEntry(bool ageMode, Classification classification, SizeMap::AgeStep age,
                                     const QString& label, QWidget* parent)
    : PaintedView(parent), m_ageMode(ageMode), m_classification(classification), m_age(age), m_label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SwatchLegendEntry* SwatchLegendEntry::heldBack(const QString& label, QWidget* parent)
{
    // The constructor takes no held-back flag, so it is set afterwards; ageMode is false because
    // MapSwatch::paint heeds heldBack only outside the age map.
    auto* entry = new SwatchLegendEntry(false, Classification::safe, SizeMap::AgeStep::unknown, label, parent);
    entry->m_heldBack = true;
    return entry;
}

QSize SwatchLegendEntry::sizeHint() const
{
    // A 14 px swatch and a 6 px gap put the label at x 20, as draw places it.
    return QSize(int(14 + 6 + ceilWidth(Type::bodySmall, m_label)), int(std::ceil(Type::lineHeight(Type::bodySmall))));
}

void SwatchLegendEntry::draw(QPainter& painter, Appearance appearance)
{
    const qreal h = height();
    // The swatch is 14 by 11 px, centred vertically, with 3 px corners.
    MapSwatch(appearance)
        .paint(painter, QRectF(0, (h - 11) / 2, 14, 11), 3, m_ageMode, m_classification, m_age, m_heldBack);
    painter.setPen(Palette::secondary.resolved(appearance));
    Type::draw(painter, Type::bodySmall, QPointF(20, Type::centredBaselineUnrounded(Type::bodySmall, 0, h)), m_label);
}

// --- BaselineHead -----------------------------------------------------------------------------

BaselineHead::BaselineHead(const QString& leading, const TextStyle& leadingStyle, const QString& trailing,
                           const TextStyle& trailingStyle, QWidget* parent)
    : PaintedView(parent), m_leading(leading), m_leadingStyle(leadingStyle), m_trailing(trailing),
      m_trailingStyle(trailingStyle)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize BaselineHead::sizeHint() const
{
    // Both texts share one baseline at the larger ascent; the height is that ascent plus the
    // larger descent.
    const qreal above = std::max(ascent(m_leadingStyle), ascent(m_trailingStyle));
    const qreal below = std::max(Type::metrics(m_leadingStyle).descent(), Type::metrics(m_trailingStyle).descent());
    return QSize(int(ceilWidth(m_leadingStyle, m_leading) + 12 + ceilWidth(m_trailingStyle, m_trailing)),
                 int(std::ceil(above + below)));
}

void BaselineHead::draw(QPainter& painter, Appearance appearance)
{
    const qreal baseline = std::max(ascent(m_leadingStyle), ascent(m_trailingStyle));
    const qreal trailingWidth = Type::width(m_trailingStyle, m_trailing);
    painter.setPen(Palette::primary.resolved(appearance));
    // The leading text is elided to leave the trailing text its full width plus a 12 px gap; the
    // trailing text is never cut and is drawn flush right.
    Type::draw(painter, m_leadingStyle, QPointF(0, baseline),
               Type::elided(m_leadingStyle, m_leading, std::max<qreal>(0, width() - trailingWidth - 12)));
    painter.setPen(Palette::secondary.resolved(appearance));
    Type::draw(painter, m_trailingStyle, QPointF(width() - trailingWidth, baseline), m_trailing);
}

// --- ProtectedHead ----------------------------------------------------------------------------

namespace {
constexpr TextStyle kCardTitle{15, QFont::DemiBold};
} // namespace

ProtectedHead::ProtectedHead(const QString& title, QWidget* parent) : PaintedView(parent), m_title(title)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ProtectedHead::sizeHint() const
{
    // The 13 px lock and an 8 px gap put the title at x 21.
    return QSize(int(13 + 8 + ceilWidth(kCardTitle, m_title)), int(std::ceil(Type::lineHeight(kCardTitle))));
}

void ProtectedHead::draw(QPainter& painter, Appearance appearance)
{
    const qreal h = height();
    Symbols::paint(painter, QStringLiteral("lock"), QRectF(0, (h - 13) / 2, 13, 13),
                   Palette::secondary.resolved(appearance));
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, kCardTitle, QPointF(21, Type::centredBaselineUnrounded(kCardTitle, 0, h)), m_title);
}

// --- ProtectedLine ----------------------------------------------------------------------------

ProtectedLine::ProtectedLine(const QString& title, const QString& size, QWidget* parent)
    : PaintedView(parent), m_title(title), m_size(size)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height follows width so the title can take a second line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(title);
}

qreal ProtectedLine::titleWidth(qreal width) const
{
    // The size keeps its natural width and at least 8 px of space before it.
    return std::max<qreal>(0, width - ceilWidth(kSizeStyle, m_size) - 8);
}

QStringList ProtectedLine::titleLines(qreal width) const
{
    const qreal available = titleWidth(width);
    QTextLayout layout(m_title, kStyle.font());
    QStringList lines;
    layout.beginLayout();
    // At most two lines: the first as the layout breaks it, the second holding everything after,
    // elided. A title that needs three lines shows its second and third lines squeezed into the
    // second one.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(available);
        if (lines.size() == 1) {
            // Trimming drops the spaces left at the break.
            lines.append(Type::elided(kStyle, m_title.mid(line.textStart()).trimmed(), available));
            break;
        }
        lines.append(m_title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // An empty title still yields one empty line, so the height stays one line.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

QSize ProtectedLine::sizeHint() const
{
    return QSize(int(ceilWidth(kStyle, m_title) + 8 + ceilWidth(kSizeStyle, m_size)),
                 int(std::ceil(Type::lineHeight(kStyle))));
}

QSize ProtectedLine::minimumSizeHint() const
{
    // The size, its 8 px gap and at least 40 px of title.
    return QSize(int(ceilWidth(kSizeStyle, m_size) + 8 + 40), int(std::ceil(Type::lineHeight(kStyle))));
}

int ProtectedLine::heightForWidth(int width) const
{
    // One or two line heights, matching what draw paints.
    return int(std::ceil(Type::lineHeight(kStyle) * titleLines(width).size()));
}

void ProtectedLine::draw(QPainter& painter, Appearance appearance)
{
    const QStringList lines = titleLines(width());
    const qreal line = Type::lineHeight(kStyle);
    const qreal first = ascent(kStyle);
    painter.setPen(Palette::primary.resolved(appearance));
    for (int i = 0; i < lines.size(); ++i)
        Type::draw(painter, kStyle, QPointF(0, first + i * line), lines.at(i));
    // The size sits on the first line's baseline, flush right, whichever number of lines the title
    // takes.
    Type::draw(painter, kSizeStyle, QPointF(width() - Type::width(kSizeStyle, m_size), first), m_size);
}

// --- FactLine ---------------------------------------------------------------------------------

namespace {
constexpr qreal kMark = 8;
constexpr qreal kMarkSpacing = 10;
} // namespace

FactLine::FactLine(const DynamicColor& colour, bool outlined, const QString& text, QWidget* parent)
    : PaintedView(parent), m_colour(colour), m_outlined(outlined), m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRectF FactLine::markRect()
{
    // The mark's bottom sits 1 px below the first line's baseline, so it lines up with the text,
    // not the line box.
    return QRectF(0, ascent(Type::body) + 1 - kMark, kMark, kMark);
}

QSize FactLine::sizeHint() const
{
    return QSize(int(kMark + kMarkSpacing + ceilWidth(Type::body, m_text)),
                 int(std::ceil(Type::lineHeight(Type::body))));
}

QSize FactLine::minimumSizeHint() const
{
    return QSize(int(kMark + kMarkSpacing + 60), int(std::ceil(Type::lineHeight(Type::body))));
}

int FactLine::heightForWidth(int width) const
{
    const Type::WrappedText text =
        Type::measureWrapped(Type::body, m_text, std::max<qreal>(1, width - kMark - kMarkSpacing));
    return int(std::ceil(std::max(text.height, markRect().bottom())));
}

void FactLine::draw(QPainter& painter, Appearance appearance)
{
    const QRectF mark = markRect();
    const QColor colour = m_colour.resolved(appearance);
    if (m_outlined) {
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The ring is inset by half of the 1.5 px pen so the stroke stays inside the 8 px square.
        painter.drawEllipse(mark.adjusted(0.75, 0.75, -0.75, -0.75));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(mark);
    }
    painter.setPen(Palette::primary.resolved(appearance));
    Type::drawWrapped(painter, Type::body, QRectF(kMark + kMarkSpacing, 0, width() - kMark - kMarkSpacing, height()),
                      m_text);
}

// --- RemovableRow -----------------------------------------------------------------------------

namespace {
constexpr qreal kRowInset = 8;
constexpr qreal kRowLineGap = 2;
constexpr qreal kBarHeight = 6;
} // namespace

FindingRow::FindingRow(const CleanupItem& item, const QString& namePrefix, QWidget* parent)
    : OverviewButton(parent), m_item(item), m_title(item.title()), m_size(ByteFormat::short_(item.bytes()))
{
    setObjectName(namePrefix + item.id);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(item.detail());
    setAccessibleName(OverviewLogic::rowAccessibleName(item));
    // One held back says why to a reader, and in the tip above the path it stands in for.
    if (const std::optional<QString> reason = CleanupLogic::heldBackReason(item)) {
        setAccessibleDescription(*reason);
        setToolTip(*reason + u'\n' + item.detail());
    }
    m_badge = new ClassificationBadge(FindingStanding::of(item), this);
    // The badge ignores the mouse, so clicks on it reach the row's button.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FindingRow::placeBadge(qreal x)
{
    const QSize badge = m_badge->sizeHint();
    m_badge->setGeometry(int(x), (height() - badge.height()) / 2, badge.width(), badge.height());
}

RemovableRow::RemovableRow(const CleanupItem& item, quint64 largest, qreal badgeBox, QWidget* parent)
    : FindingRow(item, QStringLiteral("removableRow."), parent), m_largest(largest), m_badgeBox(badgeBox)
{
    const CleanupLogic::RowDetail detail = CleanupLogic::rowDetail(item);
    m_detail = detail.text;
    m_detailWarns = detail.warns;
    // Only a row whose detail warns switches to height-for-width, so its wrapped reason gets its
    // full height; other rows keep a fixed height.
    if (m_detailWarns) {
        QSizePolicy policy = sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

qreal RemovableRow::badgeBoxFor(const QList<CleanupItem>& items)
{
    // The widest badge among the items, never less than kBadgeBox; every row of one list gets the
    // same column, so bars and sizes line up.
    qreal widest = kBadgeBox;
    for (const CleanupItem& item : items)
        widest = std::max(widest, std::ceil(ClassificationBadge::sizeFor(FindingStanding::of(item)).width()));
    return widest;
}

qreal RemovableRow::textWidth(qreal width) const
{
    // The text column is what is left after three gaps, the bar, the badge column and the size
    // column, and never below 0.
    return std::max<qreal>(0, width - 3 * kSpacing - kBarWidth - m_badgeBox - kSizeBox);
}

TextStyle RemovableRow::detailStyle() const
{
    return m_detailWarns ? Type::bodySmall : Type::path;
}

qreal RemovableRow::detailHeight(qreal textWidth) const
{
    const qreal line = Type::lineHeight(detailStyle());
    // A non-warning detail, or one with no room, takes a single line.
    if (!m_detailWarns || textWidth <= 0)
        return line;
    // Why it is held back is what the user must read before anything else: never cut. It may
    // name a path, so it breaks anywhere a word is longer than the line.
    return std::max(line, Type::measureWrapped(detailStyle(), m_detail, textWidth, Type::Wrap::anywhere).height);
}

int RemovableRow::heightForWidth(int width) const
{
    // Insets, title line, gap and the detail's height for this width, matching how draw stacks
    // them.
    return int(std::ceil(kRowInset + Type::lineHeight(kTitleStyle) + kRowLineGap + detailHeight(textWidth(width))
                         + kRowInset));
}

qreal RemovableRow::barFill() const
{
    // The fill comes from Ribbon::widths for this item's bytes against m_largest over kBarWidth;
    // value(0) gives 0 if no width comes back.
    const Ribbon::Segment segment{m_item.id, m_item.bytes(), Palette::accent, false};
    return Ribbon::widths({segment}, m_largest, kBarWidth, 0).value(0);
}

QSize RemovableRow::sizeHint() const
{
    const qreal text = std::max(Type::width(kTitleStyle, m_title), Type::width(detailStyle(), m_detail));
    const qreal h =
        kRowInset + Type::lineHeight(kTitleStyle) + kRowLineGap + Type::lineHeight(detailStyle()) + kRowInset;
    return QSize(int(std::ceil(text + 3 * kSpacing + kBarWidth + m_badgeBox + kSizeBox)), int(std::ceil(h)));
}

QSize RemovableRow::minimumSizeHint() const
{
    // Every fixed column plus at least 60 px of text.
    return QSize(int(3 * kSpacing + kBarWidth + m_badgeBox + kSizeBox + 60), sizeHint().height());
}

void RemovableRow::resizeEvent(QResizeEvent* event)
{
    FindingRow::resizeEvent(event);
    // The badge sits left of the size column, one gap away from it.
    placeBadge(width() - kSizeBox - kSpacing - m_badgeBox);
}

void RemovableRow::draw(QPainter& painter, Appearance appearance)
{
    const QRectF bounds(rect());
    hairline(painter, bounds, Edge::top, Palette::hairline.resolved(appearance));
    const qreal textWidth = RemovableRow::textWidth(bounds.width());
    const qreal titleLine = Type::lineHeight(kTitleStyle);
    const qreal detailLines = detailHeight(textWidth);
    // The title and detail block is centred vertically, so a fixed-height row and a taller warning
    // row both stay balanced.
    const qreal top = (bounds.height() - (titleLine + kRowLineGap + detailLines)) / 2;
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, kTitleStyle, QPointF(0, top + ascent(kTitleStyle)),
               Type::elided(kTitleStyle, m_title, textWidth));
    painter.setPen((m_detailWarns ? Palette::warn : Palette::secondary).resolved(appearance));
    if (m_detailWarns)
        Type::drawWrapped(painter, detailStyle(), QRectF(0, top + titleLine + kRowLineGap, textWidth, detailLines),
                          m_detail, Qt::AlignLeft, Type::Wrap::anywhere);
    else
        Type::draw(painter, Type::path, QPointF(0, top + titleLine + kRowLineGap + ascent(Type::path)),
                   Type::elided(Type::path, m_detail, textWidth));

    const QRectF track(textWidth + kSpacing, (bounds.height() - kBarHeight) / 2, kBarWidth, kBarHeight);
    painter.fillPath(continuousRoundedRect(track, kBarHeight / 2), Palette::sunken.resolved(appearance));
    // Held back wins over class; otherwise safe gets the accent and anything else the warn colour.
    const DynamicColor fill = m_item.isHeldBack()       ? FindingStanding::heldBackColour()
        : m_item.classification == Classification::safe ? Palette::accent
                                                        : Palette::warn;
    const qreal filled = barFill();
    // A zero-width fill is skipped, leaving only the sunken track.
    if (filled > 0)
        painter.fillPath(continuousRoundedRect(QRectF(track.topLeft(), QSizeF(filled, kBarHeight)), kBarHeight / 4),
                         fill.resolved(appearance));

    painter.setPen(Palette::primary.resolved(appearance));
    const qreal sizeWidth = Type::width(kSizeStyle, m_size);
    Type::draw(painter, kSizeStyle,
               QPointF(bounds.width() - sizeWidth, Type::centredBaselineUnrounded(kSizeStyle, 0, bounds.height())),
               m_size);
}

// --- LargestRow -------------------------------------------------------------------------------

namespace {
constexpr qreal kLargestInset = 7;
constexpr qreal kLargestSpacing = 12;
constexpr qreal kLargestSizeMin = 72;
} // namespace

LargestRow::LargestRow(const CleanupItem& item, QWidget* parent)
    : FindingRow(item, QStringLiteral("largestRow."), parent)
{
}

QSize LargestRow::sizeHint() const
{
    // The size column is at least 72 px, so short and long sizes end on the same line across rows.
    const qreal sizeWidth = std::max(kLargestSizeMin, ceilWidth(kSizeStyle, m_size));
    const qreal w = 2 * kLargestInset + ceilWidth(Type::body, m_title) + 3 * kLargestSpacing
        + m_badge->sizeHint().width() + sizeWidth;
    const qreal h = 2 * kLargestInset + std::max<qreal>(Type::lineHeight(Type::body), m_badge->sizeHint().height());
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize LargestRow::minimumSizeHint() const
{
    return QSize(int(2 * kLargestInset + 2 * kLargestSpacing + 80 + m_badge->sizeHint().width() + kLargestSizeMin),
                 sizeHint().height());
}

void LargestRow::resizeEvent(QResizeEvent* event)
{
    FindingRow::resizeEvent(event);
    const qreal sizeWidth = std::max(kLargestSizeMin, ceilWidth(kSizeStyle, m_size));
    // The badge sits left of the size column, with one spacing between them.
    placeBadge(width() - kLargestInset - sizeWidth - kLargestSpacing - m_badge->sizeHint().width());
}

void LargestRow::draw(QPainter& painter, Appearance appearance)
{
    const qreal h = height();
    const qreal sizeWidth = std::max(kLargestSizeMin, ceilWidth(kSizeStyle, m_size));
    // The title gives up 12 px more than the columns need, besides the insets, gaps, badge and
    // size column.
    const qreal titleWidth = std::max<qreal>(0,
                                             width() - 2 * kLargestInset - 2 * kLargestSpacing
                                                 - m_badge->sizeHint().width() - sizeWidth - 12);
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, Type::body, QPointF(kLargestInset, Type::centredBaselineUnrounded(Type::body, 0, h)),
               Type::elided(Type::body, m_title, titleWidth));
    Type::draw(painter, kSizeStyle,
               QPointF(width() - kLargestInset - Type::width(kSizeStyle, m_size),
                       Type::centredBaselineUnrounded(kSizeStyle, 0, h)),
               m_size);
}

// --- SampleRow --------------------------------------------------------------------------------

namespace {
constexpr TextStyle kSampleAmount{12, QFont::Normal, TextStyle::Design::standard, true};
} // namespace

SampleRow::SampleRow(const QString& date, const QString& available, QWidget* parent)
    : PaintedView(parent), m_date(date), m_available(available)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SampleRow::sizeHint() const
{
    return QSize(int(ceilWidth(Type::bodySmall, m_date) + 8 + ceilWidth(kSampleAmount, m_available)),
                 int(std::ceil(Type::lineHeight(Type::bodySmall))));
}

void SampleRow::draw(QPainter& painter, Appearance appearance)
{
    const qreal baseline = Type::centredBaselineUnrounded(Type::bodySmall, 0, height());
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, Type::bodySmall, QPointF(0, baseline), m_date);
    // Date at the left and the available amount flush right, on one shared baseline.
    Type::draw(painter, kSampleAmount, QPointF(width() - Type::width(kSampleAmount, m_available), baseline),
               m_available);
}

// --- HairlineTop ------------------------------------------------------------------------------

void HairlineTop::draw(QPainter& painter, Appearance appearance)
{
    // Only a hairline along the top edge; the view serves as a separator.
    hairline(painter, QRectF(rect()), Edge::top, Palette::hairline.resolved(appearance));
}

} // namespace plenwick
