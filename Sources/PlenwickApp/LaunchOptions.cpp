#include "LaunchOptions.h"

#include <QDir>

namespace plenwick {

qsizetype indexOfSwitch(const QStringList& arguments, const QString& name)
{
    return arguments.indexOf(name);
}

std::optional<QString> switchValue(const QStringList& arguments, const QString& name)
{
    const qsizetype index = indexOfSwitch(arguments, name);
    if (index < 0 || index + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(index + 1);
}

// The folder named after "--snapshot", made absolute against the current folder.
std::optional<QString> snapshotFolder(const QStringList& arguments)
{
    const auto folder = switchValue(arguments, LaunchOptions::snapshotSwitch);
    if (!folder)
        return std::nullopt;
    return QDir::cleanPath(QDir::current().absoluteFilePath(*folder));
}

LaunchOptions LaunchOptions::parse(const QStringList& arguments, const QProcessEnvironment& environment)
{
    LaunchOptions options;
    options.arguments = arguments;
    options.probeLocale = arguments.contains(probeLocaleSwitch);
    options.snapshotDirectory = snapshotFolder(arguments);
    options.appleLanguagesGiven = arguments.contains(appleLanguagesSwitch);
    options.appleLanguagesValue = switchValue(arguments, appleLanguagesSwitch);
    options.demoData = arguments.contains(demoDataSwitch);
    options.validation = arguments.contains(validationSwitch);
    options.ejectAfterLaunch = switchValue(arguments, ejectAfterLaunchSwitch);
    options.noInstallPrompt = environment.contains(noInstallPromptVariable);
    return options;
}

std::optional<QStringList> LaunchOptions::snapshotLanguages() const
{
    if (!isSnapshot() || !appleLanguagesGiven || !appleLanguagesValue)
        return std::nullopt;
    const auto list = parseOldStyleList(*appleLanguagesValue);
    if (!list || list->isEmpty())
        return std::nullopt;
    return list;
}

std::optional<QStringList> LaunchOptions::parseOldStyleList(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 2 || !trimmed.startsWith(u'(') || !trimmed.endsWith(u')'))
        return std::nullopt;
    const QString inner = trimmed.mid(1, trimmed.size() - 2).trimmed();
    QStringList items;
    if (inner.isEmpty())
        return items;
    for (QString item : inner.split(u',')) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(u'"') && item.endsWith(u'"'))
            item = item.mid(1, item.size() - 2);
        // An element that is empty or still quoted or bracketed is no language: the whole value
        // is then not the list the switch takes.
        if (item.isEmpty() || item.contains(u'"') || item.contains(u'(') || item.contains(u')'))
            return std::nullopt;
        items.append(item);
    }
    return items;
}

} // namespace plenwick
