#include "Support/HomePath.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

struct DisplayCase {
    const char* path;
    const char* home;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const DisplayCase& c)
{
    return out << c.path << " with home " << c.home;
}

class HomeDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(HomeDisplay, ShortensOnlyTheHomeFolderAndWhatLiesBelowIt)
{
    const DisplayCase c = GetParam();
    EXPECT_EQ(HomePath::display(QString::fromUtf8(c.path), QString::fromUtf8(c.home)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeDisplay,
                         ::testing::Values(DisplayCase{"/home/al", "/home/al", "~"},
                                           DisplayCase{"/home/al/Library/Caches", "/home/al", "~/Library/Caches"},
                                           DisplayCase{"/home/alice/x", "/home/al", "/home/alice/x"},
                                           DisplayCase{"/home/al/x", "/home/al/", "~/x"},
                                           DisplayCase{"/usr/lib", "/home/al", "/usr/lib"},
                                           DisplayCase{"/anything", "/", "/anything"},
                                           DisplayCase{"/anything", "", "/anything"},
                                           DisplayCase{"relative/al", "relative", "relative/al"}));

TEST(HomeLocation, JoinsRelativeLocationsUnderTheHomeFolder)
{
    EXPECT_EQ(HomePath::location(QStringLiteral("/home/al"), QStringLiteral("Library/Caches")),
              QStringLiteral("/home/al/Library/Caches"));
    EXPECT_EQ(HomePath::location(QStringLiteral("/home/al"), QString()), QStringLiteral("/home/al"));
}

// A selection of a text laid out with its paths whole stands for the same characters of the
// text as written, whichever characters it takes: the layout's joiners are nothing of the text,
// and one a text itself holds stays its own.
TEST(HomePathsWhole, ASelectionOfTheTextAsLaidOutIsThatOfTheTextAsWritten)
{
    const QString joiner(QChar(HomePath::wordJoiner));
    const QStringList texts{
        QStringLiteral("~/.config/Plenwick/changes-not-saved.json"),
        QStringLiteral(
            "Moved /home/u/.nvm/node-v18.17.0-linux-x64/bin\n/home/u/.pyenv/versions/3.11.0 on a well-known day"),
        QStringLiteral("a well-known name without a path"),
        QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString laidOut = HomePath::withPathsWhole(text);
        EXPECT_EQ(laidOut.contains(joiner), text.contains(u'/') && text.contains(u'-'));
        for (qsizetype from = 0; from <= laidOut.size(); ++from) {
            for (qsizetype to = from; to <= laidOut.size(); ++to) {
                const qsizetype start = HomePath::writtenOffset(text, from);
                const QString written = text.mid(start, HomePath::writtenOffset(text, to) - start);
                ASSERT_EQ(written, laidOut.mid(from, to - from).remove(joiner)) << from << "–" << to;
            }
        }
    }
    // A joiner written in a path's name is the text's own: the layout adds one beside it.
    const QString own = QStringLiteral("/x/odd-") + joiner + QStringLiteral("name");
    const QString laidOut = HomePath::withPathsWhole(own);
    EXPECT_EQ(laidOut, QStringLiteral("/x/odd-") + joiner + joiner + QStringLiteral("name"));
    EXPECT_EQ(HomePath::writtenOffset(own, laidOut.size()), own.size());
    EXPECT_EQ(HomePath::writtenOffset(own, 8), 7);
    EXPECT_EQ(HomePath::writtenOffset(own, 9), 8);
}

// A name of a path is kept whole up to a length the smallest window lays out; a longer one would
// push the text past the window's edge, and breaks at its hyphens as any hyphenated word does.
TEST(HomePathsWhole, ANameKeptWholeIsNoLongerThanTheSmallestWindowLaysOut)
{
    const QString joiner(QChar(HomePath::wordJoiner));
    const auto named = [](qsizetype length) {
        QString name = QStringLiteral("a-b");
        return name + QString(length - name.size(), u'x');
    };
    const struct {
        QString text;
        int joiners;
    } cases[] = {
        {QStringLiteral("~/.local/share/uv/python/cpython-3.11.0-linux-x86_64-gnu/bin"), 4},
        {QStringLiteral("/home/u/.gradle/caches/transforms-3/a1b2c3d4e5f6-some-very-long-hyphenated-transform-name/x"),
         1},
        {QStringLiteral("/x/") + named(HomePath::wholeNameAtMost) + QStringLiteral("/y"), 1},
        {QStringLiteral("/x/") + named(HomePath::wholeNameAtMost + 1) + QStringLiteral("/y"), 0},
        {QStringLiteral("/x/") + named(HomePath::wholeNameAtMost), 1},
        {named(HomePath::wholeNameAtMost + 1) + QStringLiteral("/"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomePath::withPathsWhole(c.text).count(joiner), c.joiners) << c.text.toStdString();
}

} // namespace plenwick
