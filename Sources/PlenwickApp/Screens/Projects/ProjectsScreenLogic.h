#pragma once
// Everything the projects screen decides without drawing: which projects the search shows, which
// of the screen's states shows, which project stays selected, the summary's figures and tone,
// each row's values, the detail pane's texts and colours, the verdict on removing a folder, the
// recovery step's control and confirmation, and the entries of the worktrees and related
// projects. Built for one pass over the current report, search text, screen state, moment, home
// folder and forge, and thrown away after it: nothing here outlives the values it was given.
// Texts come out finished: the engine's sentences as the engine words them, the screen's own
// looked up once in the interface's catalogues. Colours come out as palette tokens. Paths are
// compared as exact strings: two spellings of a name are two folders on this system.
// GUI thread (the text lookup reads the interface language), though nothing here draws.

#include "DesignSystem/Palette.h"
#include "DesignSystem/Ribbon.h"
#include "DesignSystem/Type.h"
#include "Model/CleanupItem.h"
#include "Model/ScanReport.h"
#include "Projects/Forge.h"
#include "Projects/Project.h"
#include "Projects/ProjectDisposal.h"
#include "Projects/ProjectRecovery.h"
#include "Projects/ProjectRelations.h"
#include "Support/ByteFormat.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace plenwick {

// The last finished recovery run as the screen keeps it: the folder it belongs to (empty when its
// project was not among the shown ones as it started), the sentence to show and whether it worked.
struct RecoveryOutcome {
    QString path;
    QString text;
    bool worked = false;
    bool operator==(const RecoveryOutcome&) const = default;
};

// The screen's own state that the decisions read (the rest, such as the open disclosures, the
// views keep themselves).
struct ProjectsScreenState {
    std::optional<Project> selected;
    QHash<QString, QList<ProjectRelation>> relations;
    std::optional<RecoveryOutcome> outcome;
    // The folders whose recovery run is under way (the runs outlive the screen).
    QSet<QString> running;
};

class ProjectsScreenLogic {
public:
    // What stands in the scaffold, in the order the choice is made.
    enum class Content { scanning, noMatch, noProjects, projects };

    // A short coloured text: a row's relation mark or safety badge.
    struct Mark {
        QString text;
        DynamicColor colour;
        bool operator==(const Mark&) const = default;
    };

    struct Hero {
        QString eyebrow; // "12 projects · 4.2 GB total", as typed (the view shows it in capitals)
        DynamicColor dot;
        QString heading;
        ByteFormat::Split figure;
        DynamicColor figureColour;
        QString trailing;
        bool operator==(const Hero&) const = default;
    };

    struct LegendEntry {
        DynamicColor colour;
        QString label;
        bool operator==(const LegendEntry&) const = default;
    };

    struct Row {
        QString path; // identity
        QString name;
        QString kinds; // empty: none
        std::optional<Mark> relation;
        QString shownPath;
        QList<Ribbon::Segment> segments;
        QString age;
        std::optional<Mark> badge;
        QString size;
        bool dormant = false;
        DynamicColor iconColour; // also the age's colour
        bool operator==(const Row&) const = default;
    };

    struct Verdict {
        QString symbol;
        DynamicColor symbolColour;
        QString headline;
        DynamicColor headlineColour;
        std::optional<QString> consequence;
        std::optional<QString> cloneCommand;
        std::optional<QString> note;
        bool operator==(const Verdict&) const = default;
    };

    // The one control under a recovery step's commands.
    enum class RecoveryControl { refusal, running, runButton };

    // What the confirmation of a runnable step says, all from the one value that will run.
    struct Confirmation {
        QString title;
        QString commands;    // the step's command lines, exactly as they run
        QString destination; // where they send the project
        QString runTitle;
        bool operator==(const Confirmation&) const = default;
    };

    struct WorktreeEntry {
        QString path; // identity
        QString symbol;
        DynamicColor symbolColour;
        QString branch;
        std::optional<QString> idle; // the days-ago phrase from 90 idle days
        QString state;
        DynamicColor stateColour;
        QString shownPath;
        std::optional<QString> command; // spent or prunable worktrees only
        bool operator==(const WorktreeEntry&) const = default;
    };

    struct RelationEntry {
        QString path; // the other project's folder; identity
        QString symbol;
        DynamicColor symbolColour;
        QString otherName;
        QString evidence;
        QString shownPath;
        bool operator==(const RelationEntry&) const = default;
    };

