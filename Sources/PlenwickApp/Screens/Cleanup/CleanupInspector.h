#pragma once
// The clean-up screen's detail pane, as wide as the screen's arrangement gives it (320 pixels
// beside the list, the list's width below it): the heading "What this actually is"
// and, when there is a finding to show, a card that explains it: module and title, size in its
// class's colour, what it is, the detail, the class, the project's concerns, what happens when
// it goes (and the command that does it), how it comes back, and behind a disclosure the
// evidence (why it is suggested, the project's reassuring signals, facts, measurement, latest
// activity, the exact paths). Paths and command lines are selectable and show control and
// reordering characters escaped. The disclosure's open state belongs to the screen and is bound
// here, so it stays as it is while another finding is shown. GUI thread only.
//
// Children by objectName: "inspector", "inspectorHeading", "inspectorCard", "inspectorTitle",
// "inspectorSize", "inspectorDetail", "inspectorClass", "inspectorSafety",
// "inspectorConsequence", "inspectorCommand", "inspectorNext", "inspectorRegeneration",
// "inspectorWhy" (the disclosure) holding "evidenceWhy", "evidenceReassuring", "evidenceFacts",
// "evidenceMeasurement", "evidenceActivity", "evidencePaths".

#include "DesignSystem/Binding.h"
#include "Model/ScanReport.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace plenwick {

class CleanupInspector : public QWidget {
    Q_OBJECT
public:
    explicit CleanupInspector(const Binding<bool>& showsWhy, QWidget* parent = nullptr);

    // Shows `finding` (none: the heading alone), its project looked up in `report`.
    void show(const std::optional<CleanupItem>& finding, const std::optional<ScanReport>& report);
    std::optional<QString> shownID() const;
    const std::optional<CleanupItem>& shown() const { return m_shown; }

    // Only with a card: a parent layout asks the layout itself, and a layout holding nothing
    // that wraps answers -1, which laid the heading out zero pixels tall when nothing matched.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    QWidget* makeCard(const CleanupItem& finding, const std::optional<ScanReport>& report);

    Binding<bool> m_showsWhy;
    QVBoxLayout* m_layout;
    QWidget* m_card = nullptr;
    std::optional<CleanupItem> m_shown;
};

} // namespace plenwick
