// The install as a desktop user gets it: `cmake --install` of this build into a prefix of its
// own (with a space in its path, as a user's folder may have), the program and its tool
// supervisor where the program finds it, a desktop entry and software-centre entry that the
// desktop's own validators accept, the icon in every size the entry names, and the installed
// program answering the locale probe. And what the install takes is all built by building the
// program, as `scripts/run` does, or the install stops before it copies anything.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral(PLENWICK_APP_ID);

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome result;
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not finish");
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The value of `key` in the desktop entry's main group, as written.
QString entryValue(const QString& entry, const QString& key)
{
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) + QStringLiteral("=(.*)$"),
                                  QRegularExpression::MultilineOption);
    return line.match(entry).captured(1);
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        ASSERT_TRUE(folder->isValid());
        prefix = folder->filePath(QStringLiteral("a prefix"));
        installed =
            run(QStringLiteral(PLENWICK_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(PLENWICK_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(installed.status, 0) << installed.out.toStdString() << installed.err.toStdString();
    }

    static QString at(const QString& relative) { return prefix + u'/' + relative; }
    static QString entryPath() { return at(QStringLiteral("share/applications/") + kId + QStringLiteral(".desktop")); }

    static inline QTemporaryDir* folder = nullptr;
    static inline QString prefix;
    static inline Outcome installed;
};

TEST_F(Install, PutsTheProgramAndItsSupervisorWhereTheProgramLooks)
{
    EXPECT_TRUE(isExecutableFile(at(QStringLiteral("bin/plenwick"))));
    // Beside the program's folder, in the installed helper folder: where the engine looks first
    // after the program's own folder.
    EXPECT_TRUE(isExecutableFile(at(QStringLiteral("libexec/plenwick/plenwick-tool-supervisor"))));
}

TEST_F(Install, TheDesktopEntryValidatesAndStartsTheInstalledProgram)
{
    const Outcome validation = run(QStringLiteral("desktop-file-validate"), {entryPath()});
    EXPECT_EQ(validation.status, 0) << validation.out.toStdString();
    // Hints are advice (two main categories are what the program is); errors and warnings fail.
    EXPECT_FALSE(validation.out.contains(QStringLiteral("error:"))
                 || validation.out.contains(QStringLiteral("warning:")))
        << validation.out.toStdString();

    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    // The prefix holds a space: the path is quoted, as the Exec key requires.
    EXPECT_EQ(entryValue(entry, QStringLiteral("Exec")), u'"' + at(QStringLiteral("bin/plenwick")) + u'"');
    EXPECT_EQ(entryValue(entry, QStringLiteral("Icon")), kId);
    EXPECT_EQ(entryValue(entry, QStringLiteral("StartupWMClass")), QStringLiteral("Plenwick"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Categories")), QStringLiteral("System;Utility;"));
    for (const QString& language :
         {QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("pt_PT")}) {
        SCOPED_TRACE(language.toStdString());
        EXPECT_EQ(entryValue(entry, QStringLiteral("Name[%1]").arg(language)), QStringLiteral("Plenwick"));
        const QString comment = entryValue(entry, QStringLiteral("Comment[%1]").arg(language));
        EXPECT_FALSE(comment.isEmpty());
        EXPECT_NE(comment, entryValue(entry, QStringLiteral("Comment")));
    }
}

TEST_F(Install, TheSoftwareCentreEntryValidatesAndNamesTheDesktopEntry)
{
    const QString metainfo = at(QStringLiteral("share/metainfo/") + kId + QStringLiteral(".metainfo.xml"));
    const Outcome validation =
        run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(validation.status, 0) << validation.out.toStdString() << validation.err.toStdString();
    QFile file(metainfo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<id>") + kId + QStringLiteral("</id>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<launchable type=\"desktop-id\">") + kId
                              + QStringLiteral(".desktop</launchable>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<caption xml:lang=\"de\">")));
    // The whole tree: the entry it launches and the icon it shows are where it says.
    const Outcome tree =
        run(QStringLiteral("appstreamcli"), {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), prefix});
    EXPECT_EQ(tree.status, 0) << tree.out.toStdString() << tree.err.toStdString();
}

TEST_F(Install, TheIconIsInTheThemeInEverySizeDesktopsAskFor)
{
    const QString svg = at(QStringLiteral("share/icons/hicolor/scalable/apps/") + kId + QStringLiteral(".svg"));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<svg "));
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(size);
        const QImage icon(
            at(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kId + QStringLiteral(".png")));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        // Drawn, not empty: the tile's middle is opaque and its corner clear.
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    }
}

