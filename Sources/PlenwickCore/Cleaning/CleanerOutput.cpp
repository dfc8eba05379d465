// The readers of what a removal command printed, and the choice of what to watch for while it
// runs. The patterns keep the meaning they have in ICU's syntax, which Qt's engine spells
// differently: ICU's \s is [\t\n\f\r\p{Z}], its \b ends a word by Unicode's word characters,
// and its $ also matches before one line terminator (CR, LF, CR LF, …) that ends the text.

#include "Cleaning/Cleaner.h"

#include "Modules/DockerUsage.h"
#include "Support/CoreStrings.h"
#include "Support/TextTrim.h"

#include <QRegularExpression>

namespace plenwick {

namespace {

#define ICU_SPACE "[\\t\\n\\f\\r\\p{Z}]"
#define ICU_WORD_END "(?![\\p{L}\\p{Nl}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}])"
#define ICU_END "(?=(?:\\r\\n|[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}])?\\z)"

const QRegularExpression& zeroPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^0([.]0+)?" ICU_SPACE "*[A-Za-z]*" ICU_END),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& errorPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(npm" ICU_SPACE "+)?(error|fatal)" ICU_WORD_END
                                                           "|^npm" ICU_SPACE "+ERR!"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& warningPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(npm" ICU_SPACE "+)?warn(ing)?" ICU_WORD_END),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

#undef ICU_SPACE
#undef ICU_WORD_END
#undef ICU_END

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isLauncher(const QString& name)
{
    return name == QLatin1String("env") || name == QLatin1String("xcrun");
}

} // namespace

QString Cleaner::uvCacheInUse()
{
    return CoreStrings::localized(QStringLiteral("uv's cache is in use by another uv process, such as a uv run that is "
                                                 "still running. Stop it, then clean again."));
}

QString Cleaner::toolName(const QString& executable, const QStringList& arguments)
{
    const QString last = executable.mid(executable.lastIndexOf(u'/') + 1);
    if (isLauncher(last))
        return arguments.isEmpty() ? QString() : arguments.first();
    return last;
}

QStringList Cleaner::waitingPhrases(const QString& tool)
{
    if (tool == QLatin1String("uv"))
        return {QStringLiteral("Cache is currently in-use")};
    return {};
}

std::optional<quint64> Cleaner::reclaimedBytes(const QString& standardOutput)
{
    static const QString phrase = QStringLiteral("reclaimed space:");
    for (const QString& line : standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(phrase, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // Only the first line that names reclaimed space counts.
        const QString amount = trimmedSpacesAndTabs(line.mid(at + phrase.size()));
        const quint64 bytes = DockerUsage::parseBytes(amount);
        if (bytes != 0)
            return bytes;
        if (zeroPattern().match(amount).hasMatch())
            return 0;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<quint64> Cleaner::reportedFreed(const QString& tool, const QStringList& arguments,
                                              const QString& standardOutput)
{
    if (tool != QLatin1String("docker"))
        return reclaimedBytes(standardOutput);
    // Docker prints above its total what the engine names (a deleted image, a cache record), and
    // an engine's names may hold line breaks and any text: a line that only mentions reclaimed
    // space may be the engine's. So only a line that begins with the total of the command that
    // ran counts: the client's "Total reclaimed space: …", and for the build cache's prune, which
    // the client hands to its builder plugin where one is installed, the plugin's "Total:", a tab
    // and the size. Two such lines that disagree, or one that names no size, say nothing sure.
    QStringList totals{QStringLiteral("Total reclaimed space:")};
    if (arguments.value(0) == QLatin1String("builder"))
        totals.append(QStringLiteral("Total:"));
    std::optional<quint64> agreed;
    for (const QString& line : standardOutput.split(u'\n', Qt::SkipEmptyParts)) {
        for (const QString& phrase : std::as_const(totals)) {
            if (!line.startsWith(phrase))
                continue;
            const QString amount = trimmedSpacesAndTabs(line.mid(phrase.size()));
            const quint64 bytes = DockerUsage::parseBytes(amount);
            if (bytes == 0 && !zeroPattern().match(amount).hasMatch())
                return std::nullopt;
            if (agreed && agreed != bytes)
                return std::nullopt;
            agreed = bytes;
        }
    }
    return agreed;
}

std::optional<QString> Cleaner::failureReason(const QString& standardError)
{
    // Every newline character ends a line, so CR LF leaves an empty line behind each line.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < standardError.size(); ++i) {
        if (isNewline(standardError.at(i))) {
            lines.append(standardError.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(standardError.mid(start));

    std::optional<qsizetype> picked;
    std::optional<qsizetype> firstNonWarning;
    std::optional<qsizetype> firstCandidate;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = trimmedSpacesAndTabs(lines.at(i));
        if (trimmed.isEmpty())
            continue;
        if (!firstCandidate)
            firstCandidate = i;
        if (errorPattern().match(trimmed).hasMatch()) {
            picked = i;
            break;
        }
        if (!firstNonWarning && !warningPattern().match(trimmed).hasMatch())
            firstNonWarning = i;
    }
    if (!firstCandidate)
        return std::nullopt;
    const qsizetype chosen = picked ? *picked : firstNonWarning ? *firstNonWarning : *firstCandidate;

    QStringList reason{trimmedSpacesAndTabs(lines.at(chosen))};
    constexpr int kMaxContinuation = 5;
    for (qsizetype i = chosen + 1; i < lines.size() && reason.size() <= kMaxContinuation; ++i) {
        const QString& line = lines.at(i);
        const QString trimmed = trimmedSpacesAndTabs(line);
        if (trimmed.isEmpty() || !(line.startsWith(u' ') || line.startsWith(u'\t')))
            break;
        reason.append(trimmed);
    }
    return reason.join(u'\n');
}

QString firstLine(const QString& text)
{
    const QStringList pieces = text.split(u'\n', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return text;
    return trimmedSpacesAndTabs(pieces.first());
}

} // namespace plenwick
