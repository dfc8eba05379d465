/*
 * Lays out and paints the selection bar by hand. place() works out every child's rectangle for a
 * given width. That same calculation serves arrange() on resize and refresh, heightForWidth and
 * both size hints, so the measured size and the laid-out size agree.
 * CleanupLogic::selectionBarLayout shares out the width; place() then aligns the phrase to the
 * amount's baseline, stacks the buttons from the right, and centres both groups in the row.
 * refresh() sets the texts from the selected findings and the report, then asks the parent layout
 * for a new height.
 */
#include "Screens/Cleanup/SelectionBar.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceText.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Support/ByteFormat.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

namespace {

// Space between the bar's edge and its contents, subtracted twice from the width handed to the
// layout.
constexpr int kHorizontalInset = 16;
constexpr int kVerticalInset = 11;
// The narrowest the phrase is squeezed to before the bar stops giving way.
constexpr qreal kNarrowestPhrase = 60;

// Rounding up keeps a rectangle from being narrower than fractionally measured text: 52.3 becomes
// 53.
int ceiling(qreal value)
{
    return int(std::ceil(value));
}

// The phrase on one line, as wide as the lines it is laid out in measure it.
qreal phraseWidth(const QString& phrase)
{
    // With an unbounded width the phrase never wraps. It is measured the same way it is laid out,
    // so the width found fits it on one line.
    return std::ceil(Type::measureWrapped(Type::bodySmall, phrase, QWIDGETSIZE_MAX).width);
}

} // namespace

SelectionBar::SelectionBar(AppModel& model, QWidget* parent) : PaintedView(parent), m_model(model)
{
    setObjectName(QStringLiteral("selectionBar"));
    // A fixed vertical policy with height-for-width lets heightForWidth alone decide the bar's
    // height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_amount = new StyledLabel({}, Type::numberL, Palette::accent, this);
    m_amount->setObjectName(QStringLiteral("selectedAmount"));
    m_reclaimable = new StyledLabel({}, Type::bodySmall, Palette::secondary, this);
    m_reclaimable->setObjectName(QStringLiteral("reclaimableText"));
    m_reclaimable->setWraps(true);

    auto* safeOnly = new AccentButton(text(QStringLiteral("Select safe only")), AccentButtonStyle{false}, this);
    safeOnly->setObjectName(QStringLiteral("selectSafeButton"));
    auto* none = new AccentButton(text(QStringLiteral("Deselect all")), AccentButtonStyle{false}, this);
    none->setObjectName(QStringLiteral("deselectAllButton"));
    m_clean = new AccentButton({}, AccentButtonStyle{true}, this);
    m_clean->setObjectName(QStringLiteral("cleanButton"));
    m_buttons = {safeOnly, none, m_clean};

    connect(safeOnly, &QAbstractButton::clicked, &m_model, [this] { m_model.selectAllSafe(); });
    connect(none, &QAbstractButton::clicked, &m_model, [this] { m_model.selectNone(); });
    connect(m_clean, &QAbstractButton::clicked, &m_model, [this] { m_model.requestClean(); });
    // The bar keeps no selected findings, so a change of gate rechecks the cached m_hasSelection
    // that refresh stored.
    connect(&m_model, &AppModel::canScanChanged, this,
            [this] { m_clean->setEnabled(m_hasSelection && m_model.canScan()); });
}

SelectionBar::Placement SelectionBar::place(int width) const
{
    using Layout = CleanupLogic::SelectionBarLayout;
    const QString phrase = m_reclaimable->text();
    const int amountWidth = ceiling(Type::width(Type::numberL, m_amount->text()));
    // The title widths follow m_buttons' left-to-right order, which place() relies on when it
    // indexes them below.
    QList<qreal> buttonTexts;
    for (const AccentButton* button : m_buttons)
        buttonTexts.append(Type::width(AccentButtonStyle::kTextStyle, button->text()));
    const Layout layout =
        CleanupLogic::selectionBarLayout(width - 2 * kHorizontalInset, amountWidth, phraseWidth(phrase), buttonTexts);

    // The phrase's first line stands on the amount's baseline.
    const qreal amountAscent = Type::metrics(Type::numberL).ascent();
    const qreal phraseAscent = Type::metrics(Type::bodySmall).ascent();
    // The room is kept at least 1 pixel, so the wrapped measure never gets a zero width.
    const int phraseRoom = std::max(1, ceiling(layout.phraseWidth));
    const int phraseHeight = ceiling(Type::measureWrapped(Type::bodySmall, phrase, phraseRoom).height);
    const int amountHeight = ceiling(Type::lineHeight(Type::numberL));
    // For example, an amount ascent of 28 and a phrase ascent of 12 give a drop of 16. The phrase
    // box starts 16 below the amount's top, so both baselines meet.
    const int drop = std::max(0, int(std::round(amountAscent - phraseAscent)));
    // The group reaches down to whichever is lower: the amount, or the dropped and possibly
    // wrapped phrase.
    const int groupHeight = std::max(amountHeight, drop + phraseHeight);
    const int buttonHeight = m_clean->sizeHint().height();
    const int rowHeight = std::max(groupHeight, buttonHeight);

    Placement placement;
    // Centres the group in the row: a row of 40 and a group of 34 put the group's top at 11 + 3 =
    // 14.
    const int groupTop = kVerticalInset + (rowHeight - groupHeight) / 2;
    placement.amount = QRect(kHorizontalInset, groupTop, amountWidth, amountHeight);
    placement.phrase =
        QRect(kHorizontalInset + amountWidth + int(Layout::kAmountSpacing), groupTop + drop, phraseRoom, phraseHeight);
    int right = width - kHorizontalInset;
    const int buttonTop = kVerticalInset + (rowHeight - buttonHeight) / 2;
    // Walks from the right edge leftwards; prepending keeps the rectangles in m_buttons' order.
    // Each width is the title plus the padding on both sides.
    for (qsizetype i = m_buttons.size() - 1; i >= 0; --i) {
        const int buttonWidth = ceiling(buttonTexts.at(i) + 2 * layout.buttonPadding);
        placement.buttons.prepend(QRect(right - buttonWidth, buttonTop, buttonWidth, buttonHeight));
        right -= buttonWidth + int(Layout::kSpacing);
    }
    placement.height = rowHeight + 2 * kVerticalInset;
    return placement;
}

