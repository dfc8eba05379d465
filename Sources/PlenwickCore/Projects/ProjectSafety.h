#pragma once
// The outcome of a project's safety audit: weighted evidence lines, one confidence, and the Git
// evidence the audit was given (carried so that later readers use the same evidence). Held by
// Project::safety; plain values, used on any thread.

#include <QList>
#include <QString>

#include "Projects/GitState.h"

namespace plenwick {

struct SafetySignal {
    enum class Weight { reassuring, caution, blocking };

    Weight weight = Weight::reassuring;
    // A fixed English sentence, or a sentence already localised and filled in by the audit.
    QString storedText;

    SafetySignal() = default;
    SafetySignal(Weight weight, const QString& text) : weight(weight), storedText(text) {}

    QString text() const;
    QString id() const { return text(); }

    bool operator==(const SafetySignal&) const = default;
};

struct ProjectSafety {
    // Ordered: a smaller value is the better one.
    enum class Confidence { certain, likely, unproven, risky };

    Confidence confidence = Confidence::unproven;
    QList<SafetySignal> signals;
    GitState git;

    ProjectSafety() = default;
    ProjectSafety(Confidence confidence, const QList<SafetySignal>& signals, const GitState& git)
        : confidence(confidence), signals(signals), git(git)
    {
    }

    // One localised sentence for the confidence.
    QString headline() const;
    // The caution and blocking lines, in stored order.
    QList<SafetySignal> concerns() const;
    // The reassuring lines, in stored order.
    QList<SafetySignal> reassuring() const;

    bool operator==(const ProjectSafety&) const = default;
};

} // namespace plenwick
