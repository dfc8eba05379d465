// Keeps the ten catalogues complete: reads every text the sources look up or mark for a later
// lookup, and checks each catalogue of Resources/Strings (the engine's side, keys from
// Sources/PlenwickCore) and Resources/InterfaceStrings (the interface's, keys from
// Sources/PlenwickApp) against them. Prints "<catalogue>: <problem>: <key>" for each problem,
// then one summary line; exits 1 on any problem.
//
//   plenwick-strings-check [--root DIR]     (default: the source tree it was built from)

#include "BenchSupport.h"
#include "Support/Plural.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace {

using namespace plenwick;

enum class Side { engine, interface };

// The quoted texts of the first two columns of the glossary's table under `heading`, row by
// row. None when the glossary or its table cannot be read.
QList<std::pair<QString, QString>> glossaryTable(const QString& root, const QString& heading)
{
    QFile file(root + QStringLiteral("/Resources/Strings/GLOSSARY.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression cells(QStringLiteral("^\\|\\s*\"([^\"]+)\"\\s*\\|\\s*(?:\"([^\"]*)\")?[^|]*\\|"));
    QList<std::pair<QString, QString>> rows;
    bool inTable = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("## ")))
            inTable = line.trimmed() == heading;
        else if (const auto match = cells.match(line); inTable && match.hasMatch())
            rows.append({match.captured(1), match.captured(2)});
    }
    return rows;
}

// The words of the other system's parts an English entry may rewrite for Linux: the left
// column of the glossary's "Linux wording" table, each cell's quoted text.
QStringList linuxWords(const QString& root)
{
    QStringList words;
    for (const auto& [word, reads] : glossaryTable(root, QStringLiteral("## Linux wording")))
        words.append(word);
    return words;
}

// A word or phrase the keys spell otherwise than the program's English does ("cleanup", "the
// clean", read "clean-up", "the clean-up"), from the glossary's "English spelling" table, and
// where a text holds it: as words of their own in any case, with a plural "s", but not as a
// command's own word ("brew cleanup") nor already followed by "-up" ("the clean-up").
struct Spelling {
    QString word;
    QString reads;
    QRegularExpression found;
};

QList<Spelling> englishSpellings(const QString& root)
{
    QList<Spelling> spellings;
    for (const auto& [word, reads] : glossaryTable(root, QStringLiteral("## English spelling")))
        spellings.append({word, reads,
                          QRegularExpression(QStringLiteral("(?<!brew )(?<!\\w)%1s?(?!\\w|-up)")
                                                 .arg(QRegularExpression::escape(word)),
                                             QRegularExpression::CaseInsensitiveOption)});
    return spellings;
}

enum class Call { engine, interface, folder };

// The calls whose first argument, when it is a literal, is a key, and the side each key belongs
// to: an engine lookup is the engine's wherever it is written, a marker belongs to its folder's
// side. The interface's files look texts up as `text`, in the interface's catalogues, and
// `engineText`, in the engine's.
const QList<std::pair<QString, Call>>& keyCalls(Side side)
{
    static const QList<std::pair<QString, Call>> engine{{QStringLiteral("PLENWICK_TEXT"), Call::folder},
                                                        {QStringLiteral("CoreStrings::localizedf"), Call::engine},
                                                        {QStringLiteral("CoreStrings::localized"), Call::engine},
                                                        {QStringLiteral("CoreStrings::counted"), Call::engine},
                                                        {QStringLiteral("InterfaceStrings::localized"),
                                                         Call::interface},
                                                        {QStringLiteral("InterfaceStrings::counted"), Call::interface}};
    static const QList<std::pair<QString, Call>> interface = engine
        + QList<std::pair<QString, Call>>{{QStringLiteral("text"), Call::interface},
                                          {QStringLiteral("engineText"), Call::engine}};
    return side == Side::engine ? engine : interface;
}

bool isSymbolic(const QString& key)
{
    static const QRegularExpression symbolic(QStringLiteral("^(?:[a-z]+\\.[A-Za-z0-9]+|__[A-Za-z0-9]+__)$"));
    return symbolic.match(key).hasMatch();
}

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A small reader of C++ string literals: adjacent literals, the u/u8/U/L prefixes, the usual
// escapes, and a QStringLiteral(…) or QString::fromUtf8(…) wrapper around them.
class LiteralReader {
public:
    explicit LiteralReader(const QString& text) : m_text(text) {}

