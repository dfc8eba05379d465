#pragma once
// Remote addresses as they may be shown or copied: a repository's configuration can hold a
// password or an access token inside the address ("https://user:token@host/…",
// "https://token@host/…"), and such a secret must never reach the screen, a copyable command or
// a comparison that is shown. Pure functions, safe from any thread.

#include <QString>

namespace plenwick::RemoteURL {

// `url` without its credentials: a "user:secret@" in the authority of any "scheme://" address
// goes whole, and so does a bare "name@" of an http or https address (there it is a token). The
// user name of other schemes ("ssh://git@host/…") and scp-style addresses ("git@host:owner/repo")
// stay: they carry no secret. Everything else is unchanged.
QString withoutCredentials(const QString& url);

} // namespace plenwick::RemoteURL
