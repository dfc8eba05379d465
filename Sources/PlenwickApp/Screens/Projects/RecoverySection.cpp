#include "Screens/Projects/RecoverySection.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ActivityIndicator.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/Projects/CommandBox.h"
#include "Screens/Projects/DetailParts.h"
#include "Support/TextMarker.h"

#include <QPainter>

namespace plenwick {

using namespace DetailParts;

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
    case ProjectsScreenLogic::RecoveryControl::running: {
        auto* running = new QWidget(this);
        running->setObjectName(QStringLiteral("recoveryRunning"));
        auto* row = new QHBoxLayout(running);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kRunningSpacing);
        row->addWidget(new ActivityIndicator(running), 0, Qt::AlignVCenter);
        row->addWidget(line(plenwick::text(QStringLiteral("Running…")), Type::bodySmall, Palette::secondary,
                            QStringLiteral("runningText"), running),
                       1, Qt::AlignVCenter);
        layout->addWidget(running);
        break;
    }
    case ProjectsScreenLogic::RecoveryControl::runButton:
        m_run = new AccentButton(plenwick::text(QStringLiteral("Run it for me")), AccentButtonStyle{true}, this);
        m_run->setObjectName(QStringLiteral("runRecovery"));
        connect(m_run, &QAbstractButton::clicked, this, [this] { Q_EMIT runRequested(m_recovery); });
        layout->addWidget(m_run, 0, Qt::AlignLeft);
        break;
    }

    if (outcome) {
        // A tool's own words come in lines; wrapped text breaks only at line separators.
        QString text = outcome->text.trimmed();
        text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        layout->addWidget(wrapped(text, Type::bodySmall, outcome->worked ? Palette::accent : Palette::danger,
                                  QStringLiteral("recoveryOutcome"), this, Type::Wrap::anywhere));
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
    layout->addWidget(wrapped(m_confirmation.title, Type::title3, Palette::primary, QStringLiteral("confirmationTitle"), this));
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
    auto* run = new AccentButton(
        ProjectsScreenLogic::fittedRunTitle(recovery, AccentButtonStyle::kTextStyle,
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
