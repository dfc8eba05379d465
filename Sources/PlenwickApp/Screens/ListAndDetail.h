#pragma once
// The arrangement the screens with a list and a detail pane share. GUI thread only.
//
// Children by objectName: "listAndDetail".

#include <QWidget>

namespace plenwick {

// A screen's list and the pane that details its chosen entry (the projects' detail, the clean-up
// inspector), side by side when the width allows, the list taking the width beyond the pane's,
// else the pane below the list at the full width. Decided again at every width it is given; its
// height for a width is the chosen arrangement's. A layout of its own, so that a change deep in
// either pane reaches the page above it, shown or not.
class ListAndDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListWidth = 520;
    static constexpr int kDetailWidth = 320;
    static constexpr int kSpacing = 20;
    static constexpr int kSideBySideWidth = kListWidth + kSpacing + kDetailWidth;

    static bool isSideBySide(int width) { return width >= kSideBySideWidth; }

    // Takes over both.
    ListAndDetail(QWidget* list, QWidget* detail, QWidget* parent = nullptr);

    bool sideBySide() const { return isSideBySide(width()); }
};

} // namespace plenwick