    // The literal expression at `at`, ending at a ")" or ","; none when something else is there
    // (a variable, a call, a concatenation).
    std::optional<QString> read(qsizetype at) const
    {
        qsizetype i = skipSpace(at);
        for (const QString& wrapper : {QStringLiteral("QStringLiteral"), QStringLiteral("QString::fromUtf8")}) {
            if (m_text.mid(i, wrapper.size()) == wrapper) {
                const qsizetype open = skipSpace(i + wrapper.size());
                if (open < m_text.size() && m_text.at(open) == u'(') {
                    QString value;
                    qsizetype end = 0;
                    if (!literals(open + 1, value, end) || end >= m_text.size() || m_text.at(end) != u')')
                        return std::nullopt;
                    end = skipSpace(end + 1);
                    return closes(end) ? std::optional<QString>(value) : std::nullopt;
                }
            }
        }
        QString value;
        qsizetype end = 0;
        if (!literals(i, value, end) || !closes(end))
            return std::nullopt;
        return value;
    }

private:
    bool closes(qsizetype at) const { return at < m_text.size() && (m_text.at(at) == u')' || m_text.at(at) == u','); }

    qsizetype skipSpace(qsizetype i) const
    {
        while (i < m_text.size()) {
            if (m_text.at(i).isSpace()) {
                ++i;
            } else if (m_text.mid(i, 2) == u"//") {
                while (i < m_text.size() && m_text.at(i) != u'\n')
                    ++i;
            } else if (m_text.mid(i, 2) == u"/*") {
                const qsizetype end = m_text.indexOf(QStringLiteral("*/"), i + 2);
                i = end < 0 ? m_text.size() : end + 2;
            } else {
                break;
            }
        }
        return i;
    }

    // One or more adjacent literals from `i`; `end` is the first character after them and the
    // space that follows.
    bool literals(qsizetype i, QString& value, qsizetype& end) const
    {
        i = skipSpace(i);
        bool any = false;
        while (true) {
            qsizetype start = i;
            for (const char* prefix : {"u8", "u", "U", "L"}) {
                const QString p = QString::fromLatin1(prefix);
                if (m_text.mid(i, p.size()) == p && m_text.mid(i + p.size(), 1) == u"\"") {
                    start = i + p.size();
                    break;
                }
            }
            if (start >= m_text.size() || m_text.at(start) != u'"')
                break;
            qsizetype j = start + 1;
            QByteArray bytes;
            while (j < m_text.size() && m_text.at(j) != u'"') {
                if (m_text.at(j) == u'\n')
                    return false;
                if (m_text.at(j) != u'\\') {
                    bytes += QString(m_text.at(j)).toUtf8();
                    ++j;
                    continue;
                }
                if (++j >= m_text.size())
                    return false;
                const QChar e = m_text.at(j++);
                switch (e.unicode()) {
                case 'n':
                    bytes += '\n';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case '0':
                    bytes += '\0';
                    break;
                case 'x': {
                    qsizetype k = j;
                    while (k < m_text.size() && k < j + 2 && isxdigit(m_text.at(k).toLatin1()))
                        ++k;
                    bytes += char(m_text.mid(j, k - j).toInt(nullptr, 16));
                    j = k;
                    break;
                }
                case 'u':
                case 'U': {
                    const qsizetype digits = e == u'u' ? 4 : 8;
                    const char32_t code = char32_t(m_text.mid(j, digits).toUInt(nullptr, 16));
                    bytes += QString::fromUcs4(&code, 1).toUtf8();
                    j += digits;
                    break;
                }
                default:
                    bytes += QString(e).toUtf8();
                    break;
                }
            }
            if (j >= m_text.size())
                return false;
            value += QString::fromUtf8(bytes);
            any = true;
            i = skipSpace(j + 1);
        }
        end = i;
        return any;
    }

    const QString& m_text;
};

// The text with its comments blanked out (string literals kept), so commented-out calls count
// for nothing.
QString withoutComments(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A quote after a digit separates digits (1'000); any other opens a literal.
        if (c == u'"' || (c == u'\'' && (i == 0 || !out.at(i - 1).isDigit()))) {
            for (++i; i < out.size() && out.at(i) != c && out.at(i) != u'\n'; ++i) {
                if (out.at(i) == u'\\')
                    ++i;
            }
        } else if (out.mid(i, 2) == u"//") {
            while (i < out.size() && out.at(i) != u'\n')
                out[i++] = u' ';
        } else if (out.mid(i, 2) == u"/*") {
            for (; i < out.size() && out.mid(i, 2) != u"*/"; ++i) {
                if (out.at(i) != u'\n')
                    out[i] = u' ';
            }
            if (i + 1 < out.size()) {
                out[i] = u' ';
                out[++i] = u' ';
            }
        }
    }
    return out;
}

