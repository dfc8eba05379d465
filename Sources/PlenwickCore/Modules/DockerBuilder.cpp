#include "Modules/DockerBuilder.h"

#include "Platform/RegularFile.h"
#include "Support/HomePath.h"
#include "Support/JsonReader.h"
#include "Support/PathCodec.h"
#include "Support/TextMarker.h"
#include "Tools/TrustedPath.h"

#include <sys/stat.h>

namespace plenwick::DockerBuilder {

namespace {

// Far beyond any configuration the client writes; a larger one is not read.
constexpr qint64 kConfigLimit = qint64(4) << 20;

QString shown(const QString& path)
{
    return HomePath::display(path, HomePath::processHome());
}

SafetyVerdict changeable(const QString& place)
{
    return SafetyVerdict::refused(PLENWICK_TEXT("Docker's way to its builder plugin passes through %@, which another "
                                                "account can change, so Plenwick did not prune the build cache."),
                                  {shown(place)});
}

SafetyVerdict untellable(const QString& what)
{
    return SafetyVerdict::refused(PLENWICK_TEXT("Plenwick cannot tell which builder Docker would prune (%@), so it "
                                                "did not prune the build cache."),
                                  {what});
}

// The folders config.json adds before the others; nothing when it cannot be read as the client
// would read it (then nobody can tell where the plugin comes from).
std::optional<QStringList> addedFolders(const QString& folder, uid_t user, std::optional<SafetyVerdict>& refused)
{
    const QString config = folder + QStringLiteral("/config.json");
    QString resolved;
    struct stat st {};
    const TrustedPath::Verdict way = TrustedPath::reach(config, user, &resolved, &st);
    if (way.standing == TrustedPath::Standing::missing)
        return QStringList();
    if (!way.isTrusted()) {
        refused = changeable(way.offender);
        return std::nullopt;
    }
    // Its content, as much as the way to it, must be nobody else's to change.
    if ((st.st_uid != 0 && st.st_uid != user) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        refused = changeable(config);
        return std::nullopt;
    }
    const std::optional<QByteArray> bytes = RegularFile::read(resolved, kConfigLimit);
    if (!bytes) {
        refused = untellable(shown(config));
        return std::nullopt;
    }
    // The client takes an empty file for no settings at all.
    if (bytes->trimmed().isEmpty())
        return QStringList();
    // Read strictly: where a key is given twice, or a value is of another kind than the client
    // takes, nobody can tell which folders it would look in. The client also takes the key in
    // other capitals (its JSON decoder matches names regardless of case), so a key spelled so is
    // read as one more of its kind.
    const QString addedKey = QStringLiteral("cliPluginsExtraDirs");
    QStringList folders;
    try {
        JsonReader reader(*bytes);
        reader.beginObject();
        while (const std::optional<QString> key = reader.nextKey()) {
            if (*key != addedKey && key->compare(addedKey, Qt::CaseInsensitive) == 0) {
                refused = untellable(shown(config));
                return std::nullopt;
            }
            if (*key != addedKey) {
                reader.skipValue();
            } else if (reader.peek() == JsonReader::Type::null) {
                reader.readNull();
            } else {
                folders = reader.readStringArray();
            }
        }
        reader.finish();
    } catch (const DecodingError&) {
        refused = untellable(shown(config));
        return std::nullopt;
    }
    for (const QString& path : folders) {
        // The client reads a relative folder from wherever it was started.
        if (!path.startsWith(u'/') || path.contains(QChar(0))) {
            refused = untellable(shown(config));
            return std::nullopt;
        }
    }
    return folders;
}

} // namespace

QStringList systemPluginFolders()
{
    return {QStringLiteral("/usr/local/lib/docker/cli-plugins"),
            QStringLiteral("/usr/local/libexec/docker/cli-plugins"), QStringLiteral("/usr/lib/docker/cli-plugins"),
            QStringLiteral("/usr/libexec/docker/cli-plugins")};
}

std::optional<QString> configFolder()
{
    const QByteArray named = qgetenv("DOCKER_CONFIG");
    if (!named.isEmpty())
        return named.startsWith('/') ? std::optional<QString>(PathCodec::decode(named)) : std::nullopt;
    // The client takes $HOME as it stands, and the account's own folder only without one.
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty() && !home.startsWith('/'))
        return std::nullopt;
    return HomePath::location(HomePath::processHome(), QStringLiteral(".docker"));
}

std::optional<SafetyVerdict> refusal(uid_t user, const QStringList& pluginFolders)
{
    const std::optional<QString> folder = configFolder();
    if (!folder)
        return untellable(qEnvironmentVariableIsEmpty("DOCKER_CONFIG") ? QStringLiteral("HOME")
                                                                       : QStringLiteral("DOCKER_CONFIG"));
    std::optional<SafetyVerdict> refused;
    const std::optional<QStringList> added = addedFolders(*folder, user, refused);
    if (!added)
        return refused;

    // The client starts the first plugin of that name it meets, whatever it turns out to be, and
    // none of a later folder: a folder it would look in before that must be one nobody else can
    // add a plugin to.
    bool plugin = false;
    for (const QString& pluginFolder : *added + QStringList{*folder + QStringLiteral("/cli-plugins")} + pluginFolders) {
        const QString candidate = pluginFolder + QStringLiteral("/docker-buildx");
        const TrustedPath::Verdict way = TrustedPath::reach(candidate, user);
        if (way.standing == TrustedPath::Standing::missing)
            continue;
        if (!way.isTrusted())
            return changeable(way.offender);
        const TrustedPath::Verdict program = TrustedPath::program(candidate, user);
        if (program.standing == TrustedPath::Standing::untrusted)
            return changeable(program.offender);
        // Anything else there that is no program keeps the client from starting any plugin:
        // it prunes through the engine's own interface.
        plugin = program.isTrusted();
        break;
    }
    if (!plugin)
        return std::nullopt;

    // A builder of the plugin's own store named "default" comes before the engine's.
    const QString named = *folder + QStringLiteral("/buildx/instances/default");
    const TrustedPath::Verdict way = TrustedPath::reach(named, user);
    if (way.standing == TrustedPath::Standing::missing)
        return std::nullopt;
    if (!way.isTrusted())
        return changeable(way.offender);
    return SafetyVerdict::refused(PLENWICK_TEXT("buildx keeps a builder of its own named \"default\" at %@, which may "
                                                "be another engine than the one Plenwick measured, so it did not prune "
                                                "the build cache."),
                                  {shown(named)});
}

} // namespace plenwick::DockerBuilder
