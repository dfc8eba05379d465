#pragma once
// The program's search box: a magnifier, a one-line text entry and, while there is text, a
// clear button, on a surface-coloured rounded rectangle (radius 8, 9 pixels of padding, 8
// between the parts). The text is the caller's string, through a Binding: every edit is written
// at once, and a change the owner makes shows at once. The prompt and the accessible label are
// interface text keys. While snapshotting, the entry becomes a static text: the prompt in the
// tertiary colour when the text is empty, else the text itself, untranslated, in primary.
// The field has no focus state, submit action or shortcut of its own; a screen moves the
// keyboard focus into it with setFocus() (the entry is its focus proxy). Escape in a field with
// text empties it, as the clear button does; Tab stops on that button after the text, and a
// click on it leaves the keyboard in the text. GUI thread only.
//
// Children by objectName: "searchText" (the QLineEdit), "searchStaticText" (the snapshot text),
// "clearSearchButton".

#include "DesignSystem/Binding.h"
#include "DesignSystem/PaintedView.h"

class QLineEdit;

namespace plenwick {

class StyledLabel;
class SymbolButton;
class SymbolView;

class SearchField : public PaintedView {
    Q_OBJECT
public:
    SearchField(const QString& promptKey, const Binding<QString>& text, const QString& labelKey,
                QWidget* parent = nullptr);

    void setBinding(const Binding<QString>& text);
    QString text() const { return m_text.value(); }
    QLineEdit* entry() const { return m_entry; }
    // The owner changed the text without a way for the binding to tell: show it.
    void refresh() { sync(); }
    // Empties the text, as the clear button and Escape do.
    void clear();

    static constexpr qreal kRadius = 8;
    static constexpr int kPadding = 9;
    static constexpr int kSpacing = 8;

    // The width at which the field shows the prompt of `promptKey` whole.
    static int widthFor(const QString& promptKey);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void draw(QPainter& painter, Appearance appearance) override;
    void environmentChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void restyle();

    QString m_promptKey;
    QString m_labelKey;
    Binding<QString> m_text;
    QMetaObject::Connection m_watch;
    SymbolView* m_magnifier;
    QLineEdit* m_entry;
    StyledLabel* m_static;
    SymbolButton* m_clear;
};

} // namespace plenwick