struct UsedKeys {
    QSet<QString> engine;
    QSet<QString> interface;
    QSet<QString>& of(Side side) { return side == Side::engine ? engine : interface; }
};

// Every literal key of one source text of `folder`'s side, each added to its own side.
void addKeysOf(const QString& source, Side folder, UsedKeys& keys)
{
    const QString text = withoutComments(source);
    const LiteralReader reader(text);
    for (const auto& [call, owner] : keyCalls(folder)) {
        qsizetype at = 0;
        while ((at = text.indexOf(call, at)) >= 0) {
            const qsizetype after = at + call.size();
            const bool whole = (at == 0 || !isIdentifierChar(text.at(at - 1)))
                && (after >= text.size() || !isIdentifierChar(text.at(after)));
            at = after;
            if (!whole)
                continue;
            qsizetype open = after;
            while (open < text.size() && text.at(open).isSpace())
                ++open;
            if (open >= text.size() || text.at(open) != u'(')
                continue;
            const Side side = owner == Call::folder ? folder : owner == Call::engine ? Side::engine : Side::interface;
            if (const auto key = reader.read(open + 1); key && !key->isEmpty())
                keys.of(side).insert(*key);
        }
    }
}

UsedKeys usedKeys(const QString& root)
{
    UsedKeys keys;
    for (const Side side : {Side::engine, Side::interface}) {
        const QString folder = root
            + (side == Side::engine ? QStringLiteral("/Sources/PlenwickCore") : QStringLiteral("/Sources/PlenwickApp"));
        QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                addKeysOf(QString::fromUtf8(file.readAll()), side, keys);
        }
    }
    for (const QString& key : Plural::keys())
        keys.engine.insert(key);
    keys.interface.insert(QStringLiteral("__probe__"));
    return keys;
}

// The keys of a JSON object's top level in file order, repeats kept: QJsonDocument keeps only
// the last of a repeated key.
QStringList topLevelKeys(const QByteArray& json)
{
    QStringList keys;
    int depth = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const qsizetype start = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            qsizetype next = i + 1;
            while (next < json.size() && QChar(json.at(next)).isSpace())
                ++next;
            if (depth == 1 && next < json.size() && json.at(next) == ':') {
                const auto array = QJsonDocument::fromJson("[" + json.mid(start, i + 1 - start) + "]").array();
                keys.append(array.at(0).toString());
            }
        }
    }
    return keys;
}

// The placeholders of a format, argument by argument: index → conversion ("@", "d", "lld"),
// positional forms resolved. `clash` is set when one argument is read as two kinds.
QMap<int, QString> placeholders(const QString& format, bool* clash = nullptr)
{
    static const QRegularExpression conversion(QStringLiteral("%(?:(\\d+)\\$)?(@|l{0,2}[diu])|%%"));
    QMap<int, QString> found;
    int next = 0;
    auto it = conversion.globalMatch(format);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.captured(0) == u"%%")
            continue;
        const int index = match.capturedLength(1) > 0 ? match.captured(1).toInt() - 1 : next++;
        const QString kind = match.captured(2);
        if (found.contains(index) && found.value(index) != kind && clash)
            *clash = true;
        found.insert(index, kind);
    }
    return found;
}

QStringList formsOf(const QString& language)
{
    QStringList forms;
    for (Plural::Category category : Plural::categories(language))
        forms.append(Plural::categoryName(category));
    return forms;
}

// French sets a no-break space (U+00A0, or the narrow U+202F) before ";", ":", "?" and "!" and
// inside « », so that a line never breaks there: the first place `text` does not, as the problem
// to report, or none. A colon that is no punctuation (a URL's "://", a time's "09:41") and a mark
// right after "?" or "!" ("?!") need none.
std::optional<QString> frenchSpacingFault(const QString& text)
{
    const auto noBreak = [](QChar c) { return c == QChar(0x00A0) || c == QChar(0x202F); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar before = i > 0 ? text.at(i - 1) : QChar();
        const QChar after = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == u';' || c == u':' || c == u'?' || c == u'!') {
            if (c == u':' && (after == u'/' || (before.isDigit() && after.isDigit())))
                continue;
            if (noBreak(before) || before == u'?' || before == u'!')
                continue;
            return QStringLiteral("no no-break space before \"%1\"").arg(c);
        }
        if ((c == u'\u00AB' && !noBreak(after)) || (c == u'\u00BB' && !noBreak(before)))
            return QStringLiteral("no no-break space inside \u00AB \u00BB");
    }
    return std::nullopt;
}

