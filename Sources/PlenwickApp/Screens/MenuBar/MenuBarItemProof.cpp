/*
 * Previews the tray label as a menu bar would show it, on two strips stacked with no gap. The
 * upper strip is translucent black and forced to the dark appearance; it holds the label between
 * two texts set as a menu bar sets its items. The lower strip is filled with the accent colour for
 * the window's appearance and holds the label alone. Each strip has a fixed size, packs its items
 * to the right, and paints its fill for its own appearance. Both labels read the same model, so
 * they change together.
 */
#include "Screens/MenuBar/MenuBarItemProof.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/MenuBar/MenuBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

namespace {

// The system font at 11 points, as a menu bar sets its items.
constexpr TextStyle kMenuBarText{11, QFont::Normal};
// What a menu bar writes its items in, over either strip.
constexpr DynamicColor kMenuBarInk = Palette::dynamic(0xFFFFFF, 0xFFFFFF);

// A fixed-size band that paints one colour, resolved for its own appearance at each paint.
class Strip : public QWidget {
public:
    Strip(std::function<QColor(Appearance)> fill, QWidget* parent) : QWidget(parent), m_fill(std::move(fill))
    {
        setFixedSize(MenuBarItemProof::kWidth, MenuBarItemProof::kStripHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(MenuBarItemProof::kInset, 0, MenuBarItemProof::kInset, 0);
        row->setSpacing(MenuBarItemProof::kSpacing);
        // The stretch goes in first, so items added later pack against the right inset.
        row->addStretch();
    }

    // Relies on the layout the constructor set; items are vertically centred in the strip.
    void add(QWidget* item) { static_cast<QHBoxLayout*>(layout())->addWidget(item, 0, Qt::AlignVCenter); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_fill(ViewEnvironment::appearance(this)));
    }

private:
    std::function<QColor(Appearance)> m_fill;
};

StyledLabel* menuText(const QString& key, const QString& name, QWidget* parent)
{
    // The key goes through text() and is shown in light ink at 11 points. The name lets the item
    // be found among the strip's children.
    auto* text = new StyledLabel(plenwick::text(key), kMenuBarText, kMenuBarInk, parent);
    text->setObjectName(name);
    return text;
}

} // namespace

MenuBarItemProof::MenuBarItemProof(AppState& model, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MenuBarItemProof"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* dark = new Strip([](Appearance) { return QColor::fromRgbF(0, 0, 0, 0.82f); }, this);
    dark->setObjectName(QStringLiteral("darkStrip"));
    // A dark menu bar sets its items in light ink, whatever the window's appearance.
    ViewEnvironment::setAppearance(dark, Appearance::dark);
    dark->add(menuText(QStringLiteral("100%"), QStringLiteral("battery"), dark));
    dark->add(new MenuBarLabel(model, dark));
    dark->add(menuText(QStringLiteral("Fri 13 Sep  09:41"), QStringLiteral("clock"), dark));
    column->addWidget(dark);

    auto* accent = new Strip([](Appearance appearance) { return Palette::accent.resolved(appearance); }, this);
    accent->setObjectName(QStringLiteral("accentStrip"));
    // Left at the window's appearance, unlike the dark strip, so both the fill and the label's ink
    // follow it.
    accent->add(new MenuBarLabel(model, accent));
    column->addWidget(accent);
}

QSize MenuBarItemProof::sizeHint() const
{
    // Exactly two strips tall, matching their fixed heights and the column's zero spacing.
    return {kWidth, 2 * kStripHeight};
}

} // namespace plenwick
