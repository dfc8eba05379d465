/*
 * Converts between file-system byte strings and QString so that every byte string survives the
 * round trip. decode turns each valid UTF-8 sequence into its code point and each other byte b
 * into the lone unit U+DC00 + b. encode reverses this, writing surrogate pairs and ordinary units
 * as UTF-8 and each unit in U+DC80…U+DCFF as its single byte. displayable and hasUndecodableBytes
 * scan the same text, stepping over surrogate pairs so that only lone units count.
 */
#include "Support/PathCodec.h"

namespace plenwick::PathCodec {

namespace {

// Only bytes 0x80 to 0xFF are ever kept this way, so kept units lie in U+DC80 to U+DCFF; for
// example byte 0xE9 becomes U+DCE9.
constexpr char16_t escapeBase = 0xDC00; // byte b (0x80…0xFF) is kept as U+DC00 + b
constexpr char16_t replacement = 0xFFFD;

// U+DC00 to U+DC7F are left out because ASCII bytes always decode as themselves and never produce
// them.
bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// The length of the valid UTF-8 sequence starting at `i`, or 0 when the byte there cannot start
// one (overlong forms, surrogates and values past U+10FFFF are not valid).
qsizetype validSequenceLength(const unsigned char* s, qsizetype i, qsizetype n)
{
    const unsigned char b = s[i];
    if (b < 0x80)
        return 1;
    // The bound check makes a sequence cut off by the end of the bytes count as invalid.
    auto cont = [&](qsizetype k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 could only start overlong forms of ASCII; continuation bytes 0x80 to 0xBF
    // start nothing and fall through to 0.
    if (b >= 0xC2 && b <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        const unsigned char b1 = s[i + 1];
        if (b == 0xE0 && b1 < 0xA0)
            return 0; // overlong
        if (b == 0xED && b1 >= 0xA0)
            return 0; // a surrogate written as UTF-8
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        const unsigned char b1 = s[i + 1];
        if (b == 0xF0 && b1 < 0x90)
            return 0; // overlong
        if (b == 0xF4 && b1 >= 0x90)
            return 0; // past U+10FFFF
        return 4;
    }
    // Bytes 0xF5 to 0xFF start no sequence.
    return 0;
}

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

QString decode(QByteArrayView bytes)
{
    // A failed sequence keeps only its first byte, and decoding resumes at the next one: bytes
    // 0xC3 0x28 give U+DCC3, then "(".
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Plain ASCII, by far the common case, needs no checks.
    qsizetype i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    if (i == n)
        return QString::fromLatin1(bytes.data(), n);

    QString out;
    // Each byte yields at most one unit (four bytes yield two units), so n units always suffice.
    out.reserve(n);
    out.append(QLatin1StringView(bytes.data(), i));
    while (i < n) {
        const qsizetype len = validSequenceLength(s, i, n);
        if (len == 0) {
            out.append(QChar(char16_t(escapeBase + s[i])));
            ++i;
            continue;
        }
        char32_t c = 0;
        switch (len) {
        case 1:
            c = s[i];
            break;
        case 2:
            c = char32_t(s[i] & 0x1F) << 6 | (s[i + 1] & 0x3F);
            break;
        case 3:
            c = char32_t(s[i] & 0x0F) << 12 | char32_t(s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
            break;
        default:
            c = char32_t(s[i] & 0x07) << 18 | char32_t(s[i + 1] & 0x3F) << 12 | char32_t(s[i + 2] & 0x3F) << 6
                | (s[i + 3] & 0x3F);
        }
        // Code points above U+FFFF need a surrogate pair in UTF-16.
        if (c >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
        i += len;
    }
    return out;
}

// For any text that decode produced, this returns exactly the original bytes; other text is
// written as plain UTF-8.
QByteArray encode(QStringView path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path[i].unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, path[i + 1].unicode()));
            ++i;
        } else if (isEscapedByte(u)) {
            // Subtracting the base gives back the kept byte: U+DCE9 becomes 0xE9.
            out.append(char(u - escapeBase));
        } else if (QChar::isSurrogate(u)) {
            // Lone surrogates outside the kept range, such as an unpaired U+D800, become the bytes
            // EF BF BD.
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// Replaces every lone surrogate in a copy with U+FFFD, kept byte or not, while pairs are stepped
// over so that characters above U+FFFF stay. The length never changes.
QString displayable(QStringView path)
{
    QString out = path.toString();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = out[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(out[i + 1].unicode())) {
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out[i] = QChar(replacement);
        }
    }
    return out;
}

// Returns true at the first lone unit in the kept range; other lone surrogates do not count.
bool hasUndecodableBytes(QStringView path)
{
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode()))
            ++i;
        else if (isEscapedByte(u))
            return true;
    }
    return false;
}

} // namespace plenwick::PathCodec
