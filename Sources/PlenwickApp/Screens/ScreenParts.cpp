/*
 * Builds the pieces that screens share. Labels and lines wrap and take an object name only when
 * one is given. A ToldLine is announced again by hiding it and showing it at once. The column
 * overloads taking an owner install a vertical layout on that widget; the other makes a new
 * unparented widget, which the caller must place.
 */
#include "Screens/ScreenParts.h"

#include "DesignSystem/StyledLabel.h"

#include <QVBoxLayout>

namespace plenwick::ScreenParts {

StyledLabel* wrapping(const QString& text, const TextStyle& style, const DynamicColor& colour, const QString& name,
                      Type::Wrap wrap)
{
    // The label has no parent; adding it to a layout reparents it.
    auto* label = new StyledLabel(text, style, colour);
    label->setWraps(true);
    label->setWrapMode(wrap);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

ToldLine::ToldLine(const TextStyle& style, const DynamicColor& colour, const QString& name, Type::Wrap wrap)
    : StyledLabel(QString(), style, colour)
{
    setWraps(true);
    setWrapMode(wrap);
    if (!name.isEmpty())
        setObjectName(name);
}

void ToldLine::tell()
{
    // A hidden or empty line is not announced, and tell() never reveals a hidden line.
    if (isHidden() || text().isEmpty())
        return;
    // A reader is told of a notification as it shows: shown anew, the same words are told again.
    hide();
    show();
}

QWidget* column(int spacing, const QList<QWidget*>& parts, const QString& name)
{
    // The box starts without a parent and belongs to whatever layout it is added to.
    auto* box = new QWidget;
    if (!name.isEmpty())
        box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts)
        layout->addWidget(part);
    return box;
}

QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(QWidget* owner, int spacing, int inset)
{
    // For example, an inset of 12 becomes QMargins(12, 12, 12, 12).
    return column(owner, spacing, QMargins(inset, inset, inset, inset));
}

} // namespace plenwick::ScreenParts
