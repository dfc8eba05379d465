/*
 * Writes shell scripts that imitate package and container tools, each added through
 * FakeTools::add, so every run also records its arguments. addStandIn puts together a script from
 * a `faithful` flag line, the shared `setting` and `option` functions and the chosen tool's body.
 * That body ranks defaults, files, variables and flags, then answers a location question or
 * removes that place. The other functions write a buildx plugin for the real docker client, give
 * ProcessRunner and cleaner runners over the installed tools, and point a real docker client at a
 * given engine socket by writing its context and config.json.
 */
#include "StandInTools.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace plenwick::testkit {

namespace {

// What every stand-in shares: `setting FILE KEY` prints the last value of "KEY=value" (or
// "KEY = \"value\"") in FILE; `option NAME ARGS…` prints the argument after NAME. An old release
// runs with `faithful` empty.
const char* const kShared = R"SH(
setting() {
    [ -f "$1" ] || return 0
    value=
    while IFS= read -r line || [ -n "$line" ]; do
        case "$line" in
            "$2"=*) value="${line#*=}" ;;
            "$2 "*=*) value="${line#*=}" ;;
        esac
    done < "$1"
    value="${value# }"; value="${value#\"}"; value="${value%\"}"
    [ -n "$value" ] && echo "$value"
    return 0
}
option() {
    wanted="$1"; shift; prev=
    for a in "$@"; do [ "$prev" = "$wanted" ] && echo "$a"; prev="$a"; done
    return 0
}
)SH";

// Each tool in the real tool's order: built-in default, configuration file, variables, command
// line (an old release reads its file last, over the pin), then what it does.
const char* const kNpm = R"SH(
cache="$HOME/.npm"
fromFile=$(setting "$HOME/.npmrc" cache); [ -n "$fromFile" ] && cache="$fromFile"
[ -n "$npm_config_cache" ] && cache="$npm_config_cache"
fromLine=$(option --cache "$@"); [ -n "$fromLine" ] && cache="$fromLine"
[ -z "$faithful" ] && [ -n "$fromFile" ] && cache="$fromFile"
case "$1 $2" in
    "config get") echo "$cache" ;;
    "cache clean") rm -rf "$cache/_cacache" ;;
    *) echo "npm error unknown command $1" >&2; exit 1 ;;
esac
)SH";

// The store query and the prune both act on the store's "v3" folder. pnpm reads no variable here,
// only the file and the flag, with the file winning again when `faithful` is empty.
const char* const kPnpm = R"SH(
store="$HOME/.local/share/pnpm/store"
fromFile=$(setting "$HOME/.npmrc" store-dir); [ -n "$fromFile" ] && store="$fromFile"
fromLine=$(option --store-dir "$@"); [ -n "$fromLine" ] && store="$fromLine"
[ -z "$faithful" ] && [ -n "$fromFile" ] && store="$fromFile"
case "$1 $2" in
    "store path") echo "$store/v3" ;;
    "store prune") rm -rf "$store/v3" ;;
    *) echo "ERR_PNPM_UNKNOWN $1" >&2; exit 1 ;;
esac
)SH";

// --no-config (or UV_NO_CONFIG) keeps uv.toml unread; the old release reads it regardless.
const char* const kUv = R"SH(
cache="$HOME/.cache/uv"
noConfig="$UV_NO_CONFIG"
for a in "$@"; do [ "$a" = --no-config ] && noConfig=1; done
[ -z "$faithful" ] && noConfig=
if [ -z "$noConfig" ]; then
    fromFile=$(setting "${XDG_CONFIG_HOME:-$HOME/.config}/uv/uv.toml" cache-dir); [ -n "$fromFile" ] && cache="$fromFile"
fi
[ -n "$UV_CACHE_DIR" ] && cache="$UV_CACHE_DIR"
fromLine=$(option --cache-dir "$@"); [ -n "$fromLine" ] && cache="$fromLine"
[ -z "$faithful" ] && [ -n "$fromFile" ] && cache="$fromFile"
case "$1 $2" in
    "cache dir") echo "$cache" ;;
    "cache clean") rm -rf "$cache" ;;
    *) echo "error: unrecognized subcommand $1" >&2; exit 2 ;;
esac
)SH";

// A variable of the environment wins over the Go environment file, which GOENV=off switches off;
// the old release reads the file last, whatever GOENV says.
const char* const kGo = R"SH(
mod="$HOME/go/pkg/mod"
envFile="${XDG_CONFIG_HOME:-$HOME/.config}/go/env"
fromFile=$(setting "$envFile" GOMODCACHE)
[ "$GOENV" != off ] && [ -n "$fromFile" ] && mod="$fromFile"
[ -n "$GOMODCACHE" ] && mod="$GOMODCACHE"
[ -z "$faithful" ] && [ -n "$fromFile" ] && mod="$fromFile"
case "$1 $2" in
    "env GOMODCACHE") echo "$mod" ;;
    "clean -modcache") rm -rf "$mod" ;;
    *) echo "go $1: unknown command" >&2; exit 2 ;;
esac
)SH";

