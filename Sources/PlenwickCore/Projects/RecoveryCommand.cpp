/*
 * Builds and displays recovery command lines. Each word is quoted for a POSIX shell only when it
 * holds a character outside a small ASCII set.
 */
#include "Projects/RecoveryCommand.h"

namespace plenwick {

namespace {

bool isPlainCharacter(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
        return true;
    static const QString others = QStringLiteral("_@%+=:,./-");
    // The `c < 0x80` test keeps a non-ASCII scalar from being cut down to a UTF-16 unit that
    // matches by accident.
    return c < 0x80 && others.contains(QChar(char16_t(c)));
}

} // namespace

QString RecoveryCommand::shellQuoted(const QString& word)
{
    // An empty word is never plain, so it shows as `''` and stays one word.
    bool plain = !word.isEmpty();
    for (const char32_t c : word.toUcs4()) {
        if (!isPlainCharacter(c)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return word;
    QString quoted = word;
    // Example: "it's" becomes 'it'\''s', which closes the quote, adds an escaped quote and opens a
    // new one.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString RecoveryCommand::display() const
{
    QStringList words{shellQuoted(executable)};
    for (const QString& argument : arguments)
        words.append(shellQuoted(argument));
    return words.join(u' ');
}

RecoveryCommand RecoveryCommand::gitWithOperand(const QStringList& subcommand, const QString& operand)
{
    QStringList arguments = subcommand;
    // Example: operand "-x" with subcommand "push" gives "git push -- -x".
    if (operand.startsWith(u'-'))
        arguments.append(QStringLiteral("--"));
    arguments.append(operand);
    return RecoveryCommand{QStringLiteral("git"), arguments};
}

} // namespace plenwick
