#pragma once
// A strict JSON reader that hands out one value at a time, for files of our own whose numbers
// must stay exact (byte counts up to 2^64 - 1, which Qt's JSON would round through a double)
// and which must be refused whole when anything in them is off: bytes that are not UTF-8,
// nesting deeper than 64, a key repeated in one object, anything after the top value. Strings
// may carry escaped lone surrogates: that is how the writer keeps path names that are not
// UTF-8 (see PathCodec). Every failure throws DecodingError; nothing is read half.
// One reader per document, used by one thread.

#include "Support/DecodingError.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plenwick {

class JsonReader {
public:
    enum class Type { null, boolean, number, string, array, object };

    static constexpr int kMaxDepth = 64;

    // Checks that the whole document is UTF-8 first. The data must outlive the reader.
    explicit JsonReader(QByteArrayView document);

    // The type of the next value, without reading it.
    Type peek();

    // Arrays: beginArray(), then while (hasNext()) read one value.
    void beginArray();
    bool hasNext();
    // Objects: beginObject(), then while (auto key = nextKey()) read that key's value.
    void beginObject();
    std::optional<QString> nextKey();
    // The same, except that a key repeated in this object is handed out like any other, with
    // `*repeated` set (and false otherwise): for a reader that judges repeats key by key.
    std::optional<QString> nextKey(bool* repeated);

    QString readString();
    bool readBool();
    void readNull();
    // Plain decimal digits within 64 bits; a sign, fraction, exponent or larger number fails.
    quint64 readUnsigned();
    // An array whose elements are all strings.
    QStringList readStringArray();
    // The next value in Qt's form (whole numbers within 64 signed bits stay exact, others become
    // doubles): for small parts handed on to the readers of Qt JSON values.
    QJsonValue readValue();
    // Reads past the next value, checking it as strictly as any other.
    void skipValue();

    // After the top value only white space may follow.
    void finish();

    // A failure at the current position, as this reader words it.
    DecodingError error(const char* what) const;

private:
    struct Container {
        bool isObject = false;
        bool first = true;
        std::vector<QString> keys; // an object's keys so far, while few
        QSet<QString> keySet;      // and once many
    };

    void skipSpace();
    char next(const char* what);
    void expect(char c, const char* what);
    void push(bool isObject);
    void readLiteral(const char* word);
    QByteArrayView numberToken();
    unsigned hex4();

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::vector<Container> m_stack;
};

} // namespace plenwick
