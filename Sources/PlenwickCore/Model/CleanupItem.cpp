/*
 * Implements the removal strategy's derived views and the finding's localised text. The strategy
 * holds either a list of paths or a command, and each view branches on that case.
 */
#include "Model/CleanupItem.h"

#include "Support/CoreStrings.h"

namespace plenwick {

QStringList RemovalStrategy::affectedPaths() const
{
    if (const DeletePaths* deletion = asDeletePaths())
        return deletion->paths;
    return {};
}

QString RemovalStrategy::RunCommand::program() const
{
    // Compares only the text after the last '/': if there is no slash, lastIndexOf gives -1 and
    // the whole name is compared. So "env" and "/usr/bin/env" with ["npm", "cache"] both give
    // "npm", while an env with no arguments gives "".
    if (executable.mid(executable.lastIndexOf(u'/') + 1) == QLatin1String("env"))
        return arguments.value(0);
    return executable;
}

QString RemovalStrategy::description() const
{
    if (const DeletePaths* deletion = asDeletePaths())
        return deletion->paths.join(u'\n');
    // Not a deletion, so it must be the command case.
    const RunCommand& command = std::get<RunCommand>(m_value);
    QStringList words{command.executable};
    words += command.arguments;
    return words.join(u' ');
}

CleanupItem::CleanupItem(const QString& id, ModuleID moduleID, const QString& title, const QString& detail,
                         const DirectoryMeasurement& measurement, Classification classification,
                         const Explanation& explanation, const RemovalStrategy& removal,
                         const std::optional<QString>& projectPath, const std::optional<QString>& clears)
    : id(id), moduleID(moduleID), storedTitle(title), storedDetail(detail), measurement(measurement),
      classification(classification), explanation(explanation), removal(removal), projectPath(projectPath),
      clears(clears)
{
}

QString CleanupItem::title() const
{
    // The stored English text is the lookup key, so it is never itself changed.
    return CoreStrings::localized(storedTitle);
}

QString CleanupItem::detail() const
{
    return CoreStrings::localized(storedDetail);
}

} // namespace plenwick
