#pragma once
// What deleting a whole project folder would cost, from the Git evidence the last scan stored
// in the project's safety audit: everything is also on a remote (one clone brings it back),
// some work exists only here (and which), the folder is not in version control, or nothing can
// be claimed. The projects screen asks for the selected project; the program never removes a
// project folder itself. Computed on demand from values, never stored; any thread.

#include <QString>
#include <QStringList>
#include <optional>

#include "Projects/Project.h"

namespace plenwick {

struct ProjectDisposal {
    struct Verdict {
        enum class Kind { elsewhere, onlyHere, notTracked, unknown };
        Kind kind = Kind::unknown;
        QString remote;      // elsewhere: the first known remote address, without credentials
        QStringList reasons; // onlyHere: localised phrases, each one kind of work that would be lost

        static Verdict elsewhere(const QString& remote) { return {Kind::elsewhere, remote, {}}; }
        static Verdict onlyHere(const QStringList& reasons) { return {Kind::onlyHere, {}, reasons}; }
        static Verdict notTracked() { return {Kind::notTracked, {}, {}}; }
        static Verdict unknown() { return {Kind::unknown, {}, {}}; }

        bool operator==(const Verdict&) const = default;
    };

    Verdict verdict;

    // The verdict on `project`, from its stored Git evidence only (no command, no file). The
    // phrases are fixed in the interface language of this moment.
    static ProjectDisposal assess(const Project& project);

    bool isElsewhere() const { return verdict.kind == Verdict::Kind::elsewhere; }
    // The consequence repeats the reasons, so the screen need not show both.
    bool repeatsEvidence() const { return verdict.kind == Verdict::Kind::onlyHere; }
    QString headline() const;
    // What removing the folder costs, in one localised sentence.
    QString consequence() const;
    // The shell command that brings the folder back (shell-quoted), for `elsewhere` only.
    std::optional<QString> recoveryCommand() const;

    bool operator==(const ProjectDisposal&) const = default;
};

} // namespace plenwick
