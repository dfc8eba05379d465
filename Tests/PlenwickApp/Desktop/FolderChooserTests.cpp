#include "Desktop/FolderChooser.h"

#include "Support/AppFixture.h"
#include "Support/WidgetTestKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace plenwick {
namespace {

// The file dialog keeps its own settings in the home folder: a temporary one.
class FolderChooserTest : public testkit::WidgetTest {
protected:
    testkit::HomeEnvironment environment;
};

TEST_F(FolderChooserTest, TheDialogOffersOneFolderWithTheCallersTitleAndAcceptLabel)
{
    QTemporaryDir start;
    ASSERT_TRUE(start.isValid());
    const std::unique_ptr<QFileDialog> dialog(
        DialogFolderChooser::makeDialog(nullptr, {QStringLiteral("Choose a folder to compare"), QStringLiteral("Compare"),
                                                  start.path()}));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("folderChooser"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a folder to compare"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Compare"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory); // one folder, never several
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontResolveSymlinks));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(start.path()).canonicalPath());
    EXPECT_TRUE(dialog->isModal());

    // Without a label of the caller's the dialog keeps its own.
    const std::unique_ptr<QFileDialog> plain(
        DialogFolderChooser::makeDialog(nullptr, {QStringLiteral("Choose"), QString(), start.path()}));
    EXPECT_FALSE(plain->labelText(QFileDialog::Accept).isEmpty());
}

// Answers the chooser's dialog as soon as it shows: `answer` gets it, the test's hands, and is
// asked again until it says it answered (the dialog lists its folder on a thread of its own, so
// what it can select may come a little later).
void answerTheDialog(std::function<bool(QFileDialog&)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("folderChooser") || !dialog->isVisible())
            return;
        if (!answer(*dialog))
            return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

TEST_F(FolderChooserTest, ChoosingGivesTheFolderAsPickedAndCancellingGivesNone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("real/inner")));
    const QString link = root.filePath(QStringLiteral("shortcut"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("real")), link));
    const std::shared_ptr<FolderChooser> chooser = FolderChooser::standard();
    const FolderChooser::Request request{QStringLiteral("Choose"), QStringLiteral("Compare"), root.path()};

    // A link is given as the link, not where it leads.
    int tries = 0;
    answerTheDialog([&](QFileDialog& dialog) {
        // Only a listed entry can be selected; after five seconds the answer is checked as it is.
        const auto* listing = dialog.findChild<QFileSystemModel*>();
        if ((!listing || !listing->index(link).isValid()) && ++tries < 500)
            return false;
        dialog.selectFile(link);
        QMetaObject::invokeMethod(&dialog, "accept"); // as the accept button does
        return true;
    });
    EXPECT_EQ(chooser->chooseFolder(nullptr, request), std::optional<QString>(link));

    answerTheDialog([](QFileDialog& dialog) {
        dialog.reject();
        return true;
    });
    EXPECT_EQ(chooser->chooseFolder(nullptr, request), std::nullopt);

    // The dialog goes with its answer: nothing is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace plenwick
