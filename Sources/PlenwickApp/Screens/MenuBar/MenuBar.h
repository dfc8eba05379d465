#pragma once
// The tray item's two views. `MenuBarLabel` is what a menu bar would show: the mark and, once at
// least 1,000,000,000 bytes can be reclaimed, the short amount ("···" while scanning); the tray
// shows the mark alone with the label's accessibility text as its tooltip, and snapshots draw
// this view. `MenuBarPopover` is the panel that opens from the item: a header with the time of
// the last report, the scan state or a summary of that report, and action rows (open the window,
// scan again or cancel the scan, quit), each with its keyboard shortcut. Both derive everything
// from the model whenever it changes. The panel's buttons and rows are stops of the keyboard: Tab
// and the arrow keys (Home and End too) move through them top to bottom, Return or Space presses
// the one that has it, and the keyboard keeps its place while the model changes them. Shown as a
// window of its own, the panel is named as the tray item for readers and Escape closes it. GUI
// thread only.
//
// Children by objectName: "MenuBarLabel"; "MenuBarPopover" with "popoverTime", "scanningState",
// "stateText", "summaryHeadline", "summaryRibbon", "categoryRow.<moduleID>",
// "reviewButton", "openRow", "scanAgainRow" or "cancelScanRow", "quitRow".

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Ribbon.h"
#include "Model/ScanReport.h"
#include "Screens/MenuBar/MenuBarLogic.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace plenwick {

class AppModel;
class AppState;

class MenuBarLabel : public PaintedView {
    Q_OBJECT
public:
    static constexpr quint64 kShownFrom = MenuBarLogic::kShownFrom;

    explicit MenuBarLabel(AppState& model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    AppState& m_model;
};

class MenuBarPopover : public PaintedView {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kListedCategories = MenuBarLogic::kListedCategories;

    using Category = MenuBarLogic::Category;
    using Summary = MenuBarLogic::Summary;

    // What the rows ask of the application.
    struct Actions {
        std::function<void()> openWindow; // shows the main window and brings the program forward
        std::function<void()> quit;       // the quit road
    };

    MenuBarPopover(AppModel& model, Actions actions, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    AccessibleDescription accessibleDescription() const override;

    // The buttons and rows that take the keyboard, top to bottom.
    QList<QAbstractButton*> keyboardStops() const;
    // Gives the keyboard to the first of them.
    void takeKeyboard();

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What each part of the panel shows, to make anew only those that change.
    struct Parts {
        std::optional<QDateTime> time; // the header's
        struct State {
            bool busy = false;
            bool hasReport = false;
            bool cancelled = false;
            std::optional<Summary> summary;
            bool operator==(const State&) const = default;
        } state;
        struct Rows {
            bool busy = false;
            bool canScan = false;
            bool operator==(const Rows&) const = default;
        } rows;
    };
    Parts partsShown() const;
    void rebuild();
    QWidget* header();
    QWidget* stateSection();
    QWidget* rows();

    AppModel& m_model;
    Actions m_actions;
    QVBoxLayout* m_layout;
    // The header, the state or summary, the rule and the rows, as last shown.
    std::array<QWidget*, 4> m_parts{};
    Parts m_shown;
};

} // namespace plenwick
