#pragma once
// The program's mark. We draw the artwork ourselves: a table of marks by name
// ("PlenwickSymbol" for the mark in windows, "PlenwickMenuBarSymbol" for the menu bar), with the
// "terminal" symbol standing in for any that is missing, so the program always shows a mark.
// `BrandMark` draws the mark in a view, scaled to fit its frame with its proportions kept, in
// the colour its caller gives (a single-colour shape); it is decorative and hidden from
// assistive technologies. `MenuBarMark::image(panel)` is the tray's 17 × 12 icon for a panel of
// that appearance, made once per appearance; each caller gets its own copy. GUI thread only.

#include "DesignSystem/Palette.h"
#include "DesignSystem/PaintedView.h"

#include <QHash>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <optional>

namespace plenwick {

// One mark: a filled shape in its own design box.
struct Mark {
    QSizeF size;
    QPainterPath path;
};

// Marks by name. The built-in table holds our artwork; tests use emptied copies.
class MarkTable {
public:
    static const MarkTable& builtIn();

    std::optional<Mark> find(const QString& name) const;
    void insert(const QString& name, const Mark& mark) { m_marks.insert(name, mark); }
    void remove(const QString& name) { m_marks.remove(name); }
    void clear() { m_marks.clear(); }

    // The first of `names` the table holds, else the "terminal" symbol.
    Mark resolve(const QStringList& names) const;

private:
    QHash<QString, Mark> m_marks;
};

// Fills `mark` in `colour`, fitted into `box` with its proportions kept and centred.
void paintMark(QPainter& painter, const Mark& mark, const QRectF& box, const QColor& colour);

class BrandMark : public PaintedView {
    Q_OBJECT
public:
    explicit BrandMark(QWidget* parent = nullptr);

    // The colour of the mark (default: Palette::primary).
    void setColor(const DynamicColor& colour);
    DynamicColor color() const { return m_colour; }
    // The table the mark is looked up in (default: the built-in one).
    void setMarkTable(const MarkTable& table);

    QSize sizeHint() const override { return QSize(32, 32); }
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    DynamicColor m_colour = Palette::primary;
    MarkTable m_table = MarkTable::builtIn();
};

namespace MenuBarMark {

// The tray icon: "PlenwickMenuBarSymbol", else "PlenwickSymbol", else "terminal", drawn
// 17 × 12 (and at twice the density) in a colour that stands on a panel of the `panel`
// appearance: the primary text colour of that appearance, light on a dark panel and dark on a
// light one. Linux trays do not tint icons, so it is drawn in colour, not as a mask. Made once
// per appearance; changing the returned copy changes nothing else.
QIcon image(Appearance panel);
// The same from `table`, made on each call.
QIcon make(const MarkTable& table, Appearance panel);
// The colour of the glyph on a panel of the `panel` appearance.
QColor ink(Appearance panel);

inline constexpr QSize kSize{17, 12};

} // namespace MenuBarMark

// The program's icon where the desktop shows programs (menus, task switchers, software
// centres): the brand mark in white on a rounded tile of the accent's green. Up to 32 pixels a
// simplified mark stands in for it, thick-stroked, its spark and its hub (a dot in the ring's
// middle) apart from its ring, drawn in whole pixels on a tile whose sides lie on the pixel grid,
// so that every pixel of it stands out from the tile (3:1 and more). The build
// writes it into the icon theme's folders (the scalable SVG and the sizes desktops ask for); the
// window takes it when no theme has it. Pure drawing of constant artwork: any thread.
namespace AppIcon {

// The design box every size is scaled from.
inline constexpr qreal kDesignSize = 512;
// The largest size drawn with the small mark.
inline constexpr int kLargestSmallSize = 32;

// Draws the icon with the full mark into the square `box`.
void paint(QPainter& painter, const QRectF& box);
// The icon, `size` × `size` pixels, on a transparent ground.
QImage image(int size);
// The same drawing as an SVG document of kDesignSize × kDesignSize units.
QByteArray svg();
// The icon theme's copy when one is installed, else `image` at a window's sizes (16 to 64).
QIcon icon(const QString& themeName);

} // namespace AppIcon
} // namespace plenwick
