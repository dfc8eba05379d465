#pragma once
// The duplicates screen (route "duplicates"): the user picks a folder inside the home folder,
// the duplicate finder compares it, and the groups of identical files come back as cards with
// one kept copy each; ticked extra copies of export archives go to the Trash after a review,
// with a receipt in the history, and the folder is compared again. The screen keeps its own
// state (DuplicatesScreenLogic::State) from creation to deletion; the work itself runs in the
// model's DuplicatesOperation, so leaving the route cancels it without losing its receipt.
// Shows without a scan report. The keyboard on a control the screen takes away (the button that
// started a comparison, Cancel once it ends, the last report's parts) goes straight to where the
// next step is: Cancel while a comparison or a move runs, then the new report's first stop, or the
// button that started it when the comparison was stopped or brought nothing. GUI thread only.
//
// Children by objectName: "duplicates" (the screen), "duplicatesTitle", "scopeDisclosure",
// "chooseFolderButton", "compareAgainButton", "comparingProgress", "cancelButton",
// "reviewButton", "chooseFolderPanel", "messageLine", "reportRoot", "summaryLine",
// "skippedDisclosure", "skippedLocation", "noGroupsPanel", "groupCards" (the cards, with a
// "fileRow" per file in view), "reviewDialog".

#include "DesignSystem/Binding.h"
#include "Operations/SettingsChanges.h"
#include "Screens/ScreenParts.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"
#include "Support/CancellationFlag.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QVBoxLayout;

namespace plenwick {

class AccentButton;
class AppModel;
class ContentUnavailableView;
class DuplicateFileRow;
class DuplicateGroupList;
class DuplicatesOperation;
class DuplicatesReviewDialog;
class SelectableText;
class StyledLabel;
class WhyDisclosure;

class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;

    explicit DuplicatesView(AppModel& model, QWidget* parent = nullptr);
    // Leaving the screen cancels its running work (which still ends properly).
    ~DuplicatesView() override;

    // Shows the folder chooser and compares the chosen folder (links resolved).
    void choose();
    // Compares `folder` when the guards allow it.
    void scan(const QString& folder);
    // The review dialog's "Move to Trash": the move, once every change of the settings asked for
    // before it is in the file; none when a change the user made was not saved (the message line
    // says which).
    void clean();
    // The review button: opens the dialog.
    void review();

    const DuplicatesScreenLogic::State& state() const { return m_state; }
    // The control the keyboard goes to when the screen takes away the one that holds it.
    QWidget* keyboardLanding() const;
    QList<DuplicateFile> selectedFiles() const;
    DuplicatesReviewDialog* reviewDialog() const;
    // The group cards of the report shown (null without one).
    DuplicateGroupList* groupList() const { return m_groupList; }

protected:
    // Also where Qt moves the keyboard on from a control the screen hid or switched off.
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* makeContent();
    // Compares `folder`, started by the control `starter`, where the keyboard comes back to when
    // the comparison brings no report to read.
    void compare(const QString& folder, QWidget* starter);
    // Moves the keyboard on from a control of the screen that can no longer hold it (in a window
    // not active, Qt leaves it there until the window is active again).
    void keepKeyboard();
    // Moves the selected copies to the Trash, when the screen's and the settings' guards allow and
    // no change the user made to the settings that the file did not take binds removals
    // (`binding`).
    void moveSelected(const QList<SettingsChanges::Standing>& binding);
    void started(quint64 run);
    void runFinished(quint64 run, const std::optional<DuplicateReport>& report, const QHash<QString, QString>& staying);
    void trashRecorded(quint64 run, const QString& message);
    void refreshRequested();
    // Rebuilds the report block (root, summary, skipped, cards) for the current report.
    void showReport();
    void buildReport(const DuplicateReport& report, QVBoxLayout* column);
    // Updates enablement, visibility and texts without rebuilding cards.
    void refresh();
    void refreshRow(const DuplicateGroup& group, DuplicateFileRow* row);
    void refreshReviewButton();

    AppModel& m_model;
    DuplicatesOperation& m_operation;
    DuplicatesScreenLogic::State m_state;
    std::shared_ptr<CancellationFlag> m_cancellation = CancellationFlag::make();
    quint64 m_run = 0;
    Observable<bool> m_scopeOpen;
    Observable<bool> m_skippedOpen;

    // While the screen shows, hides, enables or disables its parts: Qt's moves of the keyboard off
    // a part that goes land on keyboardLanding().
    bool m_retiring = false;
    // The report that just came is read from its first stop.
    bool m_landOnReport = false;
    QPointer<QWidget> m_starter;

    AccentButton* m_choose = nullptr;
    AccentButton* m_compareAgain = nullptr;
    QWidget* m_progress = nullptr;
    AccentButton* m_cancel = nullptr;
    AccentButton* m_review = nullptr;
    ContentUnavailableView* m_emptyPanel = nullptr;
    ScreenParts::ToldLine* m_message = nullptr;
    QWidget* m_reportBlock = nullptr;
    QVBoxLayout* m_reportLayout = nullptr;
    // The report's parts, made anew for each report.
    QWidget* m_reportContent = nullptr;
    SelectableText* m_root = nullptr;
    StyledLabel* m_summary = nullptr;
    WhyDisclosure* m_skipped = nullptr;
    ContentUnavailableView* m_noGroups = nullptr;
    QWidget* m_skippedList = nullptr;
    DuplicateGroupList* m_groupList = nullptr;
    QPointer<DuplicatesReviewDialog> m_dialog;
};

} // namespace plenwick
