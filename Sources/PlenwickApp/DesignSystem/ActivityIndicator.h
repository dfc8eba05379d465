#pragma once
// The small indeterminate progress indicator: an open ring, 14 pixels square, in the secondary
// colour, that turns while it is visible and motion is allowed; it stands still while
// snapshotting or when the desktop asks for less motion. Decorative: the text beside it says
// what is going on. GUI thread only.

#include <QWidget>

class QTimer;

namespace plenwick {

class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 14;

    explicit ActivityIndicator(QWidget* parent = nullptr);
    bool isTurning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

} // namespace plenwick
