#pragma once
// One finding of a scan: something on disk, or held by a tool, that can be measured, explained
// and perhaps removed. It carries everything later stages need without looking at the disk
// again, including the identity each path to be deleted had when the scan measured it, so the
// cleaner can refuse a path that has since been replaced. A plain value that never looks at the
// disk itself: built inside a module's scan task, which records the identities there
// (Sizing/PathIdentities.h), then copied freely between the scanner, the cleaner and the screens.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "Support/PathIdentity.h"
#include "Model/Classification.h"
#include "Model/Explanation.h"
#include "Model/ModuleID.h"
#include "Model/DirectoryMeasurement.h"

namespace plenwick {

// How a finding is removed: by deleting paths, or by running a tool's own command.
class RemovalStrategy {
public:
    struct DeletePaths {
        QStringList paths; // absolute; may be empty for a finding that is only measured
        bool operator==(const DeletePaths&) const = default;
    };
    struct RunCommand {
        QString executable;
        QStringList arguments;
        // The program the command runs as its tool: the one after an "env" launcher ("npm"),
        // else the executable as the finding names it ("docker", "/usr/bin/xcrun"). Empty for
        // "env" alone.
        QString program() const;
        bool operator==(const RunCommand&) const = default;
    };

    RemovalStrategy() = default; // deletes nothing
    RemovalStrategy(DeletePaths value) : m_value(std::move(value)) {}
    RemovalStrategy(RunCommand value) : m_value(std::move(value)) {}

    static RemovalStrategy deletePaths(const QStringList& paths) { return DeletePaths{paths}; }
    static RemovalStrategy runCommand(const QString& executable, const QStringList& arguments)
    {
        return RunCommand{executable, arguments};
    }

    const std::variant<DeletePaths, RunCommand>& value() const { return m_value; }
    // The delete case's payload, or nothing for a command.
    const DeletePaths* asDeletePaths() const { return std::get_if<DeletePaths>(&m_value); }
    // The command case's payload, or nothing for a deletion.
    const RunCommand* asRunCommand() const { return std::get_if<RunCommand>(&m_value); }

    // The paths a deletion removes; empty for a command.
    QStringList affectedPaths() const;
    bool isCommand() const { return std::holds_alternative<RunCommand>(m_value); }
    // The paths one per line, or the command line as typed (single spaces, no quoting).
    QString description() const;

    bool operator==(const RemovalStrategy&) const = default;

private:
    std::variant<DeletePaths, RunCommand> m_value;
};

struct CleanupItem {
    QString id;
    ModuleID moduleID = ModuleID::xcode;
    QString storedTitle;
    QString storedDetail;
    DirectoryMeasurement measurement;
    Classification classification = Classification::review;
    Explanation explanation;
    RemovalStrategy removal;
    std::optional<QString> projectPath;
    // The identity of each path the removal deletes, as the scan measured it, keyed by the path's
    // exact text. The cleaner deletes only a path whose identity is here and still the same, so a
    // finding with none for a path never removes it.
    QHash<QString, PathIdentity> pathIdentities;
    std::optional<QString> clears;
    // For a command finding: the place its command acts on, as the scan found it (the tool's own
    // folder, or its daemon's socket); the cleaner holds the command to it. None for the others.
    std::optional<QString> actsOn;
    // Why the tool a command finding needs cannot run here, as the scan found it (not installed,
    // found only where another account can change it, or no helper to run tools with): such a
    // finding cannot be selected and the automatic clean passes it over. None when it can run.
    std::optional<QString> toolUnavailable;

    CleanupItem() = default;
    // Stores the English title and detail and the other fields unchanged; records no path
    // identities (whoever measured the paths adds them: `withPathIdentities`). No disk access.
    CleanupItem(const QString& id, ModuleID moduleID, const QString& title, const QString& detail,
                const DirectoryMeasurement& measurement, Classification classification, const Explanation& explanation,
                const RemovalStrategy& removal, const std::optional<QString>& projectPath = std::nullopt,
                const std::optional<QString>& clears = std::nullopt);

    QString title() const;
    // The detail line localised; a detail that is a path comes back unchanged.
    QString detail() const;
    quint64 bytes() const { return measurement.allocatedBytes; }
    // Chosen for cleaning when a scan finishes ("select safe only" too): a safe finding whose
    // tool, if it needs one, can run here.
    bool isSelectedByDefault() const { return classification == Classification::safe && !toolUnavailable; }
    // Safe or for review, but its tool cannot run here: it stays, and no total of what can go
    // from here counts it.
    bool isHeldBack() const { return isRemovable(classification) && toolUnavailable.has_value(); }
    // May be put in a clean-up by the user: neither protected nor held back. Whatever else a
    // selection names is never confirmed, counted or cleaned: a clean-up asks to remove only
    // what can go from here.
    bool isSelectable() const { return isRemovable(classification) && !toolUnavailable.has_value(); }

    bool operator==(const CleanupItem&) const = default;
};

} // namespace plenwick
