/*
 * Reads a project's name from the first manifest among a folder's entries that yields one, using a
 * small parser for each format. Every parser reads through read, which accepts only a regular file
 * within the size limit holding valid UTF-8. Each parser passes its raw value through clean.
 * declaredName pairs each name in fileNames with a reader by index, so the two lists must keep the
 * same length and order.
 */
#include "Projects/ProjectManifest.h"

#include "Platform/RegularFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include "Support/TextTrim.h"

namespace plenwick::ProjectManifest {

namespace {

QString trimQuotesAndCommas(const QString& text)
{
    return trimmedWhere(text, [](QChar c) { return c == u'"' || c == u'\'' || c == u','; });
}

// Lines at line feeds, empty ones dropped. A carriage return before the line feed belongs to
// the line end, so manifests saved with Windows line ends read like any other.
QStringList manifestLines(const QString& text)
{
    QStringList lines;
    // The split is on line feeds only. Each line is taken by value so its trailing carriage return
    // can be chopped.
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

} // namespace

std::optional<QString> read(const QString& folder, const QString& fileName, qint64 limit)
{
    // Only a regular file is ever opened: a FIFO, a device or a link in a manifest's place is
    // passed over without being touched.
    const std::optional<QByteArray> bytes = RegularFile::read(folder + u'/' + fileName, limit);
    if (!bytes)
        return std::nullopt;

    // Decodes the whole buffer at once. Any invalid UTF-8 sets hasError, and the file then yields
    // no text at all rather than a partly decoded one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> clean(const QString& raw)
{
    QString value = trimmedSpacesAndTabs(raw);
    // Everything from the first '#' is cut, even a '#' inside quotes. The rest is trimmed again so
    // the spaces before the comment go too. Example: `  "demo", # main` becomes `"demo",` and then
    // `demo` once quotes and commas are stripped.
    const qsizetype hash = value.indexOf(u'#');
    if (hash >= 0)
        value = trimmedSpacesAndTabs(value.left(hash));
    value = trimQuotesAndCommas(value);
    // A scoped name such as "@scope/tool" becomes "tool". A value starting with "@" but holding no
    // slash is kept whole.
    if (value.startsWith(u'@')) {
        const qsizetype slash = value.indexOf(u'/');
        if (slash >= 0)
            value = value.mid(slash + 1);
    }
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

std::optional<QString> fromJSON(const QString& folder, const QString& fileName)
{
    const auto text = read(folder, fileName);
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    // The text is encoded back to UTF-8 for Qt's parser. Only a top-level JSON object whose "name"
    // is a string gives a value; anything else yields none.
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue name = document.object().value(QStringLiteral("name"));
    if (!name.isString())
        return std::nullopt;
    return clean(name.toString());
}

std::optional<QString> fromTOML(const QString& folder, const QString& fileName)
{
    const auto text = read(folder, fileName);
    if (!text)
        return std::nullopt;
    for (const QString& rawLine : manifestLines(*text)) {
        const QString line = trimmedSpacesAndTabs(rawLine);
        // A cheap prefix test runs first. The exact key comparison below then rejects lines such
        // as "names = x". Section headers are not tracked, so the first name key in any table
        // decides.
        if (!line.startsWith(QStringLiteral("name")) || !line.contains(u'='))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (trimmedSpacesAndTabs(line.left(equals)) != QStringLiteral("name"))
            continue;
        // The first real "name" key decides, even when its value cleans to nothing.
        return clean(line.mid(equals + 1));
    }
    return std::nullopt;
}

std::optional<QString> fromYAML(const QString& folder, const QString& fileName)
{
    const auto text = read(folder, fileName);
    if (!text)
        return std::nullopt;
    // Only a line that starts with "name:" at its very first character counts, so indented keys of
    // nested maps are passed over. The value is the rest of that line.
    static const QString key = QStringLiteral("name:");
    for (const QString& line : manifestLines(*text)) {
        if (line.startsWith(key))
            return clean(line.mid(key.size()));
    }
    return std::nullopt;
}

std::optional<QString> fromSwiftPackage(const QString& folder)
{
    const auto text = read(folder, QStringLiteral("Package.swift"));
    if (!text)
        return std::nullopt;
    // Takes the first `name:` followed by a quoted string anywhere in the text, whatever it
    // belongs to. The captured text cannot hold a quote, backslash or line feed, so a name
    // containing any of these does not match.
    static const QRegularExpression pattern(QStringLiteral(R"re(name:\s*"([^"\\\n]+)")re"));
    const QRegularExpressionMatch match = pattern.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    return clean(match.captured(1));
}

std::optional<QString> declaredName(const QString& folder, const QStringList& entries)
{
    using Reader = std::optional<QString> (*)(const QString&, const QString&);
    // Adapts the one-argument Swift reader to the shared two-argument signature so it can sit in
    // the table.
    static const Reader swiftPackage = [](const QString& f, const QString&) { return fromSwiftPackage(f); };
    // In the order of fileNames().
    static const Reader readers[] = {fromJSON, fromJSON, fromTOML, fromTOML, fromYAML, swiftPackage};
    // A manifest that is present but yields no name does not end the search; the next one is
    // tried. For example, a package.json without a name falls through to a Cargo.toml in the same
    // folder.
    for (qsizetype i = 0; i < fileNames().size(); ++i) {
        const QString& fileName = fileNames().at(i);
        if (!entries.contains(fileName))
            continue;
        if (auto name = readers[i](folder, fileName))
            return name;
    }
    return std::nullopt;
}

const QStringList& fileNames()
{
    // This order must match the readers table in declaredName entry for entry.
    static const QStringList names{
        QStringLiteral("package.json"),   QStringLiteral("composer.json"), QStringLiteral("Cargo.toml"),
        QStringLiteral("pyproject.toml"), QStringLiteral("pubspec.yaml"),  QStringLiteral("Package.swift"),
    };
    return names;
}

} // namespace plenwick::ProjectManifest
