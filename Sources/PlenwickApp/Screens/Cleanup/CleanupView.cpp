/*
 * Builds the clean-up screen inside a scaffold and keeps it in step with the model. From top to
 * bottom it holds the selection bar, the shown count with the class picker, the hidden-selection
 * note, the no-match message, and the list with its inspector. A new report replaces the item copy
 * and its identifier index, then recomputes the visible modules. A filter or search change
 * recomputes the visible modules and then picks the inspected finding again. A selection change
 * only refreshes the bar, the list's ticks and the hidden note. The search texts are reset with
 * each report and folded lazily.
 */
#include "Screens/Cleanup/CleanupView.h"

#include "AppModel.h"
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceText.h"
#include "Route.h"
#include "Screens/Cleanup/ClassificationPicker.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Cleanup/CleanupInspector.h"
#include "Screens/Cleanup/SelectionBar.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/ListAndDetail.h"
#include "Support/Plural.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace plenwick {

CleanupView::CleanupView(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(routeName(Route::cleanup));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cleanupContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_bar = new SelectionBar(model);
    column->addWidget(m_bar);

    auto* filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(0, 0, 0, 0);
    m_shownCount = new StyledLabel({}, Type::bodySmall, Palette::secondary);
    m_shownCount->setObjectName(QStringLiteral("itemsShown"));
    m_picker = new ClassificationPicker(m_filter.binding());
    filterRow->addWidget(m_shownCount, 0, Qt::AlignVCenter);
    filterRow->addStretch(1);
    filterRow->addWidget(m_picker, 0, Qt::AlignVCenter);
    column->addLayout(filterRow);

    m_hiddenNote = new StyledLabel({}, Type::bodySmall, Palette::warn);
    m_hiddenNote->setObjectName(QStringLiteral("hiddenSelectionNote"));
    m_hiddenNote->setWraps(true);
    column->addWidget(m_hiddenNote);

    m_noMatch = new ContentUnavailableView(QStringLiteral("magnifyingglass"), text(QStringLiteral("No matching items")),
                                           text(QStringLiteral("Try another search or classification.")));
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    column->addWidget(m_noMatch);

    m_checklist = new CleanupChecklist;
    m_inspector = new CleanupInspector(m_showsWhy.binding());
    // The inspector beside the list where the page is wide enough for both, else below it: a
    // narrower list would cut its findings' titles.
    m_arrangement = new ListAndDetail(m_checklist, m_inspector, content);
    column->addWidget(m_arrangement);
    column->addStretch(1);

    m_scaffold = new ScreenScaffold(model, true, true, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Toggling goes straight to the model; the screen learns of the result through
    // selectionChanged, which runs refreshSelection.
    connect(m_checklist, &CleanupChecklist::toggleRequested, &m_model,
            [this](const CleanupItem& item) { m_model.toggle(item); });
    connect(m_checklist, &CleanupChecklist::inspectRequested, this, [this](const CleanupItem& item, bool byPointer) {
        inspect(item);
        // A click shows what it chose, wherever the inspector stands; from the keyboard the list
        // keeps the page where the keyboard is.
        if (byPointer)
            m_arrangement->revealDetail();
    });
    // The order matters: refreshVisible sets m_visible first, then updateInspector picks from
    // those modules, since the inspected finding may no longer be shown.
    connect(m_filter.notifier(), &ChangeNotifier::changed, this, [this] {
        refreshVisible();
        updateInspector();
    });
    connect(&m_model, &AppModel::searchQueryChanged, this, [this] {
        refreshVisible();
        updateInspector();
    });
    connect(&m_model, &AppModel::reportChanged, this, &CleanupView::reportArrived);
    connect(&m_model, &AppModel::selectionChanged, this, &CleanupView::refreshSelection);

    // Fills the screen from whatever report the model already holds. m_appeared is still false
    // here, so this goes to inspect(m_inspected, true), which forces the inspector to draw once.
    reportArrived();
}

void CleanupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing adopts the pending filter; later showings keep the filter the screen
    // already has.
    if (m_appeared)
        return;
    m_appeared = true;
    // Once the screen is drawn and the window idle, fold the search texts, so the first
    // keystroke does not wait for them.
    QTimer::singleShot(0, this, &CleanupView::foldSearchTexts);
    if (const std::optional<CleanupFilter> pending = m_model.takePendingCleanupFilter()) {
        m_filter.setValue(*pending);
    }
    // Runs whether or not a pending filter came, so the first showing always picks a finding.
    updateInspector();
}

