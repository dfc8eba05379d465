// Where the docker client would find its builder plugin, and whether anything there could send
// the build cache's prune to another builder: configurations, plugin folders and buildx's own
// store made in a temporary home, some owned by another account or open to it.
#include "Modules/DockerBuilder.h"

#include "Support/LanguageOverride.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/StandInTools.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace plenwick {

using testkit::s;
using testkit::TempHome;

namespace {

void own(const QString& path, unsigned user)
{
    // Sets the account user as both owner and group of path. lchown changes a link itself, not
    // what it points to, and a failing ASSERT here ends only this helper, not the calling test.
    ASSERT_EQ(::lchown(PathCodec::encode(path).constData(), user, user), 0) << path.toStdString();
}

void mode(const QString& path, mode_t bits)
{
    // Sets the permission bits of path, and if chmod fails the test fails with the path named.
    ASSERT_EQ(::chmod(PathCodec::encode(path).constData(), bits), 0) << path.toStdString();
}

// A stand-in builder plugin the client would start for the alias `name` ("docker-<name>").
QString plugin(const QString& folder, const QString& name)
{
    // Makes a builder plugin in folder and renames it to docker-<name> when the made name differs;
    // for example, plugin(folder, "bx") yields folder + "/docker-bx" for the cases that use the
    // "bx" alias.
    const QString made = testkit::addBuilderPlugin(folder);
    const QString path = folder + s("/docker-") + name;
    if (path != made) {
        EXPECT_EQ(::rename(PathCodec::encode(made).constData(), PathCodec::encode(path).constData()), 0);
    }
    return path;
}

// Where the client keeps the context "default" when told to make one: a folder named after the
// name's SHA-256.
const QString kContextFolder =
    s(".docker/contexts/meta/37a8eec1ce19687d132fe29051dca629d164e2c4958ba141d5f4133a33f0688f");

} // namespace

