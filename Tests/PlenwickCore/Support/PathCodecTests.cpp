/*
 * Checks that PathCodec::decode and encode map file-name bytes to a QString and back without loss.
 * Valid UTF-8 decodes as ordinary text. Bytes that are not valid UTF-8 decode to a form that
 * encode restores exactly, that hasUndecodableBytes detects, and that displayable shows as the
 * replacement character.
 */
#include "Support/PathCodec.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace plenwick {

TEST(PathCodec, ValidUtf8DecodesAsText)
{
    EXPECT_EQ(PathCodec::decode("/home/al/Café/日本/🙂"), QString::fromUtf8("/home/al/Café/日本/🙂"));
    EXPECT_EQ(PathCodec::encode(QString::fromUtf8("/home/al/Café/日本/🙂")),
              QByteArray("/home/al/Café/日本/🙂"));
    EXPECT_FALSE(PathCodec::hasUndecodableBytes(QString::fromUtf8("/home/al/Café/🙂")));
}

TEST(PathCodec, UndecodableBytesSurviveTheRoundTrip)
{
    // Each row is invalid UTF-8 of a different kind except the last, a genuine U+FFFD, which must
    // come back as its own three bytes and not count as undecodable.
    const QByteArray cases[] = {
        QByteArray("cache/\xff"),
        QByteArray("caf\xe9"),          // Latin-1 é
        QByteArray("\xc3"),             // a sequence cut short
        QByteArray("\xc0\xaf"),         // overlong "/"
        QByteArray("\xed\xb2\x80"),     // U+DC80 written as UTF-8
        QByteArray("\xf4\x90\x80\x80"), // past U+10FFFF
        QByteArray("a\x80\x80z"),       // lone continuation bytes
        QByteArray("\xef\xbf\xbd"),     // a real U+FFFD
    };
    for (const QByteArray& bytes : cases) {
        const QString decoded = PathCodec::decode(bytes);
        EXPECT_EQ(PathCodec::encode(decoded), bytes) << bytes.toHex().constData();
    }
    EXPECT_TRUE(PathCodec::hasUndecodableBytes(PathCodec::decode(QByteArray("x\xff"))));
    EXPECT_FALSE(PathCodec::hasUndecodableBytes(PathCodec::decode(QByteArray("\xef\xbf\xbd"))));
}

TEST(PathCodec, AByteAndTheReplacementCharacterStayTwoNames)
{
    const QString byteName = PathCodec::decode(QByteArray("\xff"));
    const QString realName = PathCodec::decode(QByteArray("\xef\xbf\xbd"));
    EXPECT_NE(byteName, realName);
    EXPECT_EQ(PathCodec::displayable(byteName), realName);
    // Qt's own conversion is what loses the difference.
    EXPECT_EQ(QFile::decodeName(QByteArray("\xff")), realName);
}

TEST(PathCodec, EveryByteStringRoundTrips)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 11 and bytes from 1 to 255; the fixed seed of 7 makes a failing
        // string repeat on every run.
        QByteArray bytes(int(random() % 12), '\0');
        for (char& c : bytes)
            c = char(random() % 255 + 1); // file names hold no NUL
        EXPECT_EQ(PathCodec::encode(PathCodec::decode(bytes)), bytes) << bytes.toHex().constData();
    }
}

TEST(PathCodec, LoneSurrogatesNoDecodeMakesBecomeReplacementCharacters)
{
    // A low surrogate before a high one pairs with nothing, and encode writes each one as the
    // three UTF-8 bytes of U+FFFD instead of keeping it.
    const QString text = QString(QChar(char16_t(0xDC10))) + QChar(char16_t(0xD800)); // no pair: low before high
    EXPECT_EQ(PathCodec::encode(text), QByteArray("\xef\xbf\xbd\xef\xbf\xbd"));
    EXPECT_EQ(PathCodec::displayable(text), QString(2, QChar(0xFFFD)));
}

} // namespace plenwick
