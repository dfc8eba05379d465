#pragma once
// The painted pieces of the overview screen and its storage discovery panel: the hero's two
// buttons, the legend entries, the rows of the lists, the baseline-aligned heads and lines of the
// cards, the footer with its hairline, a text link and a free-space sample row. Each draws itself
// with the palette and the type scale at the screen's sizes; rows and buttons are QAbstractButtons
// that take Tab focus and are pressed with Space or Return. They show what they are given:
// callers localise. GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"
#include "Model/CleanupItem.h"
#include "Screens/Overview/SizeMap.h"

#include <QWidget>

namespace plenwick {

class ClassificationBadge;
class Ribbon;

// A painted button pressed with Return as well as Space, with the pointing hand over it.
class OverviewButton : public PaintedButton {
    Q_OBJECT
public:
    explicit OverviewButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A row or a segment, which fills its place to the edge, wears the focus ring inside its
    // bounds while it has the keyboard; a button that stands free has it around (FocusRing::attach).
    void paintEvent(QPaintEvent* event) override;
    virtual qreal focusRadius() const { return 6; }
};

// The hero's action: 14 px semibold, 18 px of margin, 44 px high, radius 10; the accent fill with
// on-accent text when prominent, else the surface with a hairline edge. 45 % opaque while
// disabled, 75 % while pressed.
class HeroButton : public OverviewButton {
    Q_OBJECT
public:
    static constexpr TextStyle kStyle{14, QFont::DemiBold};
    HeroButton(const QString& text, bool prominent, QWidget* parent = nullptr);
    bool prominent() const { return m_prominent; }
    static qreal opacity(bool enabled, bool pressed) { return !enabled ? 0.45 : pressed ? 0.75 : 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    qreal paintOpacity() const override { return opacity(isEnabled(), isDown()); }
    qreal focusRadius() const override { return 10; }

private:
    bool m_prominent;
};

// Text drawn as a button without chrome: the list's link, the map key's footer.
class TextLink : public OverviewButton {
    Q_OBJECT
public:
    TextLink(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    qreal paintOpacity() const override { return isDown() ? 0.75 : 1.0; }

private:
    TextStyle m_style;
    DynamicColor m_colour;
};

// One entry of the composition's legend: a 9 px dot, the amount in semibold and the label, 7 px
// apart, 13 px with figures in cells; read as one element ("4.2 GB safe").
class LegendEntryView : public PaintedView {
    Q_OBJECT
public:
    LegendEntryView(const DynamicColor& colour, const QString& amount, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override
    {
        return {false, m_amount + QLatin1Char(' ') + m_label};
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    DynamicColor m_colour;
    QString m_amount;
    QString m_label;
};

// A swatch 14 × 11 (radius 3) and its label, 6 px apart, in 12 px text: the panel's legends.
class SwatchLegendEntry : public PaintedView {
    Q_OBJECT
public:
    SwatchLegendEntry(bool ageMode, Classification classification, SizeMap::AgeStep age, const QString& label,
                      QWidget* parent = nullptr);
    // The size map's entry for what is held back.
    static SwatchLegendEntry* heldBack(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_label}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    bool m_ageMode;
    Classification m_classification;
    SizeMap::AgeStep m_age;
    QString m_label;
    bool m_heldBack = false;
};

// Two texts on one first baseline, the second at the trailing edge: a card's head ("What can
// go" … "Largest first").
class BaselineHead : public PaintedView {
    Q_OBJECT
public:
    BaselineHead(const QString& leading, const TextStyle& leadingStyle, const QString& trailing,
                 const TextStyle& trailingStyle, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_leading}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_leading;
    TextStyle m_leadingStyle;
    QString m_trailing;
    TextStyle m_trailingStyle;
};

// The protected card's head: the padlock and "Protected".
class ProtectedHead : public PaintedView {
    Q_OBJECT
public:
    explicit ProtectedHead(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_title}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_title;
};

// A protected finding in the rail: its title on at most two lines (cut after that), its size
// in semibold on the title's first baseline at the trailing edge, never cut.
class ProtectedLine : public PaintedView {
    Q_OBJECT
public:
    static constexpr TextStyle kStyle{13, QFont::Normal, TextStyle::Design::standard, true};
    static constexpr TextStyle kSizeStyle{13, QFont::DemiBold, TextStyle::Design::standard, true};
    ProtectedLine(const QString& title, const QString& size, QWidget* parent = nullptr);
    // The title's lines at a width (at most two, the second cut with "…").
    QStringList titleLines(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    AccessibleDescription accessibleDescription() const override
    {
        return {false, m_title + QStringLiteral(", ") + m_size};
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    qreal titleWidth(qreal width) const;
    QString m_title;
    QString m_size;
};

// A note before cleaning: an 8 px mark (a filled dot, or a 1.5 px ring when `colour` is
// outlined) whose bottom sits 1 px below the text's first baseline, then the wrapping text.
class FactLine : public PaintedView {
    Q_OBJECT
public:
    FactLine(const DynamicColor& colour, bool outlined, const QString& text, QWidget* parent = nullptr);
    // Where the mark stands relative to the text's top: its bottom 1 px below the first baseline.
    static QRectF markRect();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_text}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    DynamicColor m_colour;
    bool m_outlined;
    QString m_text;
};

// A finding's row, pressed to point the clean-up screen at it: its title, size and the badge of
// its standing (placed by the row), the detail as its tooltip, "<prefix><id>" as its objectName.
// One held back reads so to a reader, who is told why, as the tooltip tells it above the path.
class FindingRow : public OverviewButton {
    Q_OBJECT
public:
    FindingRow(const CleanupItem& item, const QString& namePrefix, QWidget* parent = nullptr);
    const CleanupItem& item() const { return m_item; }

protected:
    // Puts the badge at `x`, centred vertically.
    void placeBadge(qreal x);
    qreal paintOpacity() const override { return isDown() ? 0.75 : 1.0; }

    CleanupItem m_item;
    QString m_title;
    QString m_size;
    ClassificationBadge* m_badge;
};

// A row of the "What can go" card: title over detail, the size bar against the largest, the
// badge and the size, with a hairline along its top. A finding held back says why in place of
// its detail, in the warning colour and the small body type (a sentence, not a path), whole on as
// many lines as it takes, and its bar takes the colour the composition gives what is held back.
class RemovableRow : public FindingRow {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 14;
    static constexpr qreal kBarWidth = 120;
    static constexpr qreal kBadgeBox = 74;
    static constexpr qreal kSizeBox = 72;
    static constexpr TextStyle kTitleStyle{13, QFont::Medium};
    static constexpr TextStyle kSizeStyle{13, QFont::DemiBold, TextStyle::Design::standard, true};

    // `badgeBox`: the width of the box its badge stands in, one for every row of the card
    // (badgeBoxFor).
    RemovableRow(const CleanupItem& item, quint64 largest, qreal badgeBox, QWidget* parent = nullptr);
    // The bar's filled width in its 120 px track.
    qreal barFill() const;
    // The box every badge of a card listing `items` stands in, so that their bars and sizes line
    // up: 74 px, or the widest of their standings' badges where that is wider, in the language
    // shown. A list with nothing held back takes no room for a word it does not show.
    static qreal badgeBoxFor(const QList<CleanupItem>& items);
    qreal badgeBox() const { return m_badgeBox; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_detailWarns; }
    int heightForWidth(int width) const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The room beside the bar, badge and size of a row `width` wide.
    qreal textWidth(qreal width) const;
    // The second line's type: the path's, or the small body type of the reason.
    TextStyle detailStyle() const;
    // The second line's height at `textWidth`: one line of path, or the reason's lines.
    qreal detailHeight(qreal textWidth) const;
    QString m_detail;
    bool m_detailWarns = false;
    quint64 m_largest;
    qreal m_badgeBox;
};

// A row of the largest-items list: title, the badge of its standing and the size (13 px, at
// least 72 px wide), 7 px of inset all round.
class LargestRow : public FindingRow {
    Q_OBJECT
public:
    static constexpr TextStyle kSizeStyle{13, QFont::Normal, TextStyle::Design::standard, true};
    explicit LargestRow(const CleanupItem& item, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A free-space sample: the date at the leading edge, "<amount> available" at the trailing one.
class SampleRow : public PaintedView {
    Q_OBJECT
public:
    SampleRow(const QString& date, const QString& available, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override
    {
        return {false, m_date + QStringLiteral(", ") + m_available};
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_date;
    QString m_available;
};

// A container drawing a one-pixel hairline along its top edge above its own layout.
class HairlineTop : public PaintedView {
    Q_OBJECT
public:
    using PaintedView::PaintedView;
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
};

} // namespace plenwick
