#pragma once
// Text in one of the type styles that the user can select and copy (a path, a command line):
// a QLabel kept in the palette's colour of its appearance. GUI thread only.

#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <QLabel>
#include <QVarLengthArray>
#include <utility>

namespace plenwick {

class SelectableText : public QLabel {
    Q_OBJECT
public:
    SelectableText(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent = nullptr);

    static constexpr qreal kRingRadius = 4;

    int heightForWidth(int width) const override;
    const DynamicColor& colour() const { return m_colour; }

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    DynamicColor m_colour;
    // QLabel lays its text out again on every ask; layouts ask for the same few widths many
    // times per pass. The heights measured for `m_measuredText` in the current font.
    mutable QString m_measuredText;
    mutable QVarLengthArray<std::pair<int, int>, 4> m_heights;
};

} // namespace plenwick
