#pragma once
// A small indeterminate progress indicator: an open ring in the secondary colour, 14 pixels
// square, that turns while it is shown and motion is allowed (still while snapshotting or when
// the user asked for reduced motion). Decorative; the text beside it says what is under way.
// GUI thread only.

#include <QWidget>

class QTimer;

namespace plenwick {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

} // namespace plenwick
