// The one dispatcher that performs every entry's action.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/catalogue/catalogue.h"
#include "core/catalogue/dispatcher.h"
#include "fakes.h"

using namespace qctest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class DispatcherTest : public ::testing::Test {
protected:
    CallLog log;
    FakePlayer player{log};
    FakeShell shell{log};
    FakeFlash flash{log};
    FakeWindow games{log, "Form4"};
    FakeWindow about{log, "Form8"};
    qc::Dispatcher dispatcher{{player, shell, flash, games, about}};

    static qc::Entry leaf(qc::Action a, std::string address) {
        qc::Entry e;
        e.name = "e1";
        e.caption = "x";
        e.action = a;
        e.address = std::move(address);
        return e;
    }
};

}  // namespace

TEST_F(DispatcherTest, EachKindReachesItsPort) {
    dispatcher.choose(leaf(qc::Action::Play, "mms://203.0.113.5/live"));
    dispatcher.choose(leaf(qc::Action::Browse, "rtsp://198.51.100.2:554/a.rm"));
    dispatcher.choose(leaf(qc::Action::About, ""));
    dispatcher.choose(leaf(qc::Action::None, ""));
    EXPECT_THAT(log, ElementsAre("URL=mms://203.0.113.5/live", "open rtsp://198.51.100.2:554/a.rm", "show Form8"));
}

TEST_F(DispatcherTest, GameWritesTheMovieBeforeShowingTheWindow) {
    dispatcher.choose(leaf(qc::Action::Game, "http://games.example.com/a.swf"));
    dispatcher.choose(leaf(qc::Action::Game, "http://games.example.com/a.swf"));
    EXPECT_THAT(log, ElementsAre("Movie=http://games.example.com/a.swf", "show Form4",
                                 "Movie=http://games.example.com/a.swf", "show Form4"));
}

TEST_F(DispatcherTest, RefusedMovieLeavesTheWindowHidden) {
    flash.refuse = true;
    EXPECT_THROW(dispatcher.choose(leaf(qc::Action::Game, "http://games.example.com/a.swf")), std::runtime_error);
    EXPECT_THAT(log, IsEmpty());
}

TEST_F(DispatcherTest, AddressesPassExactlyAsStored) {
    const char* odd[] = {"http://film.example.com/get.rm?file=D:\\电影\\中华赌侠.rm",
                         "rtsp://user12345:pw1234@203.0.113.9:554/../a%20b/./c.rm", ""};
    for (const char* a : odd) dispatcher.choose(leaf(qc::Action::Play, a));
    dispatcher.choose(leaf(qc::Action::Browse, odd[0]));
    EXPECT_THAT(log, ElementsAre(std::string("URL=") + odd[0], std::string("URL=") + odd[1],
                                 "URL=", std::string("open ") + odd[0]));
}

// The built-in entries whose paths hold "./" or "../" reach the shell or the player with them.
TEST_F(DispatcherTest, TheCataloguesDotSegmentsAreNotResolved) {
    std::vector<std::string> expected;
    std::function<void(const qc::Entry&)> go = [&](const qc::Entry& e) {
        const std::string& a = e.address;
        const std::string path = a.substr(0, a.find('?'));
        if (path.find("/./") != std::string::npos || path.find("/../") != std::string::npos) {
            dispatcher.choose(e);
            expected.push_back((e.action == qc::Action::Play ? "URL=" : "open ") + a);
        }
        for (const qc::Entry& c : e.children) go(c);
    };
    for (const qc::Entry& m : qc::Catalogue::builtIn().menus()) go(m);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(log, expected);
}

TEST_F(DispatcherTest, OnlyAGroupWithABrowseActionActsWhenOpened) {
    qc::Entry group = leaf(qc::Action::Browse, "http://player.example.com/play.asp?part=0&id=7");
    group.children.push_back(leaf(qc::Action::Browse, "http://player.example.com/play.asp?part=1&id=7"));
    qc::Entry plain;
    plain.children.push_back(leaf(qc::Action::Play, "mms://203.0.113.5/x"));

    dispatcher.opened(group);
    dispatcher.opened(group);  // again at every opening
    dispatcher.opened(plain);
    dispatcher.opened(leaf(qc::Action::Browse, "http://not.a.group.example/"));
    dispatcher.choose(group);  // a group is never chosen
    dispatcher.choose(group.children[0]);
    EXPECT_THAT(log, ElementsAre("open http://player.example.com/play.asp?part=0&id=7",
                                 "open http://player.example.com/play.asp?part=0&id=7",
                                 "open http://player.example.com/play.asp?part=1&id=7"));
}
