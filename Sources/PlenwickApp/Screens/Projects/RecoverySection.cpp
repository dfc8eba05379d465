#include "Screens/Projects/RecoverySection.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/ActivityIndicator.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/Projects/CommandBox.h"
#include "DesignSystem/Shapes.h"
#include "Screens/Projects/DetailParts.h"
#include "Screens/SelectableText.h"
#include "Support/TextMarker.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>

namespace plenwick {

using namespace DetailParts;

namespace {

// "Running…" with its turning ring: a stop of the keyboard while the project's run goes on, so
// that the keyboard waits where the run's outcome will stand. A reader meets a busy progress bar.
class RunningLine : public QWidget {
    Q_OBJECT
public:
    explicit RunningLine(QWidget* parent) : QWidget(parent)
    {
        installAccessibleFactory<RunningLine, RunningAccessible>();
        setObjectName(QStringLiteral("recoveryRunning"));
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(plenwick::text(QStringLiteral("Running…")));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(RecoverySection::kRunningSpacing);
        row->addWidget(new ActivityIndicator(this), 0, Qt::AlignVCenter);
        row->addWidget(line(accessibleName(), Type::bodySmall, Palette::secondary, QStringLiteral("runningText"), this),
                       1, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!FocusRing::shows(this))
            return;
        // The ring the painted lists and the sidebar's rows wear.
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 6, ViewEnvironment::appearance(this));
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    class RunningAccessible : public QAccessibleWidget {
    public:
        explicit RunningAccessible(RunningLine* line) : QAccessibleWidget(line, QAccessible::ProgressBar) {}
        QAccessible::State state() const override
        {
            QAccessible::State s = QAccessibleWidget::state();
            s.busy = true;
            return s;
        }
    };
};

} // namespace

RecoverySection::RecoverySection(const ProjectRecovery& recovery, ProjectsScreenLogic::RecoveryControl control,
                                 const std::optional<RecoveryOutcome>& outcome, QWidget* parent)
    : QWidget(parent), m_recovery(recovery)
{
    setObjectName(QStringLiteral("recoverySection"));
    QVBoxLayout* layout = column(this, kSpacing);
    layout->addWidget(new SectionLabel(PLENWICK_TEXT("What would change that"), this));
    layout->addWidget(wrapped(recovery.explanation(), Type::bodySmall, Palette::secondary,
                              QStringLiteral("recoveryExplanation"), this, Type::Wrap::anywhere));
    auto* box = new CommandBox(recovery.command(), Palette::accentSoft, this);
    box->setObjectName(QStringLiteral("recoveryCommand"));
    layout->addWidget(box);

    switch (control) {
    case ProjectsScreenLogic::RecoveryControl::refusal:
        layout->addWidget(wrapped(plenwick::text(QStringLiteral(
                                      "Plenwick will not run this one. Choose what to commit yourself: committing "
                                      "everything is how a stray secret gets published.")),
                                  Type::bodySmall, Palette::tertiary, QStringLiteral("recoveryRefusal"), this));
        break;
    case ProjectsScreenLogic::RecoveryControl::running:
        layout->addWidget(new RunningLine(this));
        break;
    case ProjectsScreenLogic::RecoveryControl::runButton:
        m_run = new AccentButton(plenwick::text(QStringLiteral("Run it for me")), AccentButtonStyle{true}, this);
        m_run->setObjectName(QStringLiteral("runRecovery"));
        connect(m_run, &QAbstractButton::clicked, this, [this] { Q_EMIT runRequested(m_recovery); });
        layout->addWidget(m_run, 0, Qt::AlignLeft);
        break;
    }

    if (outcome) {
        // The outcome is where the keyboard lands when the run ends: a text a reader hears whole
        // and the user may select and copy (a tool's own words, often).
        m_outcome = new SelectableText(outcome->text.trimmed(), Type::bodySmall,
                                       outcome->worked ? Palette::accent : Palette::danger, this);
        m_outcome->setObjectName(QStringLiteral("recoveryOutcome"));
        m_outcome->setAccessibleName(m_outcome->text());
        layout->addWidget(m_outcome);
    }
}

RecoveryConfirmation::RecoveryConfirmation(const ProjectRecovery& recovery, QWidget* parent)
    : QDialog(parent), m_recovery(recovery), m_confirmation(ProjectsScreenLogic::confirmation(recovery))
{
    setObjectName(QStringLiteral("recoveryConfirmation"));
    setWindowTitle(m_confirmation.title);
    setModal(true);
    setFixedWidth(kWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    layout->addWidget(
        wrapped(m_confirmation.title, Type::title3, Palette::primary, QStringLiteral("confirmationTitle"), this));
    auto* commands = new CommandBox(m_confirmation.commands, Palette::accentSoft, this);
    commands->setObjectName(QStringLiteral("confirmationCommands"));
    layout->addWidget(commands);
    layout->addWidget(wrapped(m_confirmation.destination, Type::bodySmall, Palette::secondary,
                              QStringLiteral("confirmationDestination"), this, Type::Wrap::anywhere));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, kSpacing, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new AccentButton(plenwick::text(QStringLiteral("Cancel")), AccentButtonStyle{false}, this);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    // A long command makes a long title: the button may not push the dialog wider than itself,
    // and what gives way is the command, never the verb around it. Read aloud whole.
    const int runWidth = kWidth - 2 * kPadding - cancel->sizeHint().width() - 8;
    auto* run =
        new AccentButton(ProjectsScreenLogic::fittedRunTitle(recovery, AccentButtonStyle::kTextStyle,
                                                             runWidth - 2 * AccentButtonStyle::kHorizontalPadding),
                         AccentButtonStyle{true}, this);
    run->setObjectName(QStringLiteral("confirmRun"));
    run->setAccessibleName(m_confirmation.runTitle);
    run->setMaximumWidth(runWidth);
    buttons->addWidget(cancel);
    buttons->addWidget(run);
    layout->addLayout(buttons);
    // As tall as what it says at its width: no stretched gaps between the lines.
    setFixedHeight(layout->totalHeightForWidth(kWidth));
    // A reader hears where the run goes as the dialog's question; the keyboard starts on the run
    // button, the dialog's default, as on every sheet, where Return does what the dialog asks.
    setAccessibleDescription(m_confirmation.destination);
    run->setFocus(Qt::OtherFocusReason);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(run, &QAbstractButton::clicked, this, [this] {
        accept();
        Q_EMIT confirmed(m_recovery);
    });
}

void RecoveryConfirmation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::elevated.resolved(ViewEnvironment::appearance(this)));
}

} // namespace plenwick

#include "RecoverySection.moc"
