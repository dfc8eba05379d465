#pragma once
// The detail pane of the projects screen: the "What's inside" heading and, for the shown project,
// a card with its activity, size, path, safety verdict, the "Why?" evidence, its worktrees, the
// verdict on removing the folder, the next recovery step, related projects, its generated
// folders and how each comes back, what always stays, and the offer to add its finding to the
// clean (or why there is none). Built from one Detail value: the pane rebuilds its card only when
// the value changes, so a keystroke that keeps the shown project rebuilds nothing. The two
// disclosures are bound to flags the screen owns, so they stay open across projects.
// GUI thread only.
//
// Children by objectName: "detailHeading", "projectCard" with "detailName", "detailActivity",
// "detailFigure", "detailPath", "SafetyEvidence", "whyDisclosure" ("reassuringSignals",
// "activityNote", "gitLines" with "gitLine" each), "worktreeNotice", "worktreesSection",
// "disposalSection", "recoverySection", "relatedSection", "generatedDisclosure"
// ("generatedEntry" each), "staysLine", "addToClean" or "inactiveReason".

#include "DesignSystem/Binding.h"
#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QWidget>

class QVBoxLayout;

namespace plenwick {

class AccentButton;
class CardSurface;
class RecoverySection;

class ProjectDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 9;
    static constexpr int kCardSpacing = 14;
    static constexpr int kCardInset = 16;
    static constexpr qreal kCardRadius = 13;

    ProjectDetail(const Binding<bool>& showsWhy, const Binding<bool>& showsGenerated, QWidget* parent = nullptr);

    // Shows `detail`, or only the heading without a shown project. The card is made anew; the
    // keyboard, when it was in the old one, keeps its place in it, and follows a run from its
    // button to its progress line and on to its outcome.
    void setDetail(const std::optional<ProjectsScreenLogic::Detail>& detail);
    const std::optional<ProjectsScreenLogic::Detail>& detail() const { return m_detail; }

    CardSurface* card() const { return m_card; }
    RecoverySection* recoverySection() const { return m_recovery; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // "Add … to the clean" for the finding `id`.
    void addRequested(const QString& id);
    void runRequested(const plenwick::ProjectRecovery& recovery);

private:
    QWidget* buildCard(const ProjectsScreenLogic::Detail& detail);
    QWidget* whyDisclosure(const ProjectsScreenLogic::Detail& detail, QWidget* card);
    QWidget* generatedDisclosure(const ProjectsScreenLogic::Detail& detail, QWidget* card);
    // "Add … to the clean", or why the project is not offered.
    QWidget* offer(const ProjectsScreenLogic::Detail& detail, QWidget* card);

    Binding<bool> m_showsWhy;
    Binding<bool> m_showsGenerated;
    std::optional<ProjectsScreenLogic::Detail> m_detail;
    bool m_built = false;
    QVBoxLayout* m_layout;
    CardSurface* m_card = nullptr;
    RecoverySection* m_recovery = nullptr;
};

} // namespace plenwick