void SelectionBar::arrange()
{
    const Placement placement = place(width());
    m_amount->setGeometry(placement.amount);
    m_reclaimable->setGeometry(placement.phrase);
    // place() builds exactly one rectangle per button, so the indices match.
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setGeometry(placement.buttons.at(i));
}

int SelectionBar::heightForWidth(int width) const
{
    return place(width).height;
}

QSize SelectionBar::sizeHint() const
{
    using Layout = CleanupLogic::SelectionBarLayout;
    // The preferred width is the amount, the phrase on one line and every button at its own size
    // hint, plus the insets and spacings.
    qreal width = 2 * kHorizontalInset + Type::width(Type::numberL, m_amount->text()) + Layout::kAmountSpacing
        + phraseWidth(m_reclaimable->text());
    for (const AccentButton* button : m_buttons)
        width += Layout::kSpacing + button->sizeHint().width();
    const int whole = ceiling(width) + 1;
    return QSize(whole, heightForWidth(whole));
}

QSize SelectionBar::minimumSizeHint() const
{
    using Layout = CleanupLogic::SelectionBarLayout;
    // The narrowest useful bar keeps the amount whole, squeezes the phrase to kNarrowestPhrase and
    // gives the buttons their least padding.
    qreal width =
        2 * kHorizontalInset + Type::width(Type::numberL, m_amount->text()) + Layout::kAmountSpacing + kNarrowestPhrase;
    for (const AccentButton* button : m_buttons)
        width += Layout::kSpacing + Type::width(AccentButtonStyle::kTextStyle, button->text())
            + 2 * Layout::kMinimumButtonPadding;
    const int narrowest = ceiling(width);
    return QSize(narrowest, heightForWidth(narrowest));
}

void SelectionBar::resizeEvent(QResizeEvent* event)
{
    PaintedView::resizeEvent(event);
    arrange();
}

void SelectionBar::refresh(const QList<CleanupItem>& selectedItems)
{
    quint64 selected = 0;
    for (const CleanupItem& item : selectedItems)
        selected += item.measurement.allocatedBytes;
    const QString amount = ByteFormat::short_(selected);
    m_amount->setText(amount);
    m_amount->setColor(CleanupLogic::amountColour(selectedItems));
    // With no report, the phrase reads against zero bytes.
    const quint64 reclaimable = m_model.report() ? m_model.report()->reclaimableBytes() : 0;
    // The figure and its unit stay together on one line of the phrase when it wraps.
    QString whole = ByteFormat::short_(reclaimable);
    whole.replace(u' ', QChar(QChar::Nbsp));
    m_reclaimable->setText(text(QStringLiteral("selected of %@ reclaimable"), {whole}));
    m_clean->setText(text(QStringLiteral("Clean %@"), {amount}));
    m_hasSelection = !selectedItems.isEmpty();
    // The rule comes from CleanupLogic, given the selection and whether the engine can scan.
    m_clean->setEnabled(CleanupLogic::cleanEnabled(selectedItems, m_model.canScan()));
    // New words and amounts take new room: the bar may need another height.
    updateGeometry();
    // The size may stay the same, so resizeEvent may not fire; the children are placed again here.
    arrange();
}

void SelectionBar::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // The outline is stroked inside the bounds with the same radius, so it is never clipped at the
    // edge.
    painter.fillPath(continuousRoundedRect(bounds, kRadius), Palette::surface.resolved(appearance));
    strokeInside(painter, bounds, kRadius, Palette::accentLine.resolved(appearance));
}

} // namespace plenwick
