#pragma once
// The two read-only sections of the detail pane that point beyond the shown folder.
// `RelatedProjectsSection` ("Looks like the same work") lists the other scanned projects the
// engine links to this one, each with its evidence and path; a resemblance never changes what
// may be removed. `WorktreesSection` ("Other checkouts of this repository") lists the linked
// worktrees of a main checkout with what each holds and, for a spent or vanished one, the git
// command to copy; the program never removes a worktree itself. Neither keeps state or starts
// work: they show the entries they are given, in the order given. GUI thread only.
//
// Children by objectName: "relatedSection" with "relatedEntry" entries ("relatedSymbol",
// "relatedName", "relatedEvidence", "relatedPath") and "relatedNote"; "worktreesSection" with
// "worktreeEntry" entries ("worktreeSymbol", "worktreeBranch", "worktreeIdle", "worktreeState",
// "worktreePath", "worktreeCommand") and "worktreesNote".

#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QWidget>

namespace plenwick {

// Each section: 8 pixels between heading, entries and note; 2 between an entry's lines, 6
// between the items of its first line.
class RelatedProjectsSection : public QWidget {
    Q_OBJECT
public:
    explicit RelatedProjectsSection(const QList<ProjectsScreenLogic::RelationEntry>& entries,
                                    QWidget* parent = nullptr);
};

class WorktreesSection : public QWidget {
    Q_OBJECT
public:
    explicit WorktreesSection(const QList<ProjectsScreenLogic::WorktreeEntry>& entries, QWidget* parent = nullptr);
};

} // namespace plenwick
