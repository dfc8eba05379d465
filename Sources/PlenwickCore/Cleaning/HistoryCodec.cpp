/*
 * Reads and writes the clean-up history as a JSON array of receipts, each holding its entries.
 * Decoding walks a JsonReader token by token: decodeReceipt and decodeEntry take keys in any
 * order, skip keys they do not know and check each value's type before reading it. A required key
 * is reported missing only after its object has closed. Type failures are worded by the shared
 * decoding readers or thrown as DecodingError here. Encoding writes keys in sorted order and
 * leaves out absent optional fields, and times pass through parseTime and formatTime in both
 * directions.
 */
#include "Cleaning/HistoryCodec.h"

#include "Support/JsonReader.h"
#include "Support/JsonWriter.h"

#include <QJsonObject>
#include <QUuid>

namespace plenwick::HistoryCodec {

namespace {

using Type = JsonReader::Type;

// The failures below are worded by the shared readers of stored forms: each is handed a
// one-member object holding what was found, so the sentences stay the same everywhere.
[[noreturn]] void missingKey(const char* key)
{
    // An empty object never holds the key, so the shared reader raises its missing-key failure;
    // this function is declared noreturn, so that call must not come back.
    decoding::required(QJsonObject(), QString::fromLatin1(key));
    Q_UNREACHABLE();
}

QString requiredString(JsonReader& reader, const char* key)
{
    // A string is read straight away; anything else is consumed and wrapped in a one-member
    // object, so the shared reader's failure names both the key and the type that was found.
    if (reader.peek() == Type::string)
        return reader.readString();
    const QString name = QString::fromLatin1(key);
    decoding::requiredString(QJsonObject{{name, reader.readValue()}}, name);
    Q_UNREACHABLE();
}

std::optional<QString> optionalString(JsonReader& reader, const char* key)
{
    // Null is consumed and means absent; any other non-string type goes to the shared reader, and
    // its result stands.
    const Type type = reader.peek();
    if (type == Type::string)
        return reader.readString();
    if (type == Type::null) {
        reader.readNull();
        return std::nullopt;
    }
    const QString name = QString::fromLatin1(key);
    return decoding::optionalString(QJsonObject{{name, reader.readValue()}}, name);
}

[[noreturn]] void mismatch(JsonReader& reader, const char* expected, const char* key)
{
    // The wrong value is consumed first so that its type can be named, as in "Expected to decode
    // an array at key "paths" but found … instead."
    const QJsonValue found = reader.readValue();
    throw DecodingError(DecodingError::Kind::typeMismatch,
                        QStringLiteral("Expected to decode %1 at key \"%2\" but found %3 instead.")
                            .arg(QLatin1String(expected), QLatin1String(key), decoding::typeName(found)));
}

QStringList stringArray(JsonReader& reader, const char* key)
{
    if (reader.peek() != Type::array)
        mismatch(reader, "an array", key);
    return reader.readStringArray();
}

std::optional<QStringList> optionalStringArray(JsonReader& reader, const char* key)
{
    // Null is consumed and leaves the list absent; any other value must be an array of strings.
    if (reader.peek() == Type::null) {
        reader.readNull();
        return std::nullopt;
    }
    return stringArray(reader, key);
}

quint64 unsignedNumber(JsonReader& reader, const char* key)
{
    // Only a JSON number passes this check; readUnsigned then does the actual reading of the
    // value.
    if (reader.peek() != Type::number)
        mismatch(reader, "a whole number", key);
    return reader.readUnsigned();
}

bool boolean(JsonReader& reader, const char* key)
{
    if (reader.peek() != Type::boolean)
        mismatch(reader, "a truth value", key);
    return reader.readBool();
}

void beginObject(JsonReader& reader)
{
    // A value that is not an object is read whole and handed to the shared reader, which words the
    // failure; an object is opened for nextKey.
    if (reader.peek() != Type::object)
        decoding::object(reader.readValue());
    reader.beginObject();
}

void beginArray(JsonReader& reader, const char* what)
{
    if (reader.peek() != Type::array)
        mismatch(reader, "an array", what);
    reader.beginArray();
}

ReceiptEntry decodeEntry(JsonReader& reader)
{
    ReceiptEntry entry;
    // One flag for each of the six required keys, all checked after the loop. A key that appears
    // twice simply overwrites its earlier value.
    bool itemID = false, moduleID = false, title = false, paths = false, bytes = false, method = false;
    beginObject(reader);
    while (const std::optional<QString> key = reader.nextKey()) {
        const QString& k = *key;
        if (k == QLatin1String("itemID")) {
            entry.itemID = requiredString(reader, "itemID");
            itemID = true;
        } else if (k == QLatin1String("moduleID")) {
            entry.moduleID = fromJson<ModuleID>(reader.readValue());
            moduleID = true;
        } else if (k == QLatin1String("title")) {
            entry.title = requiredString(reader, "title");
            title = true;
        } else if (k == QLatin1String("paths")) {
            entry.paths = stringArray(reader, "paths");
            paths = true;
        } else if (k == QLatin1String("bytes")) {
            entry.bytes = unsignedNumber(reader, "bytes");
            bytes = true;
        } else if (k == QLatin1String("method")) {
            entry.method = fromJson<RemovalMethod>(reader.readValue());
            method = true;
        } else if (k == QLatin1String("action")) {
            entry.action = optionalString(reader, "action");
        } else if (k == QLatin1String("note")) {
            entry.note = optionalString(reader, "note");
        } else if (k == QLatin1String("endNotSeen")) {
            entry.endNotSeen = boolean(reader, "endNotSeen");
        } else if (k == QLatin1String("classification")) {
            // Null leaves classification absent rather than failing; any other value goes to
            // fromJson.
            const QJsonValue value = reader.readValue();
            if (!value.isNull())
                entry.classification = fromJson<Classification>(value);
        } else if (k == QLatin1String("regeneratedBy")) {
            const QJsonValue value = reader.readValue();
            if (!value.isNull())
                entry.regeneratedBy = fromJson<Regeneration>(value);
        } else if (k == QLatin1String("pathFailures")) {
            entry.pathFailures = optionalStringArray(reader, "pathFailures");
        } else if (k == QLatin1String("trashedPaths")) {
            entry.trashedPaths = optionalStringArray(reader, "trashedPaths");
        } else if (k == QLatin1String("removedAt")) {
            // A missing or null removedAt leaves the time absent, but a string that parseTime
            // rejects counts as corrupted data.
            if (const std::optional<QString> text = optionalString(reader, "removedAt")) {
                const std::optional<QDateTime> time = parseTime(*text);
                if (!time)
                    throw DecodingError(DecodingError::Kind::dataCorrupted,
                                        QStringLiteral("Expected date string to be ISO8601-formatted."));
                entry.removedAt = *time;
            }
        } else {
            // Keys this reader does not know are skipped, value and all, so extra fields do not
            // stop the decode.
            reader.skipValue();
        }
    }
    // The checks run in alphabetical order, so when several keys are missing the error names the
    // first of them alphabetically.
    if (!bytes)
        missingKey("bytes");
    if (!itemID)
        missingKey("itemID");
    if (!method)
        missingKey("method");
    if (!moduleID)
        missingKey("moduleID");
    if (!paths)
        missingKey("paths");
    if (!title)
        missingKey("title");
    return entry;
}

// 36 characters: 8-4-4-4-12 hexadecimal digits (either case) with hyphens, nothing else.
std::optional<QUuid> parseId(const QString& text)
{
    // The length check and the per-character scan hold the text to exactly 8-4-4-4-12 hexadecimal
    // digits before QUuid parses it.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

Receipt decodeReceipt(JsonReader& reader)
{
    Receipt receipt;
    // The same after-the-loop scheme as decodeEntry, applied to the four keys a receipt needs.
    bool entries = false, id = false, performedAt = false, wasDryRun = false;
    beginObject(reader);
    while (const std::optional<QString> key = reader.nextKey()) {
        const QString& k = *key;
        if (k == QLatin1String("entries")) {
            beginArray(reader, "entries");
            // Each element is decoded in turn, and a failure in any entry aborts the whole
            // history, not just that receipt.
            while (reader.hasNext())
                receipt.entries.append(decodeEntry(reader));
            entries = true;
        } else if (k == QLatin1String("id")) {
            const QString text = requiredString(reader, "id");
            const std::optional<QUuid> parsed = parseId(text);
            if (!parsed)
                throw DecodingError(DecodingError::Kind::dataCorrupted,
                                    QStringLiteral("Attempted to decode UUID from invalid UUID string."));
            receipt.id = *parsed;
            id = true;
        } else if (k == QLatin1String("performedAt")) {
            const QString text = requiredString(reader, "performedAt");
            const std::optional<QDateTime> time = parseTime(text);
            if (!time)
                throw DecodingError(DecodingError::Kind::dataCorrupted,
                                    QStringLiteral("Expected date string to be ISO8601-formatted."));
            receipt.performedAt = *time;
            performedAt = true;
        } else if (k == QLatin1String("wasDryRun")) {
            receipt.wasDryRun = boolean(reader, "wasDryRun");
            wasDryRun = true;
        } else {
            reader.skipValue();
        }
    }
    if (!entries)
        missingKey("entries");
    if (!id)
        missingKey("id");
    if (!performedAt)
        missingKey("performedAt");
    if (!wasDryRun)
        missingKey("wasDryRun");
    return receipt;
}

void writeStrings(JsonWriter& writer, const QStringList& list)
{
    writer.beginArray();
    for (const QString& text : list)
        writer.string(text);
    writer.endArray();
}

// Keys in sorted order, as the file keeps them.
void encodeEntry(JsonWriter& writer, const ReceiptEntry& entry)
{
    // Optional fields are written only when set, and endNotSeen only when true, so a false flag
    // leaves no key behind.
    writer.beginObject();
    if (entry.action) {
        writer.key("action");
        writer.string(*entry.action);
    }
    writer.key("bytes");
    writer.unsignedNumber(entry.bytes);
    if (entry.classification) {
        writer.key("classification");
        writer.value(toJson(*entry.classification));
    }
    if (entry.endNotSeen) {
        writer.key("endNotSeen");
        writer.boolean(true);
    }
    writer.key("itemID");
    writer.string(entry.itemID);
    writer.key("method");
    writer.value(toJson(entry.method));
    writer.key("moduleID");
    writer.value(toJson(entry.moduleID));
    if (entry.note) {
        writer.key("note");
        writer.string(*entry.note);
    }
    if (entry.pathFailures) {
        writer.key("pathFailures");
        writeStrings(writer, *entry.pathFailures);
    }
    writer.key("paths");
    writeStrings(writer, entry.paths);
    if (entry.regeneratedBy) {
        writer.key("regeneratedBy");
        writer.value(toJson(*entry.regeneratedBy));
    }
    if (entry.removedAt) {
        // A time that formatTime cannot express makes the encoding throw instead of leaving the
        // key out.
        const std::optional<QString> time = formatTime(*entry.removedAt);
        if (!time)
            throw EncodingError();
        writer.key("removedAt");
        writer.string(*time);
    }
    writer.key("title");
    writer.string(entry.title);
    if (entry.trashedPaths) {
        writer.key("trashedPaths");
        writeStrings(writer, *entry.trashedPaths);
    }
    writer.endObject();
}

// Returns -1 at the first character that is not a digit, which is what the callers' "< 0" checks
// catch: "12" gives 12, while "1x" gives -1.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

// Fills the buffer from the right and pads with zeros, so value 7 with count 2 becomes "07".
// Digits beyond count are dropped, which is why formatTime bounds the year.
void putDigits(char* out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

} // namespace

// The length alone picks the form: 20 characters end in Z, while 25 end in a ±HH:MM offset.
// Fractional seconds are not accepted.
std::optional<QDateTime> parseTime(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss then "Z" or ±HH:MM; RFC 3339 allows "t" and "z" as well.
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    const auto at = [&](qsizetype i) { return text.at(i).unicode(); };
    if (at(4) != u'-' || at(7) != u'-' || (at(10) != u'T' && at(10) != u't') || at(13) != u':' || at(16) != u':')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // QDate rejects impossible days such as day 30 of month 2. A second of 60 fails the range
    // check that follows.
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (at(19) != u'Z' && at(19) != u'z')
            return std::nullopt;
    } else {
        const char16_t sign = at(19);
        const int offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || at(22) != u':' || offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0
            || offsetMinutes > 59)
            return std::nullopt;
        // The offset is turned into signed seconds: "+02:00" gives 7200 and "-05:30" gives -19800.
        offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60 * (sign == u'-' ? -1 : 1);
    }
    // The wall-clock time is first read as if it were UTC and then moved back by the offset, so
    // 10:00+02:00 becomes 08:00 UTC.
    const QDateTime local(date, QTime(hour, minute, second), Qt::UTC);
    return local.addSecs(-offsetSeconds);
}

std::optional<QString> formatTime(const QDateTime& time)
{
    // An invalid time has no text. Valid times are written in UTC with whole seconds only, so
    // milliseconds are lost on a round trip.
    if (!time.isValid())
        return std::nullopt;
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    // putDigits writes four digits, so years outside 0–9999 are refused rather than cut short.
    if (date.year() < 0 || date.year() > 9999)
        return std::nullopt;
    char out[20];
    putDigits(out, date.year(), 4);
    out[4] = '-';
    putDigits(out + 5, date.month(), 2);
    out[7] = '-';
    putDigits(out + 8, date.day(), 2);
    out[10] = 'T';
    putDigits(out + 11, clock.hour(), 2);
    out[13] = ':';
    putDigits(out + 14, clock.minute(), 2);
    out[16] = ':';
    putDigits(out + 17, clock.second(), 2);
    out[19] = 'Z';
    return QString::fromLatin1(out, 20);
}

QList<Receipt> decode(QByteArrayView bytes)
{
    // Some editors put a byte-order mark before the text when they save it; it says nothing
    // about the history and must not make the whole of it unreadable.
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF")))
        bytes = bytes.sliced(3);
    JsonReader reader(bytes);
    QList<Receipt> receipts;
    // The top level must be an array. Any other value is consumed so that its type can be named in
    // the error.
    if (reader.peek() != Type::array)
        throw DecodingError(DecodingError::Kind::typeMismatch,
                            QStringLiteral("Expected to decode an array of receipts but found %1 instead.")
                                .arg(decoding::typeName(reader.readValue())));
    reader.beginArray();
    while (reader.hasNext())
        receipts.append(decodeReceipt(reader));
    reader.finish();
    return receipts;
}

QByteArray encode(const QList<Receipt>& receipts)
{
    JsonWriter writer;
    writer.beginArray();
    for (const Receipt& receipt : receipts) {
        // The time is formatted before the object is begun, so an unformattable receipt throws
        // before any part of it has been written.
        const std::optional<QString> time = formatTime(receipt.performedAt);
        if (!time)
            throw EncodingError();
        writer.beginObject();
        writer.key("entries");
        writer.beginArray();
        for (const ReceiptEntry& entry : receipt.entries)
            encodeEntry(writer, entry);
        writer.endArray();
        writer.key("id");
        // The id is written without braces and in upper case; parseId accepts either case, so it
        // reads back unchanged.
        writer.string(receipt.id.toString(QUuid::WithoutBraces).toUpper());
        writer.key("performedAt");
        writer.string(*time);
        writer.key("wasDryRun");
        writer.boolean(receipt.wasDryRun);
        writer.endObject();
    }
    writer.endArray();
    return writer.take();
}

} // namespace plenwick::HistoryCodec