// As bin/brew does, in every release: the brew.env files are exported over whatever the
// environment held.
const char* const kBrew = R"SH(
cache="$HOME/.cache/Homebrew"
[ -n "$HOMEBREW_CACHE" ] && cache="$HOMEBREW_CACHE"
if [ -n "$XDG_CONFIG_HOME" ]; then userEnv="$XDG_CONFIG_HOME/homebrew/brew.env"; else userEnv="$HOME/.homebrew/brew.env"; fi
fromFile=$(setting "$userEnv" HOMEBREW_CACHE); [ -n "$fromFile" ] && cache="$fromFile"
case "$1" in
    --cache) echo "$cache" ;;
    --cellar) echo "$HOME/linuxbrew/Cellar" ;;
    cleanup) rm -rf "$cache"/* ;;
    autoremove) ;;
    *) echo "Error: Unknown command: $1" >&2; exit 1 ;;
esac
)SH";

// The engine: the current context of ~/.docker/config.json, unless --host names one.
const char* const kDocker = R"SH(
context=unix:///var/run/docker.sock
if [ -f "$HOME/.docker/config.json" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
        case "$line" in *'"currentContext": "remote"'*) context=ssh://builder@prod.example ;; esac
    done < "$HOME/.docker/config.json"
fi
host="$context"
fromLine=$(option --host "$@"); [ -n "$faithful" ] && [ -n "$fromLine" ] && host="$fromLine"
[ "$1" = --host ] && shift 2
case "$1 $2" in
    "context inspect") echo "$context" ;;
    "system df") echo '{"Active":0,"Reclaimable":"1GB","TotalCount":3,"Type":"Build Cache"}' ;;
    *" prune") echo "$host" >> "$HOME/docker-engines"; echo "Total reclaimed space: 2kB" ;;
    *) echo "docker: unknown command $1" >&2; exit 1 ;;
esac
)SH";

} // namespace

// A name outside the six leaves `body` empty. That script only records its arguments, defines the
// shared functions and exits 0.
QString addStandIn(const FakeTools& tools, const QString& name, StandIn kind)
{
    const struct {
        const char* name;
        const char* body;
    } scripts[] = {{"npm", kNpm}, {"pnpm", kPnpm}, {"uv", kUv}, {"go", kGo}, {"brew", kBrew}, {"docker", kDocker}};
    QString body;
    for (const auto& script : scripts) {
        if (name == QLatin1String(script.name))
            body = QString::fromUtf8(script.body);
    }
    // Each body tests `[ -z "$faithful" ]` to let its configuration file win last. So this empty
    // assignment is what turns the older ranking on.
    const QString faithful = kind == StandIn::faithful ? QStringLiteral("faithful=1\n") : QStringLiteral("faithful=\n");
    // The flag must come before the shared functions and the body because the body reads it at run
    // time. FakeTools::add puts the shebang and the argument recording in front of all three.
    return tools.add(name, faithful + QString::fromUtf8(kShared) + body);
}

// The docker client finds plugins by file name and runs them, so the file must be named
// docker-buildx and be executable. The chmod below runs even if writing failed, and the path is
// returned either way.
QString addBuilderPlugin(const QString& folder)
{
    static const char* const kPlugin = R"SH(#!/bin/sh
if [ "$1" = docker-cli-plugin-metadata ]; then
    echo '{"SchemaVersion":"0.1.0","Vendor":"Plenwick tests","Version":"v0.0.0","ShortDescription":"stand-in"}'
    exit 0
fi
host=; prev=
for a in "$@"; do [ "$prev" = --host ] && host="$a"; prev="$a"; done
echo "builder=${BUILDX_BUILDER-(none)} store=${BUILDX_CONFIG-(none)} host=$host" >> "$HOME/buildx-runs"
total=0B; [ -f "$HOME/buildx-total" ] && total=$(cat "$HOME/buildx-total")
printf 'ID\tRECLAIMABLE\tSIZE\tLAST ACCESSED\nTotal:\t%s\n' "$total"
)SH";
    // The folder is made first because QFile does not create missing parents.
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/docker-buildx");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(kPlugin);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

ProcessRunner installedTools()
{
    // Only these three fixed folders are searched, so the test's PATH has no effect on which tool
    // is found.
    return ProcessRunner({QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// The runner is captured by value, so the returned function does not depend on the caller's runner
// staying alive.
Cleaner::CommandRunner removalCommands(const ProcessRunner& runner)
{
    return [runner](const QString& executable, const QStringList& arguments, const QStringList& phrases,
                    const CancellationTest& isCancelled, const QStringList& variables) {
        // The cleaner's phrases, cancellation test and pin variables are passed through unchanged,
        // together with ProcessRunner::removalCommandVariables().
        return runner.run(executable, arguments, 60, isCancelled, phrases, ProcessRunner::removalCommandVariables(),
                          variables);
    };
}

std::optional<QString> installedDocker()
{
    // /bin is left out here, unlike installedTools(), so only these two folders count.
    return ProcessRunner::locate(QStringLiteral("docker"),
                                 {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")});
}

bool chooseEngine(const QString& docker, const QString& socket, const QByteArray& settings)
{
    // Works under whatever $HOME the environment holds at the time of the call.
    const QString home = QFile::decodeName(qgetenv("HOME"));
    // An earlier config.json and all contexts are removed first, so the only context present is
    // the one created below.
    QFile::remove(home + QStringLiteral("/.docker/config.json"));
    QDir(home + QStringLiteral("/.docker/contexts")).removeRecursively();
    const ProgramOutput made =
        runProgram(docker,
                   {QStringLiteral("context"), QStringLiteral("create"), QStringLiteral("stand-in"),
                    QStringLiteral("--docker"), QStringLiteral("host=unix://") + socket});
    // A nonzero status, including a client that failed to start or timed out in runProgram,
    // reports false before config.json is touched.
    if (made.status != 0)
        return false;
    QFile config(home + QStringLiteral("/.docker/config.json"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The whole file is replaced with the current context's name plus the optional members. For
    // example, settings "\"aliases\": {}" adds ", \"aliases\": {}" before the closing brace.
    config.write("{\"currentContext\": \"stand-in\"" + (settings.isEmpty() ? QByteArray() : ", " + settings) + "}\n");
    return true;
}

} // namespace plenwick::testkit
