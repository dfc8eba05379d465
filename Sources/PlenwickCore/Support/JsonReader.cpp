/*
 * Reads JSON from a byte buffer as a pull parser: the caller asks peek() what comes next and calls
 * the matching read, begin or skip method, so a stored form is decoded field by field without
 * building a document. The buffer is checked as UTF-8 once, up front. After that every method
 * advances one cursor, m_p, and any syntax failure throws a DecodingError naming the byte offset
 * reached. A stack of open containers records, for each array or object, whether its first element
 * was read and which keys were seen. hasNext() and nextKey() pop it at the closing bracket, and
 * finish() requires it to be empty with nothing after the top value.
 */
#include "Support/JsonReader.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cstring>

namespace plenwick {

namespace {

// Whether `n` bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF, no truncated sequence.
bool isValidUtf8(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of any JSON file, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // True when the k-th byte after the lead exists and has the form 10xxxxxx; the bound check
        // makes a sequence cut off at the buffer's end fail.
        auto cont = [&](size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
        // Leads 0xC0 and 0xC1 could only encode overlong ASCII, so two-byte sequences start at
        // 0xC2.
        if (b >= 0xC2 && b <= 0xDF) {
            if (!cont(1))
                return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!cont(1) || !cont(2))
                return false;
            const unsigned char b1 = s[i + 1];
            // After 0xE0, a second byte below 0xA0 is overlong; after 0xED, one at 0xA0 or above
            // encodes U+D800–U+DFFF, a surrogate.
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0))
                return false;
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3))
                return false;
            const unsigned char b1 = s[i + 1];
            // 0xF0 with a second byte below 0x90 is overlong; 0xF4 with 0x90 or above lies past
            // U+10FFFF, as do leads 0xF5 and up, which reach the else branch.
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

JsonReader::JsonReader(QByteArrayView document)
    : m_begin(document.data()), m_p(document.data()), m_end(document.data() + document.size())
{
    // Validated once here, so every later fromUtf8 conversion of a string run sees only
    // well-formed bytes.
    if (!isValidUtf8(reinterpret_cast<const unsigned char*>(m_begin), size_t(document.size())))
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            QStringLiteral("The given data was not valid JSON: it is not UTF-8 text."));
}

DecodingError JsonReader::error(const char* what) const
{
    // The offset is the cursor's position at throw time, counted from the buffer start; several
    // callers move m_p back first so that it names the offending byte.
    return DecodingError(DecodingError::Kind::dataCorrupted,
                         QStringLiteral("The given data was not valid JSON: %1 at byte %2.")
                             .arg(QLatin1String(what))
                             .arg(qint64(m_p - m_begin)));
}

void JsonReader::skipSpace()
{
    // Only JSON's four whitespace bytes are skipped; any other spacing character makes the next
    // step fail.
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
        ++m_p;
}

char JsonReader::next(const char* what)
{
    if (m_p >= m_end)
        throw error(what);
    return *m_p++;
}

void JsonReader::expect(char c, const char* what)
{
    skipSpace();
    if (m_p >= m_end || *m_p != c)
        throw error(what);
    ++m_p;
}

JsonReader::Type JsonReader::peek()
{
    skipSpace();
    if (m_p >= m_end)
        throw error("unexpected end of data");
    // The type is chosen from the first byte alone; a misspelling such as "nul" is caught later by
    // readLiteral, not here.
    switch (*m_p) {
    case 'n':
        return Type::null;
    case 't':
    case 'f':
        return Type::boolean;
    case '"':
        return Type::string;
    case '[':
        return Type::array;
    case '{':
        return Type::object;
    case '-':
        return Type::number;
    default:
        if (isDigit(*m_p))
            return Type::number;
        throw error("unexpected character");
    }
}

void JsonReader::push(bool isObject)
{
    // Bounding the depth also bounds the recursion of readValue() and skipValue() on nested input.
    if (m_stack.size() >= size_t(kMaxDepth))
        throw error("nesting deeper than 64 levels");
    m_stack.emplace_back();
    m_stack.back().isObject = isObject;
}

void JsonReader::beginArray()
{
    expect('[', "expected an array");
    push(false);
}

bool JsonReader::hasNext()
{
    // Precondition: an array opened by beginArray() is on top of the stack. A "]" ends it and pops
    // it. Otherwise every element after the first needs a comma before it, so "[1 2]" fails at the
    // 2, and in "[1,]" the caller's peek() fails at the "]".
    Container& top = m_stack.back();
    skipSpace();
    if (m_p < m_end && *m_p == ']') {
        ++m_p;
        m_stack.pop_back();
        return false;
    }
    if (!top.first)
        expect(',', "expected \",\" or \"]\"");
    top.first = false;
    return true;
}

