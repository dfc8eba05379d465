#pragma once
// The empty state of a screen or a pane: a symbol, a title, a sentence that says why nothing is
// shown and, optionally, the actions that would change that, centred one above the other. The
// symbol is 40 pixels in the tertiary colour, the title in title3 and the primary colour, the
// description in body and the secondary colour, wrapping and centred, at most 360 pixels wide;
// actions are the caller's buttons (AccentButton), in one centred row 8 pixels apart. Texts are
// shown as given: localise them first. The height follows the width (heightForWidth), so a
// snapshot draws it whole. GUI thread only.
//
//     auto* empty = new ContentUnavailableView(QStringLiteral("doc.on.doc"),
//         text("No duplicates yet"),
//         text("Choose a folder to compare its files."));
//     empty->addAction(chooseButton);
//
// Children by objectName: "unavailableSymbol", "unavailableTitle", "unavailableDescription",
// "unavailableActions"; the actions keep their own names.

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace plenwick {

class StyledLabel;
class SymbolView;

class ContentUnavailableView : public QWidget {
    Q_OBJECT
public:
    ContentUnavailableView(const QString& symbol, const QString& title, const QString& description = {},
                           QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    void setDescription(const QString& description);
    QString title() const;
    QString description() const;
    // Adds a button (taken over) to the row of actions.
    void addAction(QWidget* action);

    static constexpr int kSymbolSize = 40;
    static constexpr int kSpacing = 10;
    static constexpr int kActionsTop = 8;
    static constexpr int kDescriptionWidth = 360;
    static constexpr int kPadding = 24;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    SymbolView* m_symbol;
    StyledLabel* m_title;
    StyledLabel* m_description;
    QWidget* m_actions;
    QHBoxLayout* m_actionsLayout;
    QVBoxLayout* m_layout;
};

} // namespace plenwick
