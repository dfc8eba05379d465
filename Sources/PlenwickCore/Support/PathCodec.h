#pragma once
// The one conversion between the bytes the file system names things with and the QString the
// engine carries paths in. Linux names are bytes, not text: a name that is not valid UTF-8 must
// still reach the same file when it is handed back. Decoding keeps each byte that is not part of
// valid UTF-8 as the lone surrogate U+DC80 + byte, and encoding turns exactly those back into the
// byte, so encode(decode(x)) == x for every byte string. Valid UTF-8 decodes as usual, so the
// paths users type and the tables spell are unchanged.
//
// Every call into the file system (open, stat, opendir, realpath, exec…) converts through here;
// QFile::encodeName and decodeName replace undecodable bytes with U+FFFD and must not be used for
// paths. Texts shown to the user go through `displayable`. Pure functions, safe from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace plenwick::PathCodec {

// The bytes of a name or path as the file system gave them, as a QString.
QString decode(QByteArrayView bytes);
inline QString decode(const QByteArray& bytes)
{
    return decode(QByteArrayView(bytes));
}
inline QString decode(const char* bytes)
{
    return decode(QByteArrayView(bytes));
}

// The bytes to hand to the file system for `path`. A surrogate U+DC80…U+DCFF standing alone
// becomes its byte; any other lone surrogate (which no decode produces) becomes U+FFFD's bytes.
QByteArray encode(QStringView path);

// `path` for the user's eyes: every kept undecodable byte shown as U+FFFD.
QString displayable(QStringView path);

// True when `path` holds a kept undecodable byte, that is, its name is not valid UTF-8.
bool hasUndecodableBytes(QStringView path);

} // namespace plenwick::PathCodec