void JsonReader::beginObject()
{
    expect('{', "expected an object");
    push(true);
}

std::optional<QString> JsonReader::nextKey()
{
    return nextKey(nullptr);
}

std::optional<QString> JsonReader::nextKey(bool* repeatedOut)
{
    // Precondition: an object opened by beginObject() is on top of the stack; "}" pops it, and the
    // comma rule matches hasNext().
    Container& top = m_stack.back();
    skipSpace();
    if (m_p < m_end && *m_p == '}') {
        ++m_p;
        m_stack.pop_back();
        return std::nullopt;
    }
    if (!top.first)
        expect(',', "expected \",\" or \"}\"");
    top.first = false;
    skipSpace();
    if (m_p >= m_end || *m_p != '"')
        throw error("expected a key");
    // Remembered so that a repeated key's error points at its opening quote rather than past the
    // colon.
    const char* keyStart = m_p;
    QString key = readString();
    expect(':', "expected \":\"");

    // Few keys: a short list beats hashing; a hostile object with many keys gets a set.
    bool repeated = false;
    if (!top.keySet.isEmpty()) {
        repeated = top.keySet.contains(key);
        top.keySet.insert(key);
    } else {
        for (const QString& seen : top.keys)
            repeated = repeated || seen == key;
        top.keys.push_back(key);
        // On the seventeenth key the list becomes a set; from then on, membership is a hash lookup
        // and the list stays empty.
        if (top.keys.size() > 16) {
            top.keySet = QSet<QString>(top.keys.cbegin(), top.keys.cend());
            top.keys.clear();
        }
    }
    // With an out-parameter the caller decides what a duplicate means and gets the key either way;
    // without one, a repeat is an error.
    if (repeatedOut) {
        *repeatedOut = repeated;
        return key;
    }
    if (repeated) {
        m_p = keyStart;
        throw error("a key repeated in one object");
    }
    return key;
}

unsigned JsonReader::hex4()
{
    unsigned value = 0;
    // Four hex digits of either case, most significant first: "00e9" gives 0xE9. A missing or
    // non-hex character throws.
    for (int i = 0; i < 4; ++i) {
        const char c = next("unexpected end in an escape");
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= unsigned(c - 'A' + 10);
        else
            throw error("invalid \\u escape");
    }
    return value;
}

QString JsonReader::readString()
{
    expect('"', "expected a string");
    const char* start = m_p;
    // The common case: no escapes, one conversion.
    while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20)
        ++m_p;
    // The run reached the closing quote with nothing special in it, so the bytes between the
    // quotes are converted and the quote is skipped.
    if (m_p < m_end && *m_p == '"') {
        ++m_p;
        return QString::fromUtf8(start, qsizetype(m_p - 1 - start));
    }
    // Otherwise the plain prefix is kept, and the loop alternates plain runs with escapes.
    QString out = QString::fromUtf8(start, qsizetype(m_p - start));
    for (;;) {
        const char* run = m_p;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20)
            ++m_p;
        if (m_p > run)
            out += QString::fromUtf8(run, qsizetype(m_p - run));
        const char c = next("unterminated string");
        if (c == '"')
            return out;
        // Besides a quote or backslash, only a raw byte below 0x20 stops a run; stepping back
        // makes the error offset point at that byte.
        if (c != '\\') {
            --m_p;
            throw error("a control character inside a string");
        }
        const char e = next("unterminated string");
        switch (e) {
        case '"':
            out += u'"';
            break;
        case '\\':
            out += u'\\';
            break;
        case '/':
            out += u'/';
            break;
        case 'b':
            out += u'\b';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 't':
            out += u'\t';
            break;
        case 'u': {
            const unsigned unit = hex4();
            out += QChar(char16_t(unit));
            // A high surrogate followed by an escaped low one is one character; a surrogate
            // standing alone is kept as it is (a byte of a name that is not UTF-8).
            if (unit >= 0xD800 && unit <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                const char* save = m_p;
                m_p += 2;
                const unsigned low = hex4();
                // A following escape that is not a low surrogate is rewound, so the loop reads it
                // again as an escape of its own.
                if (low >= 0xDC00 && low <= 0xDFFF)
                    out += QChar(char16_t(low));
                else
                    m_p = save;
            }
            break;
        }
        default:
            --m_p;
            throw error("invalid escape");
        }
    }
}

void JsonReader::readLiteral(const char* word)
{
    skipSpace();
    const size_t n = std::strlen(word);
    // Compares exact bytes only. In "truex" the literal is consumed, and the "x" fails at the next
    // step.
    if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
        throw error("invalid literal");
    m_p += n;
}

