#pragma once
// Text in one of the type styles that the user can select and copy (a path, a command line):
// a QLabel kept in the palette's colour of its appearance. GUI thread only.

#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <QLabel>

namespace plenwick {

class SelectableText : public QLabel {
    Q_OBJECT
public:
    SelectableText(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    DynamicColor m_colour;
};

} // namespace plenwick
