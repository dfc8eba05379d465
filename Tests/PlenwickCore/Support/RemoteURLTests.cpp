#include "Support/RemoteURL.h"

#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

TEST(RemoteURLTests, CredentialsGoEverythingElseStays)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:token@host.example/me/app.git", "https://host.example/me/app.git"},
        {"https://ghp_abc123@host.example/me/app.git", "https://host.example/me/app.git"},
        {"HTTP://token@host.example:8080/app", "HTTP://host.example:8080/app"},
        {"https://user:p@ss@host.example/app", "https://host.example/app"},
        {"ssh://deploy:secret@host.example/app.git", "ssh://host.example/app.git"},
        {"ssh://git@host.example/app.git", "ssh://git@host.example/app.git"},
        {"git@host.example:me/app.git", "git@host.example:me/app.git"},
        {"https://host.example/me/app@v2.git", "https://host.example/me/app@v2.git"},
        {"https://host.example/app?ref=a@b", "https://host.example/app?ref=a@b"},
        {"/srv/git/app.git", "/srv/git/app.git"},
        {"file:///srv/git/app.git", "file:///srv/git/app.git"},
        {"", ""},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(RemoteURL::withoutCredentials(QString::fromUtf8(url)), QString::fromUtf8(expected)) << url;
}

} // namespace plenwick