bool JsonReader::readBool()
{
    skipSpace();
    // Anything not starting with 't' is tried as "false", so a bad literal reports "invalid
    // literal".
    if (m_p < m_end && *m_p == 't') {
        readLiteral("true");
        return true;
    }
    readLiteral("false");
    return false;
}

void JsonReader::readNull()
{
    readLiteral("null");
}

QByteArrayView JsonReader::numberToken()
{
    skipSpace();
    // Scans the number grammar without converting: an optional minus, then "0" or a run of digits,
    // an optional fraction and an optional exponent. "01" yields the token "0" and leaves "1" to
    // be rejected next; "1." and "1e" throw here.
    const char* start = m_p;
    if (m_p < m_end && *m_p == '-')
        ++m_p;
    if (m_p >= m_end || !isDigit(*m_p))
        throw error("invalid number");
    if (*m_p == '0')
        ++m_p;
    else
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        if (m_p >= m_end || !isDigit(*m_p))
            throw error("invalid number");
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (m_p >= m_end || !isDigit(*m_p))
            throw error("invalid number");
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
    }
    return QByteArrayView(start, m_p - start);
}

quint64 JsonReader::readUnsigned()
{
    const QByteArrayView token = numberToken();
    quint64 value = 0;
    // The token may hold a minus, a point or an exponent, and they are rejected here rather than
    // in numberToken(); "-0" and "1e2" both fail.
    for (const char c : token) {
        if (!isDigit(c))
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                QStringLiteral(
                                    "Expected a whole number without sign, fraction or exponent but found %1.")
                                    .arg(QString::fromLatin1(token)));
        // Checked arithmetic: 18446744073709551615 fits, while 18446744073709551616 fails on the
        // last addition.
        if (__builtin_mul_overflow(value, quint64(10), &value)
            || __builtin_add_overflow(value, quint64(c - '0'), &value))
            throw DecodingError(DecodingError::Kind::dataCorrupted,
                                QStringLiteral("Parsed JSON number <%1> does not fit in UInt64.")
                                    .arg(QString::fromLatin1(token)));
    }
    return value;
}

QStringList JsonReader::readStringArray()
{
    QStringList list;
    beginArray();
    while (hasNext()) {
        // Every element must be a string; a null or a number in the array is an error, not
        // skipped.
        if (peek() != Type::string)
            throw error("expected a string in the array");
        list.append(readString());
    }
    return list;
}

QJsonValue JsonReader::readValue()
{
    switch (peek()) {
    case Type::null:
        readNull();
        return QJsonValue(QJsonValue::Null);
    case Type::boolean:
        return QJsonValue(readBool());
    case Type::string:
        return QJsonValue(readString());
    case Type::number: {
        const QByteArrayView token = numberToken();
        // A whole number stays whole, as Qt's own reader keeps it: a byte count past 2^53 must
        // not come back rounded.
        qint64 whole = 0;
        // Integral tokens within qint64 return here. "1.5" stops at the point, and
        // "9223372036854775808" is out of range, so both go on to double parsing.
        if (const auto [wholeEnd, wholeError] = std::from_chars(token.data(), token.data() + token.size(), whole);
            wholeError == std::errc() && wholeEnd == token.data() + token.size())
            return QJsonValue(whole);
        double value = 0;
        // Never the user's locale: the decimal point is always ".".
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        // The token already matches the grammar, so what can fail here is the range, as with
        // 1e400.
        if (ec != std::errc() || end != token.data() + token.size())
            throw error("a number out of range");
        return QJsonValue(value);
    }
    case Type::array: {
        QJsonArray array;
        beginArray();
        while (hasNext())
            array.append(readValue());
        return array;
    }
    case Type::object: {
        QJsonObject object;
        beginObject();
        // nextKey() without an out-parameter makes a repeated key throw instead of overwriting the
        // earlier value in the QJsonObject.
        while (const std::optional<QString> key = nextKey())
            object.insert(*key, readValue());
        return object;
    }
    }
    Q_UNREACHABLE();
}

void JsonReader::skipValue()
{
    // Checks the same syntax and duplicate keys as readValue() but builds nothing. Numbers are
    // only scanned, so 1e400 is skipped without error.
    switch (peek()) {
    case Type::null:
        readNull();
        return;
    case Type::boolean:
        readBool();
        return;
    case Type::string:
        readString();
        return;
    case Type::number:
        numberToken();
        return;
    case Type::array:
        beginArray();
        while (hasNext())
            skipValue();
        return;
    case Type::object:
        beginObject();
        while (nextKey())
            skipValue();
        return;
    }
}

void JsonReader::finish()
{
    skipSpace();
    // Also fails when a container is still open because the caller stopped before its closing
    // bracket; "{} x" fails at the x.
    if (m_p != m_end || !m_stack.empty())
        throw error("trailing bytes after the top value");
}

} // namespace plenwick
