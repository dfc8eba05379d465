#pragma once
// The clean-up screen (route "cleanup"): every finding of the installed modules, grouped by
// module, narrowed by a class filter and the sidebar's search text, with the selection bar, the
// count of what is shown, a note on selected findings the list hides, the list card and the
// inspector (beside the list where the page is wide enough for both, else below it). The screen keeps three things of
// its own, fresh each time it is made: the filter (all), the finding inspected (none) and whether the evidence is open
// (false). When it first comes into view it adopts the model's pending filter (and clears it), then picks the finding
// to inspect; it picks again when the filter, the search text or the report's finish time
// change, never on a selection change or a click. A finding clicked brings the inspector into
// view, wherever it stands (ListAndDetail::revealDetail()). It changes the model only through toggle,
// the selection bar's actions and clearing the pending filter. GUI thread only.
//
// Children by objectName: "cleanup", "ScreenScaffold", "selectionBar", "itemsShown",
// "classificationFilter", "hiddenSelectionNote", "noMatch", "listAndDetail", "checklist",
// "inspector".

#include "DesignSystem/Binding.h"
#include "Model/CleanupFilter.h"
#include "Model/ModuleResult.h"
#include "Model/SearchQuery.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <optional>

namespace plenwick {

class AppModel;
class CleanupChecklist;
class CleanupInspector;
class ClassificationPicker;
class ContentUnavailableView;
class ListAndDetail;
class ScreenScaffold;
class SelectionBar;
class StyledLabel;

class CleanupView : public QWidget {
    Q_OBJECT
public:
    explicit CleanupView(AppModel& model, QWidget* parent = nullptr);

    CleanupFilter filter() const { return m_filter.value(); }
    void setFilter(CleanupFilter filter) { m_filter.setValue(filter); }
    const std::optional<CleanupItem>& inspected() const { return m_inspected; }
    bool showsWhy() const { return m_showsWhy.value(); }
    void setShowsWhy(bool shows) { m_showsWhy.setValue(shows); }
    const QList<ModuleResult>& visibleModules() const { return m_visible; }
    ScreenScaffold* scaffold() const { return m_scaffold; }
    ListAndDetail* arrangement() const { return m_arrangement; }
    // Takes the model's pending focus (clearing it): the keyboard on that finding's row of the
    // list when the list shows it, else on the list. False, with nothing changed, when none is
    // pending.
    bool takePendingFocus();
    // The list of findings when it shows some (where the keyboard goes back to after a clean-up),
    // else nullptr.
    QWidget* findingsList() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reportArrived();
    void refreshVisible();
    void refreshSelection();
    // Folds the report's search texts unless they are folded for it, in the language now.
    void foldSearchTexts();
    void updateInspector();
    void inspect(const std::optional<CleanupItem>& item, bool reportChanged = false);
    QList<CleanupItem> selectedItems() const;

    AppModel& m_model;
    Observable<CleanupFilter> m_filter{CleanupFilter::all};
    Observable<bool> m_showsWhy{false};
    std::optional<CleanupItem> m_inspected;
    QList<ModuleResult> m_visible;
    // The report's findings by identifier, so the selection is read without a walk over it.
    QHash<QString, const CleanupItem*> m_byID;
    QList<CleanupItem> m_allItems;
    // The findings' search texts, folded once per report (when the screen is first idle, or at
    // its first search), so a keystroke folds none of them.
    std::optional<ReportSearchTexts> m_searchTexts;
    QSet<QString> m_visibleIDs;
    QDateTime m_finishedAt;
    bool m_appeared = false;

    ScreenScaffold* m_scaffold;
    SelectionBar* m_bar;
    StyledLabel* m_shownCount;
    ClassificationPicker* m_picker;
    StyledLabel* m_hiddenNote;
    ContentUnavailableView* m_noMatch;
    CleanupChecklist* m_checklist;
    CleanupInspector* m_inspector;
    ListAndDetail* m_arrangement;
};

} // namespace plenwick