struct Report {
    int problems = 0;
    void add(const QString& catalogue, const QString& problem, const QString& key)
    {
        ++problems;
        // One line per problem, whatever line breaks a key holds.
        QString shown = key;
        shown.replace(u'\n', QStringLiteral("\\n"));
        const QByteArray line =
            (catalogue + QStringLiteral(": ") + problem + QStringLiteral(": ") + shown + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
};

void checkCatalogue(const QString& root, const QString& path, Side side, const QSet<QString>& used,
                    const QStringList& linuxWords, const QList<Spelling>& spellings, Report& report)
{
    const QString name = QDir(root).relativeFilePath(path);
    const QString language = QFileInfo(path).completeBaseName();
    const bool english = language == u"en";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.add(name, QStringLiteral("unreadable"), file.errorString());
        return;
    }
    const QByteArray json = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject()) {
        report.add(name, QStringLiteral("not a JSON object"), error.errorString());
        return;
    }
    const QJsonObject object = document.object();

    QSet<QString> seen;
    for (const QString& key : topLevelKeys(json)) {
        if (seen.contains(key))
            report.add(name, QStringLiteral("duplicate key"), key);
        seen.insert(key);
    }

    QStringList expected;
    for (const QString& key : used) {
        if (!english || isSymbolic(key))
            expected.append(key);
    }
    // Counted phrases live on the engine's side only.
    if (side == Side::interface)
        expected.removeIf([](const QString& key) { return key.startsWith(u"count."); });
    expected.sort();
    for (const QString& key : expected) {
        if (!object.contains(key))
            report.add(name, QStringLiteral("missing key"), key);
    }

    // What an English reader is shown of each key the sources use, every counted form included
    // (the key itself where the catalogue gives nothing): never a word the program spells
    // otherwise.
    if (english) {
        QStringList shownKeys(used.begin(), used.end());
        shownKeys.sort();
        for (const QString& key : shownKeys) {
            const QJsonValue value = object.value(key);
            QStringList shown;
            if (value.isObject()) {
                for (const QJsonValue& form : value.toObject())
                    shown.append(form.toString());
            } else if (value.isString()) {
                shown.append(value.toString());
            } else if (!isSymbolic(key)) {
                shown.append(key);
            }
            for (const Spelling& spelling : spellings) {
                if (std::any_of(shown.begin(), shown.end(),
                                [&spelling](const QString& text) { return text.contains(spelling.found); }))
                    report.add(name,
                               QStringLiteral("English text spells \"%1\" (write \"%2\")")
                                   .arg(spelling.word, spelling.reads),
                               key);
            }
        }
    }