TEST(DockerBuilderTests, ThePruneIsHeldToTheDefaultBuilderOnlyWhereNothingCanSendItElsewhere)
{
    // The expected sentences below are English, so the check's language is set to English for the
    // whole test.
    testkit::LanguageOverride english{s("en")};
    // Each note says what Plenwick does, as true at the scan as on the receipt of a clean-up.
    const QString changeable = s("Docker's way to its builder plugin passes through %1, which another account can "
                                 "change, so Plenwick does not prune the build cache.");
    const QString untellable =
        s("Plenwick cannot tell which builder Docker would prune (%1), so it does not prune the build cache.");
    // A key of config.json that the client may read otherwise is named, not only the file.
    const QString unreadableKey = s("Plenwick cannot read \"%1\" in ~/.docker/config.json as Docker reads it, so it "
                                    "cannot tell which builder Docker would prune and does not prune the build cache.");
    const QString ownDefault = s("buildx keeps a builder of its own named \"default\" at %1, which may be another "
                                 "engine than the one Plenwick measured, so Plenwick does not prune the build cache.");
    const QString defaultContext =
        s("Docker keeps a context named \"default\" at %1, which its builder plugin would take before the engine "
          "Plenwick measured, so Plenwick does not prune the build cache.");
    // A context named "default" whose docker endpoint is another socket, written where the client
    // keeps that context.
    const QByteArray namedDefault = "{\"Name\":\"default\",\"Metadata\":{},\"Endpoints\":{\"docker\":{\"Host\":"
                                    "\"unix:///srv/other/docker.sock\",\"SkipTLSVerify\":false}}}";
    // Passed to each case's make and refusal, so both see the same folders of one run.
    struct Where {
        const TempHome& home;
        QString system;    // the first of the system's plugin folders, made as the case needs
        QString elsewhere; // a folder outside the home, open to look into
    };
    // Each case builds files in make, and refusal gives the expected sentence. A case listing {}
    // leaves refusal an empty std::function, which the loop reads as a prune that may run.
    const struct Case {
        const char* what;
        std::function<void(const Where&)> make;
        // The refusal's sentence with its place; empty when the prune may run.
        std::function<QString(const Where&)> refusal;
    } cases[] = {
        {"no plugin anywhere: the client prunes through the engine's own interface", [](const Where&) {}, {}},
        {"the plugin in the configuration folder",
         [](const Where& w) { testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins"))); },
         {}},
        {"the plugin in the system's folder", [](const Where& w) { testkit::addBuilderPlugin(w.system); }, {}},
        {"the alias \"docker buildx install\" writes, and another current builder of buildx's",
         [](const Where& w) {
             // A current buildx builder that is not named "default" does not stop the prune, even
             // behind the builder alias.
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             w.home.write(s(".docker/config.json"), "{\"aliases\": {\"builder\": \"buildx\"}}\n");
             w.home.write(s(".docker/buildx/current"), "{\"Key\":\"unix:///x\",\"Name\":\"shared\",\"Global\":false}");
             w.home.write(s(".docker/buildx/instances/shared"), "{\"Name\":\"shared\",\"Driver\":\"remote\"}");
         },
         {}},
        {"an added folder inside one another account owns",
         [](const Where& w) {
             // The added folder is empty, but it sits inside theirs, which another account owns
             // and could use to put a plugin ahead of the user's own; so the refusal names theirs.
             QDir().mkpath(w.elsewhere + s("/theirs/plugins"));
             own(w.elsewhere + s("/theirs"), testkit::kNobody);
             w.home.write(s(".docker/config.json"),
                          "{\"cliPluginsExtraDirs\": [\"" + PathCodec::encode(w.elsewhere) + "/theirs/plugins\"]}");
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
         },
         [&](const Where& w) { return changeable.arg(w.elsewhere + s("/theirs")); }},
        {"an added folder not made yet, in a sticky folder anyone may add it to",
         [](const Where& w) {
             // With mode 01777 any account may create the missing plugins folder, so the refusal
             // names elsewhere itself.
             mode(w.elsewhere, 01777);
             w.home.write(s(".docker/config.json"),
                          "{\"cliPluginsExtraDirs\": [\"" + PathCodec::encode(w.elsewhere) + "/plugins\"]}");
         },
         [&](const Where& w) { return changeable.arg(w.elsewhere); }},
        {"the configuration folder's plugin folder of another account",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // The plugin is the user's, but the folder holding it belongs to another account,
             // which could replace it.
             own(w.home.abs(s(".docker/cli-plugins")), testkit::kNobody);
         },
         [&](const Where&) { return changeable.arg(s("~/.docker/cli-plugins")); }},
        {"a plugin of another account",
         [](const Where& w) { own(testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins"))), testkit::kNobody); },
         [&](const Where&) { return changeable.arg(s("~/.docker/cli-plugins/docker-buildx")); }},
        {"a system folder a group may write to, looked in before any plugin is met",
         [](const Where& w) {
             // No plugin exists anywhere, yet a group-writable system folder is on the search
             // path, so the refusal names it, shown as a place under ~.
             QDir().mkpath(w.system);
             mode(w.system, 0775);
         },
         [&](const Where&) { return changeable.arg(s("~/system/docker/cli-plugins")); }},
        {"a plugin of the user's own comes first: a later folder is never looked in",
         [](const Where& w) {
             // The system folder belongs to another account, but the plugin in the user's
             // configuration folder is found first and ends the search, so no refusal is expected.
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             QDir().mkpath(w.system);
             own(w.system, testkit::kNobody);
         },
         {}},
        {"a configuration another account may write to",
         [](const Where& w) { mode(w.home.write(s(".docker/config.json"), "{}"), 0666); },
         [&](const Where&) { return changeable.arg(s("~/.docker/config.json")); }},
        {"a configuration that is not JSON",
         [](const Where& w) { w.home.write(s(".docker/config.json"), "{\"cliPluginsExtraDirs\": ["); },
         [&](const Where&) { return untellable.arg(s("~/.docker/config.json")); }},
        {"an added folder given twice (which one counts is the client's guess)",
         [](const Where& w) {
             // The same key appears twice, so the check names the key instead of picking either
             // value.
             w.home.write(s(".docker/config.json"),
                          "{\"cliPluginsExtraDirs\": [\"/opt/a\"], \"cliPluginsExtraDirs\": [\"/opt/b\"]}");
         },
         [&](const Where&) { return unreadableKey.arg(s("cliPluginsExtraDirs")); }},
        {"an added folder under the key in other capitals, which the client takes as the same key",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // The key differs only in capitals, and the refusal names it as written in the file.
             w.home.write(s(".docker/config.json"), "{\"CLIPluginsExtraDirs\": [\"/opt/a\"]}");
         },
         [&](const Where&) { return unreadableKey.arg(s("CLIPluginsExtraDirs")); }},
        {"an added folder that is a list in a list",
         [](const Where& w) { w.home.write(s(".docker/config.json"), "{\"cliPluginsExtraDirs\": [[\"/opt/a\"]]}"); },
         [&](const Where&) { return unreadableKey.arg(s("cliPluginsExtraDirs")); }},
        {"an added folder holding a NUL",
         [](const Where& w) {
             w.home.write(s(".docker/config.json"), "{\"cliPluginsExtraDirs\": [\"/opt/a\\u0000b\"]}");
         },
         [&](const Where&) { return unreadableKey.arg(s("cliPluginsExtraDirs")); }},
        {"an empty configuration, which the client reads as none",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // An empty file leaves only the default folders, where the user's plugin is found, so
             // the prune may run.
             w.home.write(s(".docker/config.json"), "");
         },
         {}},
        {"an added folder named relative to wherever the client starts",
         [](const Where& w) { w.home.write(s(".docker/config.json"), "{\"cliPluginsExtraDirs\": [\"plugins\"]}"); },
         [&](const Where&) { return unreadableKey.arg(s("cliPluginsExtraDirs")); }},
        {"buildx keeps a builder of its own named \"default\"",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // buildx's own builder named "default" could point at another engine, so its instance
             // file is named.
             w.home.write(s(".docker/buildx/instances/default"), "{\"Name\":\"default\",\"Driver\":\"remote\"}");
         },
         [&](const Where&) { return ownDefault.arg(s("~/.docker/buildx/instances/default")); }},
        {"buildx's store in a folder another account owns",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // home.dir returns the folder it made, here buildx's store, which is then handed to
             // another account.
             own(w.home.dir(s(".docker/buildx")), testkit::kNobody);
         },
         [&](const Where&) { return changeable.arg(s("~/.docker/buildx")); }},
        {"the same store without a plugin: the client never hands the prune on",
         [](const Where& w) {
             // Without any plugin the buildx store is never consulted, so the same default
             // instance stops nothing.
             w.home.write(s(".docker/buildx/instances/default"), "{\"Name\":\"default\",\"Driver\":\"remote\"}");
         },
         {}},
        // The alias names the plugin the client starts in place of docker-buildx.
        {"the alias names another plugin of the user's own, and buildx keeps a builder named \"default\"",
         [](const Where& w) {
             // plugin() renames the made plugin to docker-bx, the name the alias points to, so the
             // builder named "default" still counts.
             plugin(w.home.abs(s(".docker/cli-plugins")), s("bx"));
             w.home.write(s(".docker/config.json"), "{\"aliases\": {\"builder\": \"bx\"}}");
             w.home.write(s(".docker/buildx/instances/default"), "{\"Name\":\"default\",\"Driver\":\"remote\"}");
         },
         [&](const Where&) { return ownDefault.arg(s("~/.docker/buildx/instances/default")); }},
        {"the alias names a plugin found only in a system folder a group may write to, beside the user's own buildx",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             plugin(w.system, s("bx"));
             // chown with uid_t(-1) keeps the owner and sets only the group. With 02775 the system
             // folder holding docker-bx becomes group-writable, and since the alias sends the
             // client to bx rather than the user's docker-buildx, the refusal names that folder.
             ASSERT_EQ(::chown(PathCodec::encode(w.system).constData(), uid_t(-1), testkit::kNobody), 0);
             mode(w.system, 02775);
             w.home.write(s(".docker/config.json"), "{\"aliases\": {\"builder\": \"bx\"}}");
         },
         [&](const Where&) { return changeable.arg(s("~/system/docker/cli-plugins")); }},
        {"the aliases under the key in other capitals, as case folding reads them (a long s)",
         [](const Where& w) {
             plugin(w.home.abs(s(".docker/cli-plugins")), s("bx"));
             w.home.write(s(".docker/config.json"),
                          "{\"alia\xc5\xbf"
                          "es\": {\"builder\": \"bx\"}}");
         },
         [&](const Where&) { return unreadableKey.arg(s("alia\u017Fes")); }},
        {"an alias that is no plugin's name",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // "../bx" cannot be a plugin's file name, so the aliases key is named.
             w.home.write(s(".docker/config.json"), "{\"aliases\": {\"builder\": \"../bx\"}}");
         },
         [&](const Where&) { return unreadableKey.arg(s("aliases")); }},
        {"an alias for another command, with which the client runs nothing",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // An alias under BUILDER rather than builder still makes the check name the aliases
             // key.
             w.home.write(s(".docker/config.json"), "{\"aliases\": {\"BUILDER\": \"bx\"}}");
         },
         [&](const Where&) { return unreadableKey.arg(s("aliases")); }},
        {"an added folder whose name holds an escaped lone surrogate, which the client reads as U+FFFD",
         [](const Where& w) {
             // The byte the escape means in our own files names a folder with a sound plugin;
             // the client starts the other account's.
             testkit::addBuilderPlugin(w.elsewhere + s("/own"));
             // The rename gives the folder holding the user's plugin the raw byte 0xE9 after
             // "plug". The next lines make "plug" plus U+FFFD, owned with its plugin by another
             // account, and the refusal names that folder.
             ASSERT_EQ(::rename(PathCodec::encode(w.elsewhere + s("/own")).constData(),
                                PathCodec::encode(w.elsewhere).append("/plug\xe9").constData()),
                       0);
             own(testkit::addBuilderPlugin(w.elsewhere + s("/plug\uFFFD")), testkit::kNobody);
             own(w.elsewhere + s("/plug\uFFFD"), testkit::kNobody);
             w.home.write(s(".docker/config.json"),
                          "{\"cliPluginsExtraDirs\": [\"" + PathCodec::encode(w.elsewhere) + "/plug\\udce9\"]}");
         },
         [&](const Where& w) { return changeable.arg(w.elsewhere + s("/plug\uFFFD")); }},
        {"an added folder with \"..\" after a link, which the client takes back by the name",
         [](const Where& w) {
             // Because link points to real/sub, the kernel would resolve link/../b to real/b,
             // which holds the user's plugin. By name alone it gives elsewhere/b, whose plugin
             // belongs to another account and is what the refusal names.
             QDir().mkpath(w.elsewhere + s("/real/sub"));
             QFile::link(w.elsewhere + s("/real/sub"), w.elsewhere + s("/link"));
             testkit::addBuilderPlugin(w.elsewhere + s("/real/b"));
             own(testkit::addBuilderPlugin(w.elsewhere + s("/b")), testkit::kNobody);
             w.home.write(s(".docker/config.json"),
                          "{\"cliPluginsExtraDirs\": [\"" + PathCodec::encode(w.elsewhere) + "/link/../b\"]}");
         },
         [&](const Where& w) { return changeable.arg(w.elsewhere + s("/b/docker-buildx")); }},
        {"a folder named like the plugin, which the client passes over for the next folder's",
         [](const Where& w) {
             // A folder named docker-buildx inside the added folder is no plugin, so the search
             // goes on to the configuration folder, where the plugin belongs to another account.
             QDir().mkpath(w.elsewhere + s("/plugins/docker-buildx"));
             own(testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins"))), testkit::kNobody);
             w.home.write(s(".docker/config.json"),
                          "{\"cliPluginsExtraDirs\": [\"" + PathCodec::encode(w.elsewhere) + "/plugins\"]}");
         },
         [&](const Where&) { return changeable.arg(s("~/.docker/cli-plugins/docker-buildx")); }},
        // The plugin takes the first context named "default" the client lists, and it lists its
        // store's before its own built-in one.
        {"a context named \"default\" in the client's store",
         [&](const Where& w) {
             // A meta.json under kContextFolder naming "default" is a context the plugin would use
             // before the engine that was measured.
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             w.home.write(kContextFolder + s("/meta.json"), namedDefault);
         },
         [&](const Where&) { return defaultContext.arg(s("~/") + kContextFolder + s("/meta.json")); }},
        {"the same named under the key in other capitals, in a folder of any name and depth",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // The key "nAmE", two folders deep, still counts as a context named "default".
             w.home.write(s(".docker/contexts/meta/a/b/meta.json"), "{\"nAmE\": \"default\"}");
         },
         [&](const Where&) { return defaultContext.arg(s("~/.docker/contexts/meta/a/b/meta.json")); }},
        {"the same context without a plugin: the client prunes at --host itself",
         [&](const Where& w) { w.home.write(kContextFolder + s("/meta.json"), namedDefault); },
         {}},
        {"contexts of other names, and a meta.json beside the contexts that the client does not read",
         [&](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // "Default" differs in case, the escaped value differs from "default", and a
             // meta.json directly under meta belongs to no context folder, so none of the three
             // stops the prune.
             w.home.write(s(".docker/contexts/meta/a/meta.json"), "{\"Name\": \"Default\"}");
             w.home.write(s(".docker/contexts/meta/b/meta.json"), "{\"Name\": \"defaul\\udce9\"}");
             w.home.write(s(".docker/contexts/meta/meta.json"), namedDefault);
         },
         {}},
        {"a context that is not JSON",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // An unfinished JSON value makes the context unreadable, and the refusal names that
             // file.
             w.home.write(s(".docker/contexts/meta/a/meta.json"), "{\"Name\":");
         },
         [&](const Where&) { return untellable.arg(s("~/.docker/contexts/meta/a/meta.json")); }},
        {"a context another account can add to",
         [](const Where& w) {
             testkit::addBuilderPlugin(w.home.abs(s(".docker/cli-plugins")));
             // home.dir returns the context folder, which is handed to another account that could
             // then write a meta.json into it.
             own(w.home.dir(s(".docker/contexts/meta/a")), testkit::kNobody);
         },
         [&](const Where&) { return changeable.arg(s("~/.docker/contexts/meta/a")); }},
    };
    // Each case runs in its own block, so every temporary folder and environment variable is
    // undone before the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString elsewhere;
        {
            TempHome home;
            const testkit::VariableScope homeVariable("HOME", PathCodec::encode(home.path()));
            // An empty DOCKER_CONFIG value makes the configuration folder HOME's .docker, as the
            // second test checks.
            const testkit::VariableScope noConfig("DOCKER_CONFIG", QByteArray());
            // Removed by bytes, as a home is: some cases name folders there that are not UTF-8.
            const TempHome outside;
            elsewhere = outside.path();
            // elsewhere starts at 0755 for each case, since some cases change its mode.
            mode(elsewhere, 0755);
            const Where where{home, home.abs(s("system/docker/cli-plugins")), elsewhere};
            c.make(where);
            const std::optional<SafetyVerdict> refusal =
                DockerBuilder::refusal(::geteuid(), {where.system, home.abs(s("system/later"))});
            // gtest evaluates the streamed reason only when the expectation fails, that is, only
            // when a refusal exists.
            if (!c.refusal)
                EXPECT_EQ(refusal, std::nullopt) << refusal->reason()->toStdString();
            else
                EXPECT_EQ(refusal.value_or(SafetyVerdict::allowed()).reason(),
                          std::optional<QString>(c.refusal(where)));
            // The mode is set back after the case, undoing the 01777 that one case gives, before
            // outside is removed at the end of the block.
            mode(elsewhere, 0755);
        }
        // Nothing of the case stays in the shared temporary folder.
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
    }
}