bool CleanupView::takePendingFocus()
{
    const std::optional<QString> pending = m_model.takePendingCleanupFocus();
    if (!pending)
        return false;
    // The pending focus is already taken at this point, so a hidden list drops it.
    if (!m_checklist->isVisibleTo(this))
        return false;
    // When the finding has no row among those shown, the keyboard falls back to the list as a
    // whole.
    if (!m_checklist->focusFinding(*pending))
        m_checklist->setFocus(Qt::OtherFocusReason);
    return true;
}

QWidget* CleanupView::findingsList() const
{
    return m_checklist->isVisibleTo(this) && m_checklist->accessibleRowCount() > 0 ? m_checklist : nullptr;
}

void CleanupView::reportArrived()
{
    // m_byID points into this list, so it is cleared and rebuilt right after each replacement.
    m_allItems = m_model.report() ? m_model.report()->allItems() : QList<CleanupItem>();
    // The folded texts belong to the old report; they are folded again when idle or at the next
    // search.
    m_searchTexts.reset();
    m_byID.clear();
    m_byID.reserve(m_allItems.size());
    for (const CleanupItem& item : m_allItems) {
        // Where two findings share an identifier, the first one keeps the index entry.
        if (!m_byID.contains(item.id))
            m_byID.insert(item.id, &item);
    }
    refreshVisible();
    const QDateTime finishedAt = m_model.report() ? m_model.report()->finishedAt : QDateTime();
    // A report whose finish time is unchanged keeps the inspected finding. The card is still
    // redrawn against the new report through reportChanged.
    const bool newReport = finishedAt != m_finishedAt;
    m_finishedAt = finishedAt;
    if (newReport && m_appeared)
        updateInspector();
    else
        inspect(m_inspected, true);
}

QList<CleanupItem> CleanupView::selectedItems() const
{
    QList<CleanupItem> items;
    // Identifiers with no finding in this report, and findings that cannot be selected, are
    // skipped. The order follows the model's selection.
    for (const QString& id : m_model.selection()) {
        const CleanupItem* item = m_byID.value(id);
        if (item && item->isSelectable())
            items.append(*item);
    }
    return items;
}

void CleanupView::refreshVisible()
{
    // Only a query with words needs the folded texts, so an empty search never pays for folding.
    if (!SearchQuery(m_model.searchQuery()).words.isEmpty())
        foldSearchTexts();
    m_visible = CleanupLogic::visibleModules(m_model.report(), m_filter.value(), m_model.searchQuery(),
                                             m_searchTexts.value_or(ReportSearchTexts()));
    m_visibleIDs = CleanupLogic::visibleIDs(m_visible);
    m_shownCount->setText(Plural::itemsShown(m_visibleIDs.size()));
    // For example, a filter that matches nothing leaves m_visible empty; the message then shows
    // and the count reads zero.
    m_noMatch->setVisible(m_visible.isEmpty());
    m_checklist->setGroups(m_visible);
    // The visible identifiers have changed, so the hidden-selection count must be worked out
    // again.
    refreshSelection();
}

void CleanupView::foldSearchTexts()
{
    // With no report nothing is folded. Texts folded in an earlier language are not current and
    // are folded again.
    if (m_model.report() && (!m_searchTexts || !m_searchTexts->isCurrent()))
        m_searchTexts.emplace(*m_model.report());
}

void CleanupView::refreshSelection()
{
    const QList<CleanupItem> selected = selectedItems();
    m_checklist->setSelection(m_model.selection());
    m_bar->refresh(selected);
    // For example, 5 selected findings of which 3 are visible give a hidden count of 2, and the
    // note shows.
    const int hidden = CleanupLogic::hiddenSelectionCount(selected, m_visibleIDs);
    m_hiddenNote->setText(CleanupLogic::hiddenSelectionNote(hidden));
    m_hiddenNote->setVisible(hidden > 0);
}

void CleanupView::updateInspector()
{
    inspect(CleanupLogic::updateInspector(m_visible, m_inspected, m_model.searchQuery()));
}

void CleanupView::inspect(const std::optional<CleanupItem>& item, bool reportChanged)
{
    m_inspected = item;
    // The list's mark always follows m_inspected, while the card shows what shownFinding derives
    // from the visible modules.
    m_checklist->setInspected(m_inspected ? std::optional<QString>(m_inspected->id) : std::nullopt);
    // Rebuilding the card costs a few milliseconds: only when what it shows has changed.
    const std::optional<CleanupItem> shown = CleanupLogic::shownFinding(m_visible, m_inspected);
    if (reportChanged || shown != m_inspector->shown())
        m_inspector->show(shown, m_model.report());
}

} // namespace plenwick
