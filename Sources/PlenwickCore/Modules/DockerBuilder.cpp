#include "Modules/DockerBuilder.h"

#include "Platform/DirectoryListing.h"
#include "Platform/RegularFile.h"
#include "Support/HomePath.h"
#include "Support/JsonReader.h"
#include "Support/PathCodec.h"
#include "Support/TextMarker.h"
#include "Tools/TrustedPath.h"

#include <QRegularExpression>

#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plenwick::DockerBuilder {

namespace {

// Far beyond any configuration or context the client writes; a larger one is not read.
constexpr qint64 kConfigLimit = qint64(4) << 20;
// The client keeps each context one folder down; a store far deeper or larger than any it makes
// is not walked to its end.
constexpr int kContextDepthLimit = 16;
constexpr int kContextEntryLimit = 10000;

const QString kAddedKey = QStringLiteral("cliPluginsExtraDirs");
const QString kAliasesKey = QStringLiteral("aliases");

QString shown(const QString& path)
{
    return HomePath::display(path, HomePath::processHome());
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// `path` (absolute) cleaned by its text alone, as the client cleans a folder it is given: empty and
// "." components dropped, each ".." taking away the name before it (none above "/").
QString cleanedByText(const QString& path)
{
    QStringList kept;
    for (const QString& component : path.split(u'/', Qt::SkipEmptyParts)) {
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(component);
    }
    return u'/' + kept.join(u'/');
}

// The notes are read at the scan, on the finding held back, and again on the receipt of a
// clean-up that tried: they say what Plenwick does, true at both.
SafetyVerdict changeable(const QString& place)
{
    return SafetyVerdict::refused(PLENWICK_TEXT("Docker's way to its builder plugin passes through %@, which another "
                                                "account can change, so Plenwick does not prune the build cache."),
                                  {shown(place)});
}

SafetyVerdict untellable(const QString& what)
{
    return SafetyVerdict::refused(PLENWICK_TEXT("Plenwick cannot tell which builder Docker would prune (%@), so it "
                                                "does not prune the build cache."),
                                  {what});
}

// config.json holds `key` (as the file spells it) in a form the client may read otherwise than
// Plenwick: the note names the key, which is what the user has to look at.
SafetyVerdict unreadableKey(const QString& config, const QString& key)
{
    return SafetyVerdict::refused(PLENWICK_TEXT("Plenwick cannot read \"%@\" in %@ as Docker reads it, so it cannot "
                                                "tell which builder Docker would prune and does not prune the build "
                                                "cache."),
                                  {key, shown(config)});
}

// Nobody but root or the user may change what it holds.
bool closedToOthers(const struct stat& st, uid_t user)
{
    return (st.st_uid == 0 || st.st_uid == user) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A text of the client's files as its decoder reads it: an escaped surrogate standing alone is
// U+FFFD there, not the byte our own files mean by it.
QString asClientReads(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

// The client matches the keys of its files to the names it knows regardless of case (simple case
// folding: "aliaſes" is "aliases" to it).
bool clientTakesAs(const QString& key, const QString& name)
{
    return asClientReads(key).compare(name, Qt::CaseInsensitive) == 0;
}

// What config.json says of the builder plugin.
struct Settings {
    // Folders looked in before the others.
    QStringList addedFolders;
    // The plugin the client hands "builder" to: "docker-" and this.
    QString plugin = QStringLiteral("buildx");
};

// config.json read as the client reads it, or why it cannot be (then nobody can tell which
// plugin the client would start, nor from where).
std::variant<Settings, SafetyVerdict> settingsIn(const QString& folder, uid_t user)
{
    const QString config = joined(folder, QStringLiteral("config.json"));
    QString resolved;
    struct stat st {};
    const TrustedPath::Verdict way = TrustedPath::reach(config, user, &resolved, &st);
    if (way.standing == TrustedPath::Standing::missing)
        return Settings{};
    if (!way.isTrusted())
        return changeable(way.offender);
    // Its content, as much as the way to it, must be nobody else's to change.
    if (!closedToOthers(st, user))
        return changeable(config);
    const std::optional<QByteArray> bytes = RegularFile::read(resolved, kConfigLimit);
    if (!bytes)
        return untellable(shown(config));
    // The client takes an empty file for no settings at all.
    if (bytes->trimmed().isEmpty())
        return Settings{};
    // Read strictly: where a key is given twice, in other capitals (which the client takes as
    // the same key, merging or replacing what came before), or a value is of another kind than
    // the client takes, nobody can tell which plugin it would start.
    Settings settings;
    try {
        JsonReader reader(*bytes);
        reader.beginObject();
        bool repeated = false;
        while (const std::optional<QString> key = reader.nextKey(&repeated)) {
            const bool added = clientTakesAs(*key, kAddedKey);
            const bool aliases = !added && clientTakesAs(*key, kAliasesKey);
            if (repeated)
                return added || aliases ? unreadableKey(config, *key) : untellable(shown(config));
            if (added) {
                if (*key != kAddedKey)
                    return unreadableKey(config, *key);
                if (reader.peek() == JsonReader::Type::null) {
                    reader.readNull();
                    continue;
                }
                if (reader.peek() != JsonReader::Type::array)
                    return unreadableKey(config, *key);
                reader.beginArray();
                while (reader.hasNext()) {
                    if (reader.peek() != JsonReader::Type::string)
                        return unreadableKey(config, *key);
                    settings.addedFolders.append(reader.readString());
                }
            } else if (aliases) {
                if (*key != kAliasesKey)
                    return unreadableKey(config, *key);
                if (reader.peek() == JsonReader::Type::null) {
                    reader.readNull();
                    continue;
                }
                if (reader.peek() != JsonReader::Type::object)
                    return unreadableKey(config, *key);
                reader.beginObject();
                bool twice = false;
                while (const std::optional<QString> command = reader.nextKey(&twice)) {
                    // "builder" is the one command the client lets a plugin stand for; it
                    // refuses to run at all with any other.
                    if (twice || asClientReads(*command) != QLatin1String("builder")
                        || reader.peek() != JsonReader::Type::string)
                        return unreadableKey(config, kAliasesKey);
                    settings.plugin = asClientReads(reader.readString());
                }
            } else {
                reader.skipValue();
            }
        }
        reader.finish();
    } catch (const DecodingError&) {
        return untellable(shown(config));
    }
    // A plugin's name as the client accepts one; any other starts nothing, or something no rule
    // here describes.
    static const QRegularExpression pluginName(QStringLiteral("\\A[a-z][a-z0-9]*\\z"));
    if (!pluginName.match(settings.plugin).hasMatch())
        return unreadableKey(config, kAliasesKey);
    for (QString& path : settings.addedFolders) {
        path = asClientReads(path);
        // The client reads a relative folder from wherever it was started.
        if (!path.startsWith(u'/') || path.contains(QChar(0)))
            return unreadableKey(config, kAddedKey);
        path = cleanedByText(path);
    }
    return settings;
}

// The name a context's meta.json gives it, as the client reads it; nothing when it cannot be
// read so.
std::optional<QString> contextName(const QByteArray& bytes)
{
    try {
        JsonReader reader(bytes);
        reader.beginObject();
        std::optional<QString> name;
        while (const std::optional<QString> key = reader.nextKey()) {
            if (!clientTakesAs(*key, QStringLiteral("Name"))) {
                reader.skipValue();
                continue;
            }
            // Two spellings of the key: the client keeps the last, another reader perhaps not.
            if (name)
                return std::nullopt;
            if (reader.peek() == JsonReader::Type::null) {
                reader.readNull();
                name = QString();
            } else if (reader.peek() == JsonReader::Type::string) {
                name = asClientReads(reader.readString());
            } else {
                return std::nullopt;
            }
        }
        reader.finish();
        return name.value_or(QString());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// A walk of the client's context store, which it reads at any depth, for a context named
// "default": the plugin would take it for the builder the prune names.
class ContextStore {
public:
    ContextStore(const QString& top, uid_t user) : m_top(top), m_user(user) {}

    std::optional<SafetyVerdict> refusal()
    {
        QString resolved;
        struct stat st {};
        const TrustedPath::Verdict way = TrustedPath::reach(m_top, m_user, &resolved, &st);
        if (way.standing == TrustedPath::Standing::missing)
            return std::nullopt;
        if (!way.isTrusted())
            return changeable(way.offender);
        // A file there holds no context.
        if (!S_ISDIR(st.st_mode))
            return std::nullopt;
        if (!closedToOthers(st, m_user))
            return changeable(m_top);
        const int fd = ::open(PathCodec::encode(resolved).constData(), kOpenDirectoryFlags);
        if (fd < 0)
            return untellable(shown(m_top));
        std::optional<SafetyVerdict> answer = folder(fd, m_top, resolved, 0);
        ::close(fd);
        return answer;
    }

private:
    // The folder open at `fd`, named `path` as the client names it and `real` with every link
    // followed.
    std::optional<SafetyVerdict> folder(int fd, const QString& path, const QString& real, int depth)
    {
        const ListingBuffer buffer;
        std::optional<SafetyVerdict> answer;
        const bool listed = listDirectory(fd, buffer, [&](const char* name) {
            answer = entry(fd, path, real, name, depth);
            return !answer;
        });
        if (!answer && !listed)
            answer = untellable(shown(path));
        return answer;
    }

    std::optional<SafetyVerdict> entry(int fd, const QString& folderPath, const QString& real, const char* name,
                                       int depth)
    {
        const QString path = joined(folderPath, PathCodec::decode(name));
        if (++m_entries > kContextEntryLimit)
            return untellable(shown(m_top));
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return untellable(shown(path));
        // The client does not follow a link to a folder here.
        if (S_ISDIR(st.st_mode)) {
            if (!closedToOthers(st, m_user))
                return changeable(path);
            if (depth + 1 > kContextDepthLimit)
                return untellable(shown(m_top));
            const int child = openDirectoryAt(fd, name);
            if (child < 0)
                return untellable(shown(path));
            std::optional<SafetyVerdict> answer = folder(child, path, joined(real, PathCodec::decode(name)), depth + 1);
            ::close(child);
            return answer;
        }
        // A context is a folder of the store's holding its meta.json; one beside the folders is
        // none.
        if (depth == 0 || qstrcmp(name, "meta.json") != 0)
            return std::nullopt;
        // It does read a context through a link, wherever that leads.
        QString resolved = joined(real, PathCodec::decode(name));
        if (S_ISLNK(st.st_mode)) {
            const QString link = resolved;
            const TrustedPath::Verdict way = TrustedPath::reach(link, m_user, &resolved, &st);
            if (way.standing == TrustedPath::Standing::untrusted)
                return changeable(way.offender);
            if (way.standing == TrustedPath::Standing::missing)
                return untellable(shown(path));
        }
        if (!S_ISREG(st.st_mode))
            return untellable(shown(path));
        if (!closedToOthers(st, m_user))
            return changeable(path);
        const std::optional<QByteArray> bytes = RegularFile::read(resolved, kConfigLimit);
        const std::optional<QString> named = bytes ? contextName(*bytes) : std::nullopt;
        if (!named)
            return untellable(shown(path));
        if (*named != QLatin1String("default"))
            return std::nullopt;
        return SafetyVerdict::refused(PLENWICK_TEXT("Docker keeps a context named \"default\" at %@, which its builder "
                                                    "plugin would take before the engine Plenwick measured, so "
                                                    "Plenwick does not prune the build cache."),
                                      {shown(path)});
    }

    QString m_top;
    uid_t m_user;
    int m_entries = 0;
};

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
        return named.startsWith('/') ? std::optional<QString>(cleanedByText(PathCodec::decode(named))) : std::nullopt;
    // The client takes $HOME as it stands, and the account's own folder only without one.
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty() && !home.startsWith('/'))
        return std::nullopt;
    return cleanedByText(HomePath::location(HomePath::processHome(), QStringLiteral(".docker")));
}

std::optional<SafetyVerdict> refusal(uid_t user, const QStringList& pluginFolders)
{
    const std::optional<QString> folder = configFolder();
    if (!folder)
        return untellable(qEnvironmentVariableIsEmpty("DOCKER_CONFIG") ? QStringLiteral("HOME")
                                                                       : QStringLiteral("DOCKER_CONFIG"));
    const std::variant<Settings, SafetyVerdict> read = settingsIn(*folder, user);
    if (const SafetyVerdict* refused = std::get_if<SafetyVerdict>(&read))
        return *refused;
    const Settings& settings = std::get<Settings>(read);

    // The client starts the first plugin of that name it meets, whatever it turns out to be, and
    // none of a later folder: a folder it would look in before that must be one nobody else can
    // add a plugin to. It passes over a folder of that name for the next; anything else there
    // that is no program it cannot start, and looking on is only the more careful.
    const QString program = QStringLiteral("docker-") + settings.plugin;
    bool plugin = false;
    for (const QString& pluginFolder :
         settings.addedFolders + QStringList{joined(*folder, QStringLiteral("cli-plugins"))} + pluginFolders) {
        const QString candidate = joined(pluginFolder, program);
        const TrustedPath::Verdict way = TrustedPath::reach(candidate, user);
        if (way.standing == TrustedPath::Standing::missing)
            continue;
        if (!way.isTrusted())
            return changeable(way.offender);
        const TrustedPath::Verdict found = TrustedPath::program(candidate, user);
        if (found.standing == TrustedPath::Standing::untrusted)
            return changeable(found.offender);
        if (found.isTrusted()) {
            plugin = true;
            break;
        }
    }
    // Without one the client prunes through the engine's own interface, at --host.
    if (!plugin)
        return std::nullopt;

    // A builder of the plugin's own store named "default" comes before the engine's.
    const QString named = joined(*folder, QStringLiteral("buildx/instances/default"));
    const TrustedPath::Verdict way = TrustedPath::reach(named, user);
    if (!way.isTrusted() && way.standing != TrustedPath::Standing::missing)
        return changeable(way.offender);
    if (way.isTrusted())
        return SafetyVerdict::refused(PLENWICK_TEXT("buildx keeps a builder of its own named \"default\" at %@, which "
                                                    "may be another engine than the one Plenwick measured, so "
                                                    "Plenwick does not prune the build cache."),
                                      {shown(named)});
    // And so does a context of that name the client lists.
    return ContextStore(joined(*folder, QStringLiteral("contexts/meta")), user).refusal();
}

} // namespace plenwick::DockerBuilder
