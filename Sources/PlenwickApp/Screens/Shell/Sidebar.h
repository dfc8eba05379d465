#pragma once
// The main window's first column: the search bar at its top, the three sections of rows (the
// five machine screens, the installed sources once a report exists, settings) and the scanned
// volume's capacity bar at its foot. In a short window the machine rows and the sources scroll,
// while Settings stays in view above the foot. The highlighted row is the model's route and a clicked row
// sets it; typing outside the projects and clean-up screens switches to clean-up; a source row
// searches for its module on the clean-up screen; every focus request of the model puts the
// keyboard focus into the search field. The rows are one stop of the Tab chain, at the
// highlighted row: Up, Down, Home and End move the focus along every row (sources included),
// Space or Return presses the focused row, and the focused row wears the accent focus ring.
// Every figure comes from the model's last report; the sidebar keeps none of its own. GUI
// thread only.
//
// Children by objectName: "Sidebar", "searchField", "searchHint", "sidebarRow.<route>",
// "sourcesSection", "sourceRow.<moduleID>", "diskFooter" with "diskVolume", "diskBar",
// "diskFreeText".

#include "DesignSystem/Palette.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Ribbon.h"
#include "Model/ScanReport.h"
#include "Route.h"
#include "Screens/Shell/ShellLogic.h"

#include <QHash>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace plenwick {

class AppModel;
class SearchField;
class SidebarRow;
class StyledLabel;

class Sidebar : public PaintedView {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 216;
    static constexpr int kIdealWidth = 236;
    static constexpr int kMaximumWidth = 300;

    // The column's width at start: the ideal width, or wider, up to the maximum, where this
    // language's search prompt or names of the screens and sources need it beside their figures.
    // A source's name that does not fit even then wraps; a screen's is cut, and its row's
    // tooltip names it whole.
    static int startWidth();

    using Footer = ShellLogic::SidebarFooter;

    explicit Sidebar(AppModel& model, QWidget* parent = nullptr);

    SearchField* searchField() const { return m_search; }
    // As wide as the column starts.
    QSize sizeHint() const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows in the order the arrow keys step through them.
    QList<QAbstractButton*> keyboardRows() const;
    void refreshRoute();
    void refreshReport();
    void refreshQuery();
    void focusSearch();

    AppModel& m_model;
    SearchField* m_search;
    StyledLabel* m_hint;
    QHash<Route, SidebarRow*> m_rows;
    QWidget* m_sources;
    QVBoxLayout* m_sourcesLayout;
    QWidget* m_footer;
    QWidget* m_footerSlot;
    QVBoxLayout* m_listLayout;
    QWidget* m_scroll;
};

} // namespace plenwick
