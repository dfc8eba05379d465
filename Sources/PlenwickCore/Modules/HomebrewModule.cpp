#include "Modules/HomebrewModule.h"

#include <QRegularExpression>
#include <QSet>

#include <charconv>

namespace plenwick {

namespace {

const QString kHeaderMarker = QStringLiteral("Would autoremove ");

bool isLineBreak(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isHorizontalSpace(QChar ch)
{
    return ch == u'\t' || ch.category() == QChar::Separator_Space;
}

QString trimHorizontal(const QString& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalSpace(line.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

// Every line break character ends a line, so "\r\n" leaves an empty line between the two.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines.append(trimHorizontal(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    lines.append(trimHorizontal(text.mid(start)));
    return lines;
}

// A decimal whole number with an optional sign.
std::optional<qint64> parseCount(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const bool plus = bytes.startsWith('+');
    if (plus)
        bytes.remove(0, 1);
    if (bytes.isEmpty() || (plus && bytes.startsWith('-')))
        return std::nullopt;
    qint64 number = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, number, 10);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return number;
}

// One to three "/"-separated segments of ASCII letters, digits and "+_.@-", each beginning with
// a letter or digit: no segment can be "." or "..", so the last one names a folder inside the
// Cellar and nowhere else.
const QRegularExpression& packageNamePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("^[a-zA-Z0-9][a-zA-Z0-9+_.@-]*(/[a-zA-Z0-9][a-zA-Z0-9+_.@-]*){0,2}$")));
    return pattern;
}

} // namespace

std::optional<QStringList> HomebrewModule::parseAutoremove(const QString& output)
{
    const QStringList lines = splitLines(output);
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(kHeaderMarker)) {
            header = i;
            break;
        }
    }
    if (header < 0) {
        if (output.trimmed().isEmpty())
            return QStringList();
        return std::nullopt;
    }

    const QStringList words = lines.at(header).split(kHeaderMarker).last().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const std::optional<qint64> count = parseCount(words.first());
    if (!count || *count <= 0)
        return std::nullopt;

    QStringList names;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            names.append(lines.at(i));
    }
    if (names.size() != *count || QSet<QString>(names.begin(), names.end()).size() != names.size())
        return std::nullopt;
    for (const QString& name : names) {
        if (!packageNamePattern().match(name).hasMatch())
            return std::nullopt;
    }
    return names;
}

} // namespace plenwick
