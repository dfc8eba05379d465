#pragma once
// How something a clean-up removes comes back, from one Regeneration. A command shows as a
// prompt "$" (an interface key, in the secondary text colour, not selectable) and the command exactly as stored
// in the path style and accent colour, selectable with the pointer or keyboard and copyable;
// an action or an automatic way back shows a small symbol in a 12-pixel column (so the texts of
// consecutive rows line up) and its sentence, localised, wrapping as needed. GUI thread only.
//
// Children by objectName: "regenerationPrompt", "regenerationCommand" (a QLabel),
// "regenerationSymbol", "regenerationText".

#include "Model/Regeneration.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace plenwick {

class RegenerationView : public QWidget {
    Q_OBJECT
public:
    explicit RegenerationView(const Regeneration& regeneration, QWidget* parent = nullptr);

    void setRegeneration(const Regeneration& regeneration);
    Regeneration regeneration() const { return m_regeneration; }

    static constexpr int kSpacing = 7;
    static constexpr int kSymbolColumn = 12;

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    void restyle();

    Regeneration m_regeneration;
    QHBoxLayout* m_row;
    QLabel* m_command = nullptr;
};

} // namespace plenwick
