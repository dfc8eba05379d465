#include "Support/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <utility>

namespace plenwick {

namespace {

const char kHex[] = "0123456789abcdef";

void appendEscapedUnit(QByteArray& out, char16_t unit)
{
    const char escape[6] =
        {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    out.append(escape, 6);
}

// Converts UTF-16 to UTF-8 by hand, so that a lone surrogate comes out as its escape rather than
// as a replacement character.
void appendQuoted(QByteArray& out, QStringView text)
{
    out.append('"');
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i < n;) {
        // A run of plain ASCII goes over as it is.
        qsizetype j = i;
        // The run stops at control characters, the quote, the backslash and anything at or above
        // 0x80; the branches below handle those one unit, or one surrogate pair, at a time.
        while (j < n && s[j] >= 0x20 && s[j] < 0x80 && s[j] != u'"' && s[j] != u'\\')
            ++j;
        if (j > i) {
            const qsizetype start = out.size();
            // Growing the buffer once and writing through data() copies the whole run in one step;
            // every unit here is below 0x80, so narrowing to char keeps it exact.
            out.resize(start + (j - i));
            char* dst = out.data() + start;
            for (qsizetype k = i; k < j; ++k)
                *dst++ = char(s[k]);
            i = j;
            // A run that reaches the end leaves nothing for the branches below, and s[i] would be
            // past the text.
            if (i == n)
                break;
        }
        const char16_t c = s[i];
        if (c == u'"') {
            out.append("\\\"", 2);
            ++i;
        } else if (c == u'\\') {
            out.append("\\\\", 2);
            ++i;
        } else if (c < 0x20) {
            switch (c) {
            case u'\n':
                out.append("\\n", 2);
                break;
            case u'\r':
                out.append("\\r", 2);
                break;
            case u'\t':
                out.append("\\t", 2);
                break;
            case u'\b':
                out.append("\\b", 2);
                break;
            case u'\f':
                out.append("\\f", 2);
                break;
            default:
                appendEscapedUnit(out, c);
            }
            ++i;
        } else if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            const char bytes[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                                   char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
            out.append(bytes, 4);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate standing alone has no UTF-8 form: keep it as an escape.
            appendEscapedUnit(out, c);
            ++i;
        } else {
            const char bytes[3] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            out.append(bytes, 3);
            ++i;
        }
    }
    out.append('"');
}

} // namespace

// Indents two spaces per open level; open() and close() change m_levels first, so the depth used
// here is already the new one.
void JsonWriter::newline()
{
    m_out.append('\n');
    m_out.append(qsizetype(m_levels.size()) * 2, ' ');
}

void JsonWriter::beforeValue()
{
    // The flag is cleared here, so the member after this value gets its comma and line again.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // The top value starts the buffer with no comma or line break before it.
    if (m_levels.empty())
        return;
    Level& level = m_levels.back();
    // Every member of a container except the first is preceded by a comma.
    if (!level.empty)
        m_out.append(',');
    level.empty = false;
    newline();
}

void JsonWriter::open(char bracket)
{
    // beforeValue runs before the push, so the bracket is placed as a member of the enclosing
    // level; the new level starts empty.
    beforeValue();
    m_out.append(bracket);
    m_levels.push_back(Level{});
}

void JsonWriter::close(char bracket)
{
    // An empty container closes on its own line, as [] or {}. A filled one puts its bracket on a
    // new line at the parent's indent, which is why the level is popped before newline().
    const bool empty = m_levels.back().empty;
    m_levels.pop_back();
    if (!empty)
        newline();
    m_out.append(bracket);
}

void JsonWriter::beginArray()
{
    open('[');
}
void JsonWriter::endArray()
{
    close(']');
}
void JsonWriter::beginObject()
{
    open('{');
}
void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    appendQuoted(m_out, name);
    m_out.append(": ", 2);
    m_afterKey = true;
}

// The name is copied without escaping, so it must hold no quote, backslash, control character or
// byte above 0x7F.
void JsonWriter::key(const char* name)
{
    beforeValue();
    m_out.append('"');
    m_out.append(name);
    m_out.append("\": ", 3);
    m_afterKey = true;
}

void JsonWriter::string(QStringView text)
{
    beforeValue();
    appendQuoted(m_out, text);
}

void JsonWriter::unsignedNumber(quint64 value)
{
    beforeValue();
    // 2^64 - 1 has 20 digits, so 24 characters always hold the result.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_out.append(digits, qsizetype(result.ptr - digits));
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out.append(value ? "true" : "false");
}

void JsonWriter::null()
{
    beforeValue();
    m_out.append("null");
}

void JsonWriter::value(const QJsonValue& value)
{
    switch (value.type()) {
    // Undefined is written as null as well.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        null();
        return;
    case QJsonValue::Bool:
        boolean(value.toBool());
        return;
    case QJsonValue::String:
        string(value.toString());
        return;
    case QJsonValue::Double: {
        // Qt's own spelling of a number, taken from a one-element array.
        beforeValue();
        QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // mid drops the brackets that the one-element array adds: "[1.5]" leaves 1.5.
        m_out.append(text.mid(1, text.size() - 2));
        return;
    }
    case QJsonValue::Array:
        beginArray();
        for (const QJsonValue& element : value.toArray())
            this->value(element);
        endArray();
        return;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end()); // code-unit order, as the callers' own keys stand
        beginObject();
        for (const QString& name : keys) {
            key(name);
            this->value(object.value(name));
        }
        endObject();
        return;
    }
    }
}

QByteArray JsonWriter::take()
{
    // m_levels is not touched, so the document is complete only when every begin has had its end.
    m_out.append('\n');
    return std::exchange(m_out, QByteArray());
}

} // namespace plenwick