TEST_F(Install, TheInstalledProgramAnswersTheLocaleProbe)
{
    // A home of its own: the probe must not need, nor touch, the user's.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de:en"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Outcome probe = run(at(QStringLiteral("bin/plenwick")), {QStringLiteral("--probe-locale")}, environment);
    EXPECT_EQ(probe.status, 0) << probe.err.toStdString();
    EXPECT_EQ(probe.out.toStdString(), "de,en de\n");
}

// The files under the build folder that the install rules copy, relative to it; a folder they
// copy whole stands for the files the build makes in it. Read from the install scripts CMake
// generated, the same that `cmake --install` runs.
QStringList builtFilesTheInstallTakes(const QString& build, const QStringList& outputs)
{
    QStringList taken;
    const QRegularExpression files(QStringLiteral("FILES((?:\\s+\"[^\"]+\")+)"));
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    QDirIterator scripts(build, {QStringLiteral("cmake_install.cmake")}, QDir::Files, QDirIterator::Subdirectories);
    while (scripts.hasNext()) {
        QFile script(scripts.next());
        if (!script.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(script.readAll());
        for (auto rule = files.globalMatch(text); rule.hasNext();) {
            for (auto path = quoted.globalMatch(rule.next().captured(1)); path.hasNext();) {
                const QString file = path.next().captured(1);
                if (!file.startsWith(build + u'/'))
                    continue;
                const QString relative = file.mid(build.size() + 1);
                if (outputs.contains(relative)) {
                    taken.append(relative);
                    continue;
                }
                for (const QString& output : outputs) {
                    if (output.startsWith(relative + u'/'))
                        taken.append(output);
                }
            }
        }
    }
    taken.removeDuplicates();
    return taken;
}

// One line per entry of what `ninja -t TOOL ARGUMENTS` prints in the build folder.
QStringList ninjaTool(const QStringList& arguments)
{
    const Outcome outcome =
        run(QStringLiteral(PLENWICK_MAKE_PROGRAM),
            QStringList{QStringLiteral("-C"), QStringLiteral(PLENWICK_BUILD_DIR), QStringLiteral("-t")} + arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    return outcome.out.split(u'\n', Qt::SkipEmptyParts);
}

TEST(InstallSet, BuildingTheProgramBuildsAllTheInstallTakesAndTheInstallChecksForAllOfIt)
{
    if (QStringLiteral(PLENWICK_GENERATOR) != QStringLiteral("Ninja"))
        GTEST_SKIP() << "reads the build's Ninja files";
    const QString build = QDir::cleanPath(QStringLiteral(PLENWICK_BUILD_DIR));
    QStringList outputs;
    for (const QString& line : ninjaTool({QStringLiteral("targets"), QStringLiteral("all")}))
        outputs.append(line.section(QStringLiteral(": "), 0, 0));
    const QStringList taken = builtFilesTheInstallTakes(build, outputs);
    // The program, its supervisor and the icon's nine files at least: the reading found the rules.
    ASSERT_GE(taken.size(), 11) << taken.join(u' ').toStdString();
    EXPECT_TRUE(taken.contains(QStringLiteral("bin/plenwick-tool-supervisor")));

    // What building the program alone (scripts/run's one target) makes: every file in the graph
    // of what it needs, as Ninja draws it.
    QSet<QString> made;
    const QRegularExpression node(QStringLiteral("\\[label=\"([^\"]+)\"\\]"));
    for (const QString& line : ninjaTool({QStringLiteral("graph"), QStringLiteral("plenwick")})) {
        if (const auto match = node.match(line); match.hasMatch())
            made.insert(match.captured(1));
    }
    QFile guard(build + QStringLiteral("/cmake_install.cmake"));
    ASSERT_TRUE(guard.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(guard.readAll());
    for (const QString& file : taken) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(made.contains(file));
        // The install's first step looks for it before anything is copied.
        EXPECT_TRUE(script.contains(u'"' + build + u'/' + file + u'"'));
    }
    // And does so first, before the subfolders' rules.
    const qsizetype check = script.indexOf(QStringLiteral("Nothing was installed"));
    EXPECT_GT(check, 0);
    EXPECT_LT(check, script.indexOf(QStringLiteral("include(")));
}

} // namespace
