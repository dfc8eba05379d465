#pragma once
// The program's one main window ("main"): 1280 × 820 points, centred on its screen and never
// larger than it, at least 1060 × 680. Its centre shows a plain placeholder until the root view
// takes its place; its sheets are shown by its SheetPresenter. A new title (a new screen's) is
// told to assistive technologies as the window's new name, so a reader never names the screen
// that went. Owned by the application; GUI thread only.

#include <QMainWindow>
#include <functional>

namespace plenwick {

class SheetPresenter;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1280, 820};
    static constexpr QSize minimumSize{1060, 680};

    explicit MainWindow(QWidget* parent = nullptr);

    SheetPresenter& sheets() const { return *m_sheets; }

    // What closing the window means; without a handler it simply closes.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    // The default size clamped to `available`, centred in it.
    static QRect placement(const QRect& available);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SheetPresenter* m_sheets;
    std::function<void()> m_closeHandler;
};

} // namespace plenwick
