#pragma once
// Writes pretty-printed JSON (two spaces per level, one member per line) straight into bytes,
// with numbers exact to 2^64 - 1 and every string kept whole: a lone surrogate (a byte of a
// path name that is not UTF-8, see PathCodec) is written as its \u escape, so that JsonReader
// gives back the very same text. Callers write object members in sorted key order; values in
// Qt's form are written with their keys sorted. One writer per document, one thread.

#include <QByteArray>
#include <QJsonValue>
#include <QStringView>
#include <vector>

namespace plenwick {

class JsonWriter {
public:
    JsonWriter() = default;

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    // The key of the next member of the open object.
    void key(QStringView name);
    // A key that is plain ASCII needing no escapes.
    void key(const char* name);

    void string(QStringView text);
    void unsignedNumber(quint64 value);
    void boolean(bool value);
    void null();
    // Any value in Qt's form; object keys sorted, numbers as Qt writes them.
    void value(const QJsonValue& value);

    // The document, ending with a line feed.
    QByteArray take();

    // `bytes` is reserved up front when the caller knows about how large the document gets.
    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

private:
    void beforeValue();
    void newline();
    void open(char bracket);
    void close(char bracket);

    QByteArray m_out;
    struct Level {
        bool empty = true;
    };
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

} // namespace plenwick