    QStringList keys = object.keys();
    keys.sort();
    const QStringList forms = formsOf(language);
    const bool french = language == u"fr" || language.startsWith(u"fr-");
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (french) {
            // Each text the key holds, every counted form of it included: one problem per key.
            QStringList texts{value.toString()};
            for (const QJsonValue& form : value.toObject())
                texts.append(form.toString());
            for (const QString& text : texts) {
                if (const auto fault = frenchSpacingFault(text)) {
                    report.add(name, *fault, key);
                    break;
                }
            }
        }
        const bool counted = key.startsWith(u"count.");
        if (!used.contains(key) || (counted && side == Side::interface)) {
            report.add(name, QStringLiteral("unused key"), key);
            continue;
        }
        // A sentence whose words follow a number gives its forms as a counted phrase does; the
        // English catalogue holds the singulars its keys cannot.
        const bool countedSentence = !counted && value.isObject();
        if (english && !isSymbolic(key) && !countedSentence
            && std::none_of(linuxWords.begin(), linuxWords.end(),
                            [&key](const QString& word) { return key.contains(word); })
            && std::none_of(spellings.begin(), spellings.end(),
                            [&key](const Spelling& spelling) { return key.contains(spelling.found); })) {
            report.add(name, QStringLiteral("English entry rewrites no Linux word"), key);
            continue;
        }
        if (countedSentence) {
            const QJsonObject given = value.toObject();
            const QMap<int, QString> expectedPlaceholders = placeholders(key);
            for (const QString& form : forms) {
                if (!given.contains(form))
                    report.add(name, QStringLiteral("plural form \"%1\" missing").arg(form), key);
            }
            for (auto it = given.begin(); it != given.end(); ++it) {
                const QString text = it.value().toString();
                bool clash = false;
                if (!forms.contains(it.key()))
                    report.add(name, QStringLiteral("plural form \"%1\" never used").arg(it.key()), key);
                else if (!it.value().isString())
                    report.add(name, QStringLiteral("not a text"), key);
                // A phrase without placeholders may say nothing for some counts ("between them"
                // after one project).
                else if (text.isEmpty() && !expectedPlaceholders.isEmpty())
                    report.add(name, QStringLiteral("empty value"), key);
                else if (!text.isEmpty() && (placeholders(text, &clash) != expectedPlaceholders || clash))
                    report.add(name, QStringLiteral("plural form \"%1\" placeholder mismatch").arg(it.key()), key);
            }
            continue;
        }
        if (counted) {
            const QJsonObject given = value.toObject();
            for (const QString& form : forms) {
                if (!given.contains(form))
                    report.add(name, QStringLiteral("plural form \"%1\" missing").arg(form), key);
            }
            for (auto it = given.begin(); it != given.end(); ++it) {
                const QString text = it.value().toString();
                if (!forms.contains(it.key()))
                    report.add(name, QStringLiteral("plural form \"%1\" never used").arg(it.key()), key);
                else if (text.isEmpty())
                    report.add(name, QStringLiteral("empty value"), key);
                else if (const auto found = placeholders(text);
                         found.size() != 1 || found.firstKey() != 0 || found.first() == u"@")
                    report.add(name, QStringLiteral("plural form \"%1\" without one count placeholder").arg(it.key()),
                               key);
            }
            continue;
        }
        if (!value.isString()) {
            report.add(name, QStringLiteral("not a text"), key);
            continue;
        }
        const QString text = value.toString();
        if (text.isEmpty()) {
            report.add(name, QStringLiteral("empty value"), key);
            continue;
        }
        if (isSymbolic(key))
            continue;
        bool clash = false;
        if (placeholders(text, &clash) != placeholders(key) || clash)
            report.add(name, QStringLiteral("placeholder mismatch"), key);
    }
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-strings-check [--root DIR]\n"
    "Checks the ten string catalogues of the source tree DIR (default the one it was built\n"
    "from) against the keys the sources use; exits 1 on any problem.\n";

int main(int argc, char** argv)
{
    QString root = QStringLiteral(PLENWICK_SOURCE_ROOT);
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--root"))
            root = QFile::decodeName(arguments.value());
        else
            arguments.unknown();
    }
    QCoreApplication app(argc, argv);
    root = QDir(root).absolutePath();

    Report report;
    int catalogues = 0;
    const std::pair<Side, const char*> sides[] = {{Side::engine, "Resources/Strings"},
                                                  {Side::interface, "Resources/InterfaceStrings"}};
    const UsedKeys used = usedKeys(root);
    const QStringList words = linuxWords(root);
    if (words.isEmpty())
        report.add(QStringLiteral("Resources/Strings/GLOSSARY.md"), QStringLiteral("no Linux wording table"),
                   QString());
    const QList<Spelling> spellings = englishSpellings(root);
    if (spellings.isEmpty())
        report.add(QStringLiteral("Resources/Strings/GLOSSARY.md"), QStringLiteral("no English spelling table"),
                   QString());
    for (const auto& [side, folder] : sides) {
        const QDir dir(root + u'/' + QString::fromLatin1(folder));
        for (const QString& entry : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            checkCatalogue(root, dir.filePath(entry), side, side == Side::engine ? used.engine : used.interface, words,
                           spellings, report);
            ++catalogues;
        }
    }
    const QByteArray summary = QStringLiteral("%1 problem%2 in %3 catalogues\n")
                                   .arg(report.problems)
                                   .arg(report.problems == 1 ? QString() : QStringLiteral("s"))
                                   .arg(catalogues)
                                   .toUtf8();
    std::fwrite(summary.constData(), 1, size_t(summary.size()), stdout);
    return report.problems == 0 ? 0 : 1;
}
