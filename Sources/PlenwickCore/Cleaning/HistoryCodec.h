#pragma once
// The history file's JSON form of receipts, read and written exactly: byte counts as plain
// digits up to 2^64 - 1, times as RFC 3339 to the second ("Z" or an offset when read, always
// UTC with "Z" when written), receipt ids as 36 hexadecimal characters with hyphens (written
// upper-case, read in either case), pretty-printed with the keys of every object in sorted
// order. Reading is strict and whole: invalid UTF-8, nesting deeper than 64, a repeated key,
// trailing bytes, a missing or mistyped field or an unknown raw value throws DecodingError and
// yields nothing. Unknown keys are passed over. Pure functions; any thread.

#include "Cleaning/Receipt.h"
#include "Model/DecodingError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QStringView>
#include <QList>
#include <exception>
#include <optional>

namespace plenwick::HistoryCodec {

// The receipts of a history file, in file order; a leading UTF-8 byte-order mark is passed
// over (and never written). Throws DecodingError.
QList<Receipt> decode(QByteArrayView bytes);

// The file for `receipts`, in their order. Throws EncodingError for a receipt that has no
// stored form (a time that is invalid or outside the years 0 to 9999).
QByteArray encode(const QList<Receipt>& receipts);

class EncodingError : public std::exception {
public:
    const char* what() const noexcept override { return "The receipt cannot be written to the history."; }
};

// RFC 3339 to the second: "2025-03-14T09:26:53Z" or "…+01:00"; no fraction. Nothing for any
// other text or an impossible date or time.
std::optional<QDateTime> parseTime(QStringView text);
// The UTC form with "Z"; nothing outside the years 0 to 9999.
std::optional<QString> formatTime(const QDateTime& time);

} // namespace plenwick::HistoryCodec
