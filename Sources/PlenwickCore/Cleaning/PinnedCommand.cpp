#include "Cleaning/PinnedCommand.h"

#include "Modules/DockerUsage.h"
#include "Support/PathBelow.h"
#include "Support/ResolvedPath.h"
#include "Support/TextMarker.h"

#include <QDir>
#include <QRegularExpression>

namespace plenwick {

namespace {

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

SafetyVerdict cannotHold(const QString& tool)
{
    return SafetyVerdict::refused(PLENWICK_TEXT(
                                      "Plenwick cannot hold %@ to the place it measured, so it did not run it."),
                                  {tool});
}

bool isApproved(const QStringList& approved, std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromUtf8(word));
    return approved == list;
}

} // namespace

std::optional<QString> PinnedCommand::toolUnavailable(const CleanupItem& item, const ProcessRunner& runner)
{
    const RemovalStrategy::RunCommand* command = item.removal.asRunCommand();
    if (!command)
        return std::nullopt;
    if (std::optional<QString> helper = runner.cannotRunTools())
        return helper;
    const QString program = programOf(command->executable, command->arguments);
    return ProcessRunner::unavailableReason(program.isEmpty() ? command->executable : program, runner.searchPath());
}

QString PinnedCommand::programOf(const QString& executable, const QStringList& arguments)
{
    return RemovalStrategy::RunCommand{executable, arguments}.program();
}

std::variant<PinnedCommand, SafetyVerdict> PinnedCommand::forFinding(const CleanupItem& item)
{
    const RemovalStrategy::RunCommand* command = item.removal.asRunCommand();
    if (!command)
        return cannotHold(QString());
    PinnedCommand pinned;
    const QString launcher = lastComponent(command->executable);
    if (launcher == QLatin1String("env")) {
        // The launcher would look the tool up by its own rules: the tool runner finds it instead.
        pinned.tool = command->arguments.value(0);
        pinned.program = pinned.tool;
        pinned.approved = command->arguments.mid(1);
    } else if (launcher == QLatin1String("xcrun")) {
        pinned.tool = command->arguments.value(0);
        pinned.program = command->executable;
        pinned.approved = command->arguments.mid(1);
    } else {
        pinned.tool = launcher;
        pinned.program = command->executable;
        pinned.approved = command->arguments;
    }
    if (pinned.tool.isEmpty() || pinned.tool.contains(u'/'))
        return cannotHold(pinned.tool.isEmpty() ? command->executable : pinned.tool);
    if (!item.actsOn || !item.actsOn->startsWith(u'/'))
        return cannotHold(pinned.tool);
    pinned.place = QDir::cleanPath(*item.actsOn);
    // What the receipt measures must be where the command acts.
    if (item.clears && !isSameOrBelow(QDir::cleanPath(*item.clears), pinned.place))
        return cannotHold(pinned.tool);

    const QString& place = pinned.place;
    const QString& tool = pinned.tool;
    if (tool == QLatin1String("npm")) {
        // The command line outranks every npmrc and npm_config_* variable.
        pinned.arguments = pinned.approved + QStringList{QStringLiteral("--cache"), place};
        pinned.question = QStringList{QStringLiteral("config"), QStringLiteral("get"), QStringLiteral("cache"),
                                      QStringLiteral("--cache"), place};
    } else if (tool == QLatin1String("pnpm")) {
        pinned.arguments = pinned.approved + QStringList{QStringLiteral("--store-dir"), place};
        pinned.question =
            QStringList{QStringLiteral("store"), QStringLiteral("path"), QStringLiteral("--store-dir"), place};
    } else if (tool == QLatin1String("uv")) {
        // --no-config: no uv.toml or pyproject.toml is read at all.
        pinned.arguments =
            pinned.approved + QStringList{QStringLiteral("--cache-dir"), place, QStringLiteral("--no-config")};
        pinned.variables = QStringList{QStringLiteral("UV_NO_CONFIG=1")};
        pinned.question = QStringList{QStringLiteral("cache"), QStringLiteral("dir"), QStringLiteral("--cache-dir"),
                                      place, QStringLiteral("--no-config")};
    } else if (tool == QLatin1String("go")) {
        // The variable outranks the Go environment file, which GOENV=off switches off besides;
        // GOTOOLCHAIN=local keeps go from fetching and running another toolchain first.
        pinned.arguments = pinned.approved;
        pinned.variables = QStringList{QStringLiteral("GOMODCACHE=") + place, QStringLiteral("GOENV=off"),
                                       QStringLiteral("GOTOOLCHAIN=local"), QStringLiteral("GOFLAGS=")};
        pinned.question = QStringList{QStringLiteral("env"), QStringLiteral("GOMODCACHE")};
    } else if (tool == QLatin1String("brew") && isApproved(pinned.approved, {"cleanup", "--prune=all"})) {
        // A brew.env file outranks the variable, and the system's cannot be switched off: brew is
        // asked where its cache is under the same variable, and must name this place.
        pinned.arguments = pinned.approved;
        pinned.variables = QStringList{QStringLiteral("HOMEBREW_CACHE=") + place};
        pinned.question = QStringList{QStringLiteral("--cache")};
    } else if (tool == QLatin1String("brew") && isApproved(pinned.approved, {"autoremove"})) {
        // Uninstalls from the installation the brew found belongs to: its Cellar must be the one
        // the scan measured.
        pinned.arguments = pinned.approved;
        pinned.question = QStringList{QStringLiteral("--cellar")};
    } else if (tool == QLatin1String("docker")) {
        // An explicit host outranks DOCKER_HOST, DOCKER_CONTEXT and the context chosen in the
        // client's configuration: the prune reaches the daemon that was asked during the scan.
        // The client hands "builder" to its builder plugin (buildx) where one is installed, and
        // the plugin prunes the builder it is told, or else its own current one: named here
        // after the engine at --host, as the client names it when nothing else does, so neither
        // a BUILDX_BUILDER of the environment nor the alias "docker buildx install" writes
        // (which makes the client name none) sends it to another builder.
        if (pinned.approved.value(0) == QLatin1String("builder"))
            pinned.variables = QStringList{QStringLiteral("BUILDX_BUILDER=default")};
        pinned.recountRow = DockerUsage::rowPrunedBy(pinned.approved);
        pinned = pinned.connectingTo(place);
    } else if (tool == QLatin1String("simctl")) {
        pinned.arguments = QStringList{tool, QStringLiteral("--set"), place} + pinned.approved;
    } else {
        return cannotHold(tool);
    }
    return pinned;
}

