#pragma once
// The closed pop-up button: a picker, and its still look-alike for pictures, one switching to
// the other with the snapshot flag. GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"

#include <QComboBox>
#include <QPointer>
#include <optional>

namespace plenwick {

// The still picture of a closed pop-up button: the text in bodySmall on one line (cut at its
// end), the "chevron.up.chevron.down" symbol at the trailing edge, 9 by 5 pixels of padding,
// the surface colour in continuous corners of radius 6 with a hairline border. At `width` when
// given, else its natural width. No action, no focus.
class PopUpStandIn : public PaintedView {
    Q_OBJECT
public:
    explicit PopUpStandIn(const QString& text = {}, std::optional<int> width = std::nullopt, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // None: its natural width.
    void setWidth(std::optional<int> width);

    // The face every closed pop-up of the screen shows, drawn into `rect`.
    static void paintFace(QPainter& painter, const QRectF& rect, const QString& text, Appearance appearance);
    // The natural size of a face showing `text`.
    static QSize naturalSize(const QString& text);

    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_text}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_text;
    std::optional<int> m_width;
};

// The interactive pop-up: a combo box whose closed face is the stand-in's, and whose list takes
// the palette. Items carry their value as user data. A reader hears it, as every combo box of the
// desktop, by its value, after its label: the text beside it that setLabel() names.
class PopUpPicker : public QComboBox {
    Q_OBJECT
public:
    explicit PopUpPicker(std::optional<int> width = std::nullopt, QWidget* parent = nullptr);

    // The text that labels the picker, for readers; null for none.
    void setLabel(QWidget* label);
    // For a picker with no text beside it: a label that only readers meet, as they meet the
    // text beside another picker.
    void setLabelText(const QString& text);
    // For a picker of no fixed width: at least `width` wide, wider where its longest choice in
    // the language shown needs it.
    void setLeastWidth(int width);
    QWidget* label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();
    std::optional<int> m_width;
    int m_leastWidth = 0;
    QPointer<QWidget> m_label;
};

// Holds a picker and its stand-in and shows the one the snapshot flag asks for. The stand-in
// takes the picker's width (that of its longest choice), so a picture gives its neighbours the
// room the window does.
class PickerSlot : public QWidget {
    Q_OBJECT
public:
    PickerSlot(PopUpPicker* picker, PopUpStandIn* standIn, QWidget* parent = nullptr);
    PopUpPicker* picker() const { return m_picker; }
    PopUpStandIn* standIn() const { return m_standIn; }

protected:
    bool event(QEvent* event) override;

private:
    void follow();
    PopUpPicker* m_picker;
    PopUpStandIn* m_standIn;
};

} // namespace plenwick
