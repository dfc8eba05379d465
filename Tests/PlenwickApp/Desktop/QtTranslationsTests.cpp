// Qt's own words in the interface's language: the key names of shortcut captions.
#include "Desktop/QtTranslations.h"

#include "Support/WidgetTestKit.h"

#include <QFileInfo>
#include <QKeySequence>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class QtWords : public testkit::WidgetTest {
protected:
    void TearDown() override { QtTranslations::install(QString()); }

    static QString caption(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }
};

TEST_F(QtWords, ShortcutCaptionsNameTheKeysAsTheInterfacesLanguageDoes)
{
    ASSERT_TRUE(QFileInfo::exists(QtTranslations::folder() + QStringLiteral("/qtbase_de.qm")))
        << "Qt's catalogues are missing: scripts/setup installs them";
    struct Case {
        const char* language;
        bool installed;
        const char* scanAgain;
    };
    const Case cases[] = {
        {"de", true, "Strg+R"},
        {"fr", true, "Ctrl+R"},
        // Spanish desktops write the control key short, as the others do.
        {"es", true, "Ctrl+R"},
        // Qt has Brazilian words only, which European Portuguese never takes.
        {"pt-PT", false, "Ctrl+R"},
        {"en", false, "Ctrl+R"},
        {"", false, "Ctrl+R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(QtTranslations::install(QString::fromLatin1(c.language)), c.installed);
        EXPECT_EQ(caption(QKeySequence(Qt::CTRL | Qt::Key_R)), QString::fromUtf8(c.scanAgain));
    }
    // Only the control key takes the desktops' word; Qt's other Spanish key names stay.
    QtTranslations::install(QStringLiteral("es"));
    EXPECT_EQ(caption(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)), QString::fromUtf8("Ctrl+Mayúsculas+K"));
    // One at a time: German after Spanish leaves no Spanish behind, and back to English leaves none.
    QtTranslations::install(QStringLiteral("de"));
    EXPECT_EQ(caption(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)), QStringLiteral("Strg+Umschalt+K"));
    QtTranslations::install(QStringLiteral("en"));
    EXPECT_EQ(caption(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)), QStringLiteral("Ctrl+Shift+K"));
}

} // namespace
} // namespace plenwick
