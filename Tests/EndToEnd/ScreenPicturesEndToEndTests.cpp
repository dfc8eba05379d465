// The screens program's pictures are the same bytes whatever it drew before them: the smallest
// window's Projects screen in Portuguese, drawn alone, matches the same picture drawn at the end
// of every screen in every language (where the fonts it shares with the screens before it have
// been drawn at two densities, and some dropped by Qt's font cache and made again); and a
// picture after one that chose another language is in its own.
#include <QByteArray>
#include <QDir>
#include <QFile>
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

} // namespace