    // Everything the detail pane's card shows for one project.
    struct Detail {
        QString path;
        QString name;
        QString activity; // "Latest activity signal …"
        DynamicColor activityColour;
        QString rebuildable;
        DynamicColor rebuildableColour;
        QString ofTotal; // "rebuildable of …"
        std::optional<ProjectSafety> safety;
        QList<SafetySignal> reassuring;
        QStringList gitLines;                // empty without an audit
        std::optional<QString> mainCheckout; // shown path of the main checkout, for a linked worktree
        QList<WorktreeEntry> worktrees;
        Verdict verdict;
        std::optional<ProjectRecovery> recovery;
        RecoveryControl control = RecoveryControl::refusal;
        std::optional<RecoveryOutcome> outcome;
        QList<RelationEntry> related;
        QList<ArtifactGroup> generated;
        QString stays;
        // The offer: the finding and the button's title, or the sentence shown instead.
        std::optional<QString> offeredID;
        QString offerTitle;
        QString inactiveReason;
        bool operator==(const Detail&) const = default;
    };

    // The fixed colours of dependencies and build output, the same in both appearances.
    static constexpr DynamicColor kDependencies = DynamicColor::fixed(0xF0B429);
    static constexpr DynamicColor kBuild = DynamicColor::fixed(0x5B93FF);
    // Below this many idle days a worktree shows no idle phrase.
    static constexpr qint64 kWorktreeIdleDays = 90;
    // Below this many days since the last use no project is offered for clean-up.
    static constexpr qint64 kOfferAfterDays = 30;

    ProjectsScreenLogic(const std::optional<ScanReport>& report, const QString& searchText,
                        const ProjectsScreenState& state, const QDateTime& now, const QString& home, Forge forge);

    // --- Frame ------------------------------------------------------------------------------
    // The report's projects that the search text matches, in report order; none without a report.
    // Worked out once per pass.
    const QList<Project>& visibleProjects() const;
    Content content() const;
    // The selection after an update: the visible record of the selected folder, else the first
    // visible project, else none.
    std::optional<Project> updatedSelection() const;
    // The clean-up offers of dormant projects: the items of the report's projects group.
    static QList<CleanupItem> offered(const ScanReport& report);
    // The summary: always over the whole report, whatever the search text.
    static Hero hero(const ScanReport& report);
    static QList<LegendEntry> legend();

    // --- Rows -------------------------------------------------------------------------------
    // The allocated bytes of the project's generated folders of `category`.
    static quint64 bytes(const Project& project, ArtifactCategory category);
    // What stays when every rebuildable folder is gone; 0 when they are not smaller than the whole.
    static quint64 stayingBytes(const Project& project);
    // The size bar: dependencies, build output, what stays; empty parts left out.
    static QList<Ribbon::Segment> segments(const Project& project);
    static QString kindsText(const Project& project);
    static std::optional<Mark> badge(const Project& project);
    std::optional<Mark> relationMark(const Project& project) const;
    Row row(const Project& project) const;

    // --- Detail -----------------------------------------------------------------------------
    // The selected project, else the first visible one.
    std::optional<Project> shownProject() const;
    // The report's first finding of the project's folder, in report order.
    std::optional<CleanupItem> cleanupItem(const Project& project) const;
    // The project's finding among the offers, whose class colours the rebuildable figure.
    std::optional<CleanupItem> figureFinding(const Project& project) const;
    // Why no finding is offered, by the days since the project was last used.
    QString inactiveReason(const Project& project) const;
    static QStringList gitLines(const GitState& git);
    static DynamicColor artifactColour(ArtifactCategory category);
    Detail detail(const Project& project) const;

    // --- Verdict and recovery ---------------------------------------------------------------
    static Verdict verdict(const ProjectDisposal& disposal);
    // `running`: a run for the step's project is under way.
    static RecoveryControl control(const ProjectRecovery& recovery, bool running);
    // The first visible project whose next step is `recovery`.
    std::optional<Project> project(const ProjectRecovery& recovery) const;
    // The outcome to show under `recovery`'s section: only the one recorded for its project's
    // folder, and only while that project is shown.
    std::optional<RecoveryOutcome> outcomeLine(const ProjectRecovery& recovery) const;
    static Confirmation confirmation(const ProjectRecovery& recovery);
    // The run button's title in at most `width` of `style`: the whole title when it fits, else
    // the command cut in its middle inside the title's own words, so the verb ("Run", German
    // "ausführen") always stays.
    static QString fittedRunTitle(const ProjectRecovery& recovery, const TextStyle& style, qreal width);
    // What a finished run leaves for the outcome line.
    static RecoveryOutcome outcome(const QString& path, const ProjectRecovery::Outcome& result);

    // --- Worktrees and related projects -----------------------------------------------------
    WorktreeEntry worktree(const Worktree& worktree) const;
    RelationEntry relation(const ProjectRelation& relation) const;

private:
    std::optional<ScanReport> m_report;
    QString m_searchText;
    ProjectsScreenState m_state;
    QDateTime m_now;
    QString m_home;
    Forge m_forge;
    mutable std::optional<QList<Project>> m_visible;
};

} // namespace plenwick
