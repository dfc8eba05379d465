/*
 * Turns argv and the environment into a LaunchOptions value, and checks before start-up whether
 * the command line asks for a run, the usage, the version, or holds something it cannot take.
 * parse() sets each field by whole-argument, case-sensitive matches through indexOfSwitch() and
 * switchValue(), with the snapshot folder made absolute by snapshotFolder(). request() walks the
 * arguments in order and tries the program's own switches (ownSwitch) before the ones Qt removes
 * (qtSwitch), stepping over the value of any switch that takes one. parseOldStyleList() reads the
 * "(de, en)" form that snapshotLanguages() needs.
 */
#include "LaunchOptions.h"

#include <QDir>

namespace plenwick {

namespace {

// A switch the command line may hold, and whether the argument after it is its value.
struct KnownSwitch {
    // The bare switch name, without dashes, for Qt switches; for the program's own switches it
    // stays empty, because request() only reads takesValue.
    QLatin1StringView name;
    // When true, request() steps over the next argument as this switch's value, whatever that
    // argument reads.
    bool takesValue;
};

// Qt's own switches on Linux, which the application object takes out of the arguments before
// the program reads them (the X11 ones through its xcb platform). Qt reads each with one dash
// or two, and the three marked with "=" also as "-style=NAME".
constexpr KnownSwitch kQtSwitches[] = {
    {QLatin1StringView("platform"), true},
    {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true},
    {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qwindowgeometry"), true},
    {QLatin1StringView("qwindowtitle"), true},
    {QLatin1StringView("qwindowicon"), true},
    {QLatin1StringView("geometry"), true},
    {QLatin1StringView("title"), true},
    {QLatin1StringView("icon"), true},
    {QLatin1StringView("style"), true},
    {QLatin1StringView("stylesheet"), true},
    {QLatin1StringView("session"), true},
    {QLatin1StringView("display"), true},
    {QLatin1StringView("name"), true},
    {QLatin1StringView("visual"), true},
    {QLatin1StringView("qmljsdebugger"), true},
    {QLatin1StringView("reverse"), false},
    {QLatin1StringView("widgetcount"), false},
    {QLatin1StringView("testability"), false},
    {QLatin1StringView("nograb"), false},
    {QLatin1StringView("dograb"), false},
};
// Matched as prefixes after the dashes are stripped, so "-style=Fusion" is recognised, with its
// value inside the same argument.
constexpr QLatin1StringView kQtSwitchesWithEquals[] = {QLatin1StringView("style="), QLatin1StringView("stylesheet="),
                                                       QLatin1StringView("qmljsdebugger=")};

// The Qt switch `argument` is, if any.
std::optional<KnownSwitch> qtSwitch(const QString& argument)
{
    // A word without a leading dash is never a Qt switch; a bare word that does not follow a
    // value-taking switch therefore comes back from request() as unknown.
    if (!argument.startsWith(u'-'))
        return std::nullopt;
    // Strips exactly one or two dashes, so "-platform" and "--platform" both become "platform",
    // while "---platform" becomes "-platform" and matches nothing.
    const QStringView name = QStringView(argument).mid(argument.startsWith(QLatin1StringView("--")) ? 2 : 1);
    for (const KnownSwitch& known : kQtSwitches) {
        // Exact and case-sensitive: "-Platform" is no Qt switch.
        if (name == known.name)
            return known;
    }
    // Tried only after the exact names fail, so "-style" on its own takes the next argument as its
    // value, and "-style=X" falls through to here and takes none.
    for (const QLatin1StringView prefix : kQtSwitchesWithEquals) {
        if (name.startsWith(prefix))
            return KnownSwitch{prefix, false};
    }
    return std::nullopt;
}

// The program's own switch `argument` is, if any.
std::optional<KnownSwitch> ownSwitch(const QString& argument)
{
    // The program's switches are compared whole, with their dashes: "-demo-data" is not
    // "--demo-data", goes on to qtSwitch and ends up unknown.
    for (const QString* name :
         {&LaunchOptions::probeLocaleSwitch, &LaunchOptions::demoDataSwitch, &LaunchOptions::validationSwitch,
          &LaunchOptions::helpSwitch, &LaunchOptions::versionSwitch})
        if (argument == *name)
            return KnownSwitch{QLatin1StringView(), false};
    // The three switches whose value is the following argument.
    for (const QString* name :
         {&LaunchOptions::snapshotSwitch, &LaunchOptions::appleLanguagesSwitch, &LaunchOptions::ejectAfterLaunchSwitch})
        if (argument == *name)
            return KnownSwitch{QLatin1StringView(), true};
    return std::nullopt;
}

} // namespace

qsizetype indexOfSwitch(const QStringList& arguments, const QString& name)
{
    // Only the first occurrence counts; later repeats are ignored by every reader built on this.
    return arguments.indexOf(name);
}

std::optional<QString> switchValue(const QStringList& arguments, const QString& name)
{
    const qsizetype index = indexOfSwitch(arguments, name);
    // There is no value when the switch is missing or comes last: for ["app", "--snapshot"] the
    // index is 1 and 1 + 1 >= 2.
    if (index < 0 || index + 1 >= arguments.size())
        return std::nullopt;
    // Taken whatever it reads, even if it looks like a switch.
    return arguments.at(index + 1);
}

// The folder named after "--snapshot", made absolute against the current folder.
std::optional<QString> snapshotFolder(const QStringList& arguments)
{
    const auto folder = switchValue(arguments, LaunchOptions::snapshotSwitch);
    if (!folder)
        return std::nullopt;
    // For example "../shots" with /a/b as the current folder becomes /a/shots; cleanPath removes
    // "." and ".." components.
    return QDir::cleanPath(QDir::current().absoluteFilePath(*folder));
}

LaunchOptions LaunchOptions::parse(const QStringList& arguments, const QProcessEnvironment& environment)
{
    LaunchOptions options;
    options.arguments = arguments;
    // Presence anywhere among the arguments counts here; the position is not checked.
    options.probeLocale = arguments.contains(probeLocaleSwitch);
    options.snapshotDirectory = snapshotFolder(arguments);
    // The flag and the value are kept apart, so "-AppleLanguages" given last still counts as given
    // while having no value; snapshotLanguages() then yields none.
    options.appleLanguagesGiven = arguments.contains(appleLanguagesSwitch);
    options.appleLanguagesValue = switchValue(arguments, appleLanguagesSwitch);
    options.demoData = arguments.contains(demoDataSwitch);
    options.validation = arguments.contains(validationSwitch);
    options.ejectAfterLaunch = switchValue(arguments, ejectAfterLaunchSwitch);
    // Only presence is tested; an empty value still counts.
    options.noInstallPrompt = environment.contains(noInstallPromptVariable);
    return options;
}

std::optional<QStringList> LaunchOptions::snapshotLanguages() const
{
    // All three must hold: snapshot mode, the switch given, and a value after it.
    if (!isSnapshot() || !appleLanguagesGiven || !appleLanguagesValue)
        return std::nullopt;
    const auto list = parseOldStyleList(*appleLanguagesValue);
    // "()" parses to an empty list, which is turned into none here, so a caller never receives a
    // list with no language.
    if (!list || list->isEmpty())
        return std::nullopt;
    return list;
}

LaunchOptions::Request LaunchOptions::request(const QStringList& arguments)
{
    // Starts at 1 to skip the program's name; with nothing after it, the loop never runs and the
    // result is a plain run.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // "-h" is recognised only here, not in ownSwitch(); help and version are checked before
        // anything else about the argument.
        if (argument == helpSwitch || argument == QLatin1StringView("-h"))
            return {Request::Kind::help, argument};
        if (argument == versionSwitch)
            return {Request::Kind::version, argument};
        std::optional<KnownSwitch> known = ownSwitch(argument);
        if (!known)
            known = qtSwitch(argument);
        if (!known)
            return {Request::Kind::unknown, argument};
        // The ++i consumes the value, and the loop's own ++i then moves past it. ["app",
        // "--snapshot", "--help"] is a run with the folder "--help"; ["app", "--snapshot"] gives
        // missingValue for "--snapshot".
        if (known->takesValue && ++i >= arguments.size())
            return {Request::Kind::missingValue, argument};
    }
    // The default Request: kind run with an empty argument.
    return {};
}

QString LaunchOptions::usage()
{
    // Fixed English text; the switch names in it are written out and are not built from the
    // constants.
    return QStringLiteral("Usage: plenwick [SWITCH...]\n"
                          "Shows where the disk space went and gives back what developer tools can\n"
                          "rebuild.\n"
                          "\n"
                          "  --demo-data                  every scan shows the fixed sample report\n"
                          "  --snapshot DIR               scan, draw every screen into DIR as PNG\n"
                          "                               pictures, exit\n"
                          "  -AppleLanguages \"(de, en)\"   with --snapshot: draw in the first language\n"
                          "                               of the list\n"
                          "  --probe-locale               print the preferred localisations and the\n"
                          "                               probe key's translation in the first, exit\n"
                          "  --validation                 no notification question, no scheduler, no\n"
                          "                               free-space sample or low-disk alert\n"
                          "  --eject-after-launch VOLUME  eject VOLUME two seconds after the start\n"
                          "                               (the move into ~/Applications passes it)\n"
                          "  --help, -h                   print this help and exit\n"
                          "  --version                    print the version and exit\n"
                          "\n"
                          "Environment: PLENWICK_NO_INSTALL_PROMPT, set to anything, keeps the program\n"
                          "from offering to move itself into ~/Applications. Qt's own switches\n"
                          "(-platform NAME, -display DISPLAY, -style NAME, ...) work as in any Qt program.\n");
}

std::optional<QStringList> LaunchOptions::parseOldStyleList(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Both brackets are required once outer spaces are trimmed; a lone "(" is too short and fails.
    if (trimmed.size() < 2 || !trimmed.startsWith(u'(') || !trimmed.endsWith(u')'))
        return std::nullopt;
    // "( )" leaves an empty inside and returns an empty list rather than none.
    const QString inner = trimmed.mid(1, trimmed.size() - 2).trimmed();
    QStringList items;
    if (inner.isEmpty())
        return items;
    // The split happens before quotes are removed, so "(\"a,b\")" splits into "\"a" and "b\"", and
    // each still holds a quote, which yields none.
    for (QString item : inner.split(u',')) {
        item = item.trimmed();
        // Removes one pair of surrounding quotes: "\"pt-PT\"" becomes pt-PT.
        if (item.size() >= 2 && item.startsWith(u'"') && item.endsWith(u'"'))
            item = item.mid(1, item.size() - 2);
        // An element that is empty or still quoted or bracketed is no language: the whole value
        // is then not the list the switch takes.
        if (item.isEmpty() || item.contains(u'"') || item.contains(u'(') || item.contains(u')'))
            return std::nullopt;
        // "(de, en)" gives ["de", "en"]; "(de,)" gives an empty second item, so the whole list is
        // none.
        items.append(item);
    }
    return items;
}

} // namespace plenwick