PinnedCommand PinnedCommand::connectingTo(const QString& socket) const
{
    if (tool != QLatin1String("docker"))
        return *this;
    PinnedCommand held = *this;
    const QStringList host{QStringLiteral("--host"), QStringLiteral("unix://") + socket};
    held.arguments = host + approved;
    held.recount.reset();
    if (!recountRow.isEmpty())
        held.recount = host
            + QStringList{QStringLiteral("system"), QStringLiteral("df"), QStringLiteral("--format"),
                          QStringLiteral("json")};
    return held;
}

QString PinnedCommand::answeredPath(const QString& answer)
{
    return answer.trimmed();
}

bool PinnedCommand::answerNames(const QString& answer) const
{
    const QString path = answeredPath(answer);
    if (path.isEmpty() || !path.startsWith(u'/') || path.contains(u'\n'))
        return false;
    const auto same = [](const QString& a, const QString& b) {
        if (QDir::cleanPath(a) == QDir::cleanPath(b))
            return true;
        const std::optional<QString> ra = resolvedPath(a);
        return ra && ra == resolvedPath(b);
    };
    if (same(path, place))
        return true;
    // pnpm names the store's versioned folder inside the store folder it was given.
    static const QRegularExpression version(QStringLiteral("^v[0-9]+$"));
    if (tool == QLatin1String("pnpm")) {
        const QString clean = QDir::cleanPath(path);
        const qsizetype slash = clean.lastIndexOf(u'/');
        return slash > 0 && version.match(clean.mid(slash + 1)).hasMatch() && same(clean.left(slash), place);
    }
    return false;
}

} // namespace plenwick
