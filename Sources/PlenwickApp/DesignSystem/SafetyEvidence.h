#pragma once
// The evidence behind a project's clean-up verdict. `SafetyEvidence` shows a ProjectSafety as a
// tinted box (radius 9, 11 pixels of padding): a shield or circle symbol and the confidence's
// headline, then one `SafetySignalRow` per signal, 5 pixels apart: the concerns only in compact
// form (both screens use it), the concerns followed by the reassuring signals otherwise; no list
// at all when there is nothing to show. `SafetySignalRow` is one signal: a small symbol in an
// 11-pixel column beside its sentence, both coloured by the signal's weight; long sentences wrap
// under themselves with the symbol beside the first line. GUI thread only.
//
// Children by objectName: "safetyHeadline", "safetySignal" (each row), "safetySignalText".

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "Projects/ProjectSafety.h"

#include <QWidget>

class QVBoxLayout;

namespace plenwick {

class SafetySignalRow : public QWidget {
    Q_OBJECT
public:
    explicit SafetySignalRow(const SafetySignal& signal, QWidget* parent = nullptr);
    SafetySignal signal() const { return m_signal; }

    // The symbol and colours of a weight.
    static QString symbolName(SafetySignal::Weight weight);
    static DynamicColor symbolColor(SafetySignal::Weight weight);
    static DynamicColor textColor(SafetySignal::Weight weight);

private:
    SafetySignal m_signal;
};

class SafetyEvidence : public PaintedView {
    Q_OBJECT
public:
    explicit SafetyEvidence(const ProjectSafety& safety = {}, bool compact = true, QWidget* parent = nullptr);

    void setSafety(const ProjectSafety& safety, bool compact);
    ProjectSafety safety() const { return m_safety; }
    bool isCompact() const { return m_compact; }

    // The signals the box lists: the concerns, then (unless compact) the reassuring ones.
    static QList<SafetySignal> shownSignals(const ProjectSafety& safety, bool compact);
    static QString symbolName(ProjectSafety::Confidence confidence);
    static DynamicColor tint(ProjectSafety::Confidence confidence);
    static DynamicColor fill(ProjectSafety::Confidence confidence);

    static constexpr qreal kRadius = 9;
    static constexpr int kPadding = 11;

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    void rebuild();

    ProjectSafety m_safety;
    bool m_compact;
    QVBoxLayout* m_stack;
};

} // namespace plenwick
