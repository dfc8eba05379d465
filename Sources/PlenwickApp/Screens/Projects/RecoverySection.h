#pragma once
// "What would change that": the next step that gets a project's work off this machine, its
// explanation and its exact commands to copy, then one control: the refusal sentence for a step
// the program does not run, the progress line while the project's run is under way (a stop of
// the keyboard, read as a busy progress bar), or "Run it for me". Under it, the outcome of the
// project's last run, a text the keyboard can stop on. The section only asks for a run
// (runRequested); the screen opens the confirmation and starts the run. GUI thread only.
//
// `RecoveryConfirmation` is the dialog before a run: what runs (the very lines of the step that
// will run), where it goes (its description for readers), and two buttons, the keyboard on the
// run button as it opens. Only its run button emits confirmed(); "Cancel", Escape and closing the
// window all reject it. Opened with open(), never exec().
//
// Children by objectName: "recoverySection" with "recoveryExplanation", "recoveryCommand",
// "recoveryRefusal", "recoveryRunning", "runRecovery", "recoveryOutcome";
// "recoveryConfirmation" with "confirmationTitle", "confirmationCommands",
// "confirmationDestination", "confirmRun", "confirmCancel".

#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QDialog>
#include <QWidget>

namespace plenwick {

class AccentButton;
class SelectableText;

class RecoverySection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 4;
    static constexpr int kRunningSpacing = 7;

    RecoverySection(const ProjectRecovery& recovery, ProjectsScreenLogic::RecoveryControl control,
                    const std::optional<RecoveryOutcome>& outcome, QWidget* parent = nullptr);

    const ProjectRecovery& recovery() const { return m_recovery; }
    AccentButton* runButton() const { return m_run; }
    // The outcome of the project's last run, when shown: a selectable text the keyboard can
    // stop on.
    SelectableText* outcome() const { return m_outcome; }

Q_SIGNALS:
    void runRequested(const plenwick::ProjectRecovery& recovery);

private:
    ProjectRecovery m_recovery;
    AccentButton* m_run = nullptr;
    SelectableText* m_outcome = nullptr;
};

class RecoveryConfirmation : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    static constexpr int kPadding = 20;
    static constexpr int kSpacing = 10;

    RecoveryConfirmation(const ProjectRecovery& recovery, QWidget* parent = nullptr);

    const ProjectRecovery& recovery() const { return m_recovery; }
    const ProjectsScreenLogic::Confirmation& confirmation() const { return m_confirmation; }

Q_SIGNALS:
    // The user chose to run the step shown.
    void confirmed(const plenwick::ProjectRecovery& recovery);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProjectRecovery m_recovery;
    ProjectsScreenLogic::Confirmation m_confirmation;
};

} // namespace plenwick