// The client reads its configuration from $DOCKER_CONFIG where that is set, and so does the
// check; a folder it would find only from wherever it was started is not one it can be held to.
TEST(DockerBuilderTests, TheConfigurationFolderIsTheOneTheClientReads)
{
    testkit::LanguageOverride english{s("en")};
    TempHome home;
    const testkit::VariableScope homeVariable("HOME", PathCodec::encode(home.path()));
    {
        const testkit::VariableScope unset("DOCKER_CONFIG", QByteArray());
        // With DOCKER_CONFIG empty, the folder is .docker under the temporary HOME.
        EXPECT_EQ(DockerBuilder::configFolder(), std::optional<QString>(home.abs(s(".docker"))));
    }
    const testkit::VariableScope named("DOCKER_CONFIG", PathCodec::encode(home.abs(s("docker-config"))));
    EXPECT_EQ(DockerBuilder::configFolder(), std::optional<QString>(home.abs(s("docker-config"))));
    // The plugin in the named folder belongs to another account, while ~/.docker's plugin is the
    // user's; the refusal names the named folder's plugin.
    own(testkit::addBuilderPlugin(home.abs(s("docker-config/cli-plugins"))), testkit::kNobody);
    // The home folder's own configuration, which the client no longer reads, has a sound plugin.
    testkit::addBuilderPlugin(home.abs(s(".docker/cli-plugins")));
    // The empty list gives no system folders, so the named folder's cli-plugins is the only place
    // that holds a plugin.
    EXPECT_EQ(DockerBuilder::refusal(::geteuid(), {})->reason(),
              std::optional<QString>(s("Docker's way to its builder plugin passes through "
                                       "~/docker-config/cli-plugins/docker-buildx, which another account can change, "
                                       "so Plenwick does not prune the build cache.")));

    // Named with ".." after a link, the folder is the one the client reaches by the name, not
    // the one the kernel would reach through the link.
    QDir().mkpath(home.abs(s("real/sub")));
    // link points to real/sub, and real/cfg/cli-plugins holds the user's plugin, which the kernel
    // would reach through link/..
    home.symlink(home.abs(s("real/sub")), s("link"));
    testkit::addBuilderPlugin(home.abs(s("real/cfg/cli-plugins")));
    {
        const testkit::VariableScope climbing("DOCKER_CONFIG", PathCodec::encode(home.abs(s("link/../cfg/"))));
        // link/../cfg/ is resolved by name to home/cfg, with the trailing slash dropped, not
        // through the link to real/cfg.
        EXPECT_EQ(DockerBuilder::configFolder(), std::optional<QString>(home.abs(s("cfg"))));
        own(testkit::addBuilderPlugin(home.abs(s("cfg/cli-plugins"))), testkit::kNobody);
        EXPECT_EQ(DockerBuilder::refusal(::geteuid(), {}).value_or(SafetyVerdict::allowed()).reason(),
                  std::optional<QString>(s("Docker's way to its builder plugin passes through "
                                           "~/cfg/cli-plugins/docker-buildx, which another account can change, so "
                                           "Plenwick does not prune the build cache.")));
    }

    // A relative DOCKER_CONFIG gives no folder, so configFolder returns nothing and the refusal
    // names the variable.
    const testkit::VariableScope relative("DOCKER_CONFIG", "docker-config");
    EXPECT_EQ(DockerBuilder::configFolder(), std::nullopt);
    EXPECT_EQ(DockerBuilder::refusal(::geteuid(), {})->reason(),
              std::optional<QString>(s("Plenwick cannot tell which builder Docker would prune (DOCKER_CONFIG), so it "
                                       "does not prune the build cache.")));
}

} // namespace plenwick
