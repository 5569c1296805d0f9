// The helpers that classify addresses the way the menus' tables count them.

#include <gtest/gtest.h>

#include "menu_summary.h"

using namespace qctest;

TEST(AddressType, FormsOfTheTables) {
    EXPECT_EQ(addressType(""), "(empty)");
    EXPECT_EQ(addressType("mms://h.example/live"), "(none)");
    EXPECT_EQ(addressType("mms://h.example/news.1"), "(none)");
    EXPECT_EQ(addressType("mms://h.example:1755/"), "(dir)");
    EXPECT_EQ(addressType("mms://h.example:1755"), "(dir)");
    EXPECT_EQ(addressType("http://h.example/a/b.ASX"), "asx");
    EXPECT_EQ(addressType("http://h.example/a/.asf"), "asf");
    EXPECT_EQ(addressType("http://h.example/p.php?id=1"), "query");
    EXPECT_EQ(addressType("rtsp://user:pass@h.example:554/f.Rmvb"), "rmvb");
    EXPECT_EQ(addressScheme("mmst://h.example/x"), "mmst");
    EXPECT_EQ(addressScheme(""), "");
}

TEST(AddressType, CountsParseTheTablesNotation) {
    Counts c = counts("asx 79, htm 38, (none) 9, - 1");
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(c["asx"], 79);
    EXPECT_EQ(c["(none)"], 9);
    EXPECT_EQ(c["-"], 1);
    EXPECT_TRUE(counts("").empty());
}
