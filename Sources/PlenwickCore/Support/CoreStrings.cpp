#include "Support/CoreStrings.h"

#include <QMutex>

namespace plenwick::CoreStrings {

namespace {
QMutex overrideLock;
std::optional<QString> overrideValue;
} // namespace

QString localized(const QString& key)
{
    return key;
}

QString localized(const QString& key, const QList<FormatArg>& args)
{
    return format(localized(key), args);
}

QString format(const QString& format, const QList<FormatArg>& args)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QStringView rest = QStringView(format).mid(i + 1);
        qsizetype len = 0;
        if (rest.startsWith(u'@') || rest.startsWith(u'd'))
            len = 1;
        else if (rest.startsWith(u"lld"))
            len = 3;
        else if (rest.startsWith(u'%')) {
            out += u'%';
            ++i;
            continue;
        }
        if (len == 0 || next >= args.size()) {
            out += c;
            continue;
        }
        out += args.at(next++).text();
        i += len;
    }
    return out;
}

std::optional<QString> overrideLanguage()
{
    QMutexLocker locker(&overrideLock);
    return overrideValue;
}

void setOverrideLanguage(const std::optional<QString>& language)
{
    QMutexLocker locker(&overrideLock);
    overrideValue = language;
}

} // namespace plenwick::CoreStrings
