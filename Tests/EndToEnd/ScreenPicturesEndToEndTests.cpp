// The screens program's pictures are the same bytes whatever it drew before them: the smallest
// window's Projects screen in Portuguese, drawn alone, matches the same picture drawn at the end
// of every screen in every language (where the fonts it shares with the screens before it have
// been drawn at two densities, and some dropped by Qt's font cache and made again); a picture
// after one that chose another language is in its own; and a picture in a language says its
// words, a receipt's entry included.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int drawScreens(const QString& folder, const QStringList& names)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral(PLENWICK_SCREENS), QStringList{folder} + names);
    if (!process.waitForFinished(240'000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The lines the screens program prints, words included, for the pictures of `names`; nothing when
// it failed.
QList<QJsonObject> drawScreensWithWords(const QString& folder, const QStringList& names)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(PLENWICK_SCREENS), QStringList{QStringLiteral("--words"), folder} + names);
    if (!process.waitForFinished(240'000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QList<QJsonObject> lines;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

// `key` as the engine's catalogue of `language` gives it (English: the key).
QString engineText(const QString& language, const QString& key)
{
    if (language == QLatin1String("en"))
        return key;
    QFile file(QStringLiteral(PLENWICK_SOURCE_DIR "/Resources/Strings/%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toString();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ScreenPicturesEndToEnd, APictureIsTheSameBytesWhateverWasDrawnBeforeIt)
{
    QTemporaryDir everything;
    QTemporaryDir alone;
    ASSERT_TRUE(everything.isValid() && alone.isValid());
    ASSERT_EQ(drawScreens(everything.path(), {QStringLiteral("smallest")}), 0);
    const QStringList states{QStringLiteral("smallest-window-projects-pt-PT"),
                             QStringLiteral("smallest-projects-pt-PT")};
    for (const QString& state : states) {
        SCOPED_TRACE(qPrintable(state));
        const QString folder = alone.filePath(state);
        ASSERT_EQ(drawScreens(folder, {state}), 0);
        for (const QString& appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
            const QString file =
                QStringLiteral("smallest-%1-%2.png").arg(state.mid(QStringLiteral("smallest-").size()), appearance);
            const QByteArray drawnAlone = contents(QDir(folder).filePath(file));
            ASSERT_FALSE(drawnAlone.isEmpty()) << qPrintable(file);
            EXPECT_TRUE(drawnAlone == contents(QDir(everything.path()).filePath(file)))
                << qPrintable(file) << " differs from the one drawn after every other screen";
        }
    }
}

// A picture that changes the program's language (Settings' "changed" picks Português) leaves
// none of it to the pictures after it: the one drawn next is in English, byte for byte as alone.
TEST(ScreenPicturesEndToEnd, ALanguageChosenInAPictureStaysInIt)
{
    QTemporaryDir after;
    QTemporaryDir alone;
    ASSERT_TRUE(after.isValid() && alone.isValid());
    const QString next = QStringLiteral("settings-engineNotAsked");
    ASSERT_EQ(drawScreens(after.path(), {QStringLiteral("settings-changed"), next}), 0);
    ASSERT_EQ(drawScreens(alone.path(), {next}), 0);
    for (const QString& appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
        const QString file = QStringLiteral("%1-%2.png").arg(next, appearance);
        const QByteArray drawnAlone = contents(QDir(alone.path()).filePath(file));
        ASSERT_FALSE(drawnAlone.isEmpty()) << qPrintable(file);
        EXPECT_TRUE(drawnAlone == contents(QDir(after.path()).filePath(file)))
            << qPrintable(file) << " differs after Settings' changed state";
    }
}

// The done sheet of a prune nothing of which was counted names its entry in the language of the
// picture, as a clean-up in that language records it, where it wrote the English "Build cache"
// into every language.
TEST(ScreenPicturesEndToEnd, ADoneSheetInALanguageNamesItsEntryInThatLanguage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList languages{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
                                QStringLiteral("pt-PT")};
    QStringList names;
    for (const QString& language : languages)
        names.append(QStringLiteral("cleanup-doneNotCounted-") + language);
    const QList<QJsonObject> lines = drawScreensWithWords(folder.path(), names);
    ASSERT_EQ(lines.size(), 2 * languages.size());
    for (const QJsonObject& line : lines) {
        const QString language = line.value(QStringLiteral("language")).toString();
        SCOPED_TRACE(qPrintable(line.value(QStringLiteral("file")).toString()));
        const QString title = engineText(language, QStringLiteral("Build cache"));
        const QString note =
            engineText(language,
                       QStringLiteral(
                           "%@ said it freed more than Plenwick measured, and gave no answer when asked again."))
                .replace(QStringLiteral("%@"), QStringLiteral("docker"));
        ASSERT_FALSE(title.isEmpty() || note.isEmpty()) << qPrintable(language);
        bool named = false;
        for (const QJsonValue& word : line.value(QStringLiteral("words")).toArray()) {
            const QString text = word.toString();
            named =
                named || (text.contains(QStringLiteral(" · ") + title + QStringLiteral(" — ")) && text.endsWith(note));
            if (language != QLatin1String("en")) {
                EXPECT_FALSE(text.contains(QStringLiteral("Build cache"))) << qPrintable(text);
            }
        }
        EXPECT_TRUE(named) << "no line names " << qPrintable(title) << " with " << qPrintable(note);
    }
}

} // namespace
