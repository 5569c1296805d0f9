// The games' sandbox reads addresses strictly: one canonical form, or nothing.

#include <gtest/gtest.h>

#include <string>

#include "core/games/web_address.h"

using qc::AddressClass;
using qc::classifyHost;
using qc::classifyIp;
using qc::parseWebAddress;

namespace {

std::string canonical(const std::string& text) {
    auto a = parseWebAddress(text);
    return a ? a->text() : "refused";
}

}  // namespace

TEST(WebAddress, CanonicalFormOfOrdinaryAddresses) {
    EXPECT_EQ(canonical("http://Games.Example/a/b.swf?x=1#top"), "http://games.example:80/a/b.swf?x=1");
    EXPECT_EQ(canonical("HTTPS://games.example:8443"), "https://games.example:8443/");
    EXPECT_EQ(canonical("http://games.example?q"), "http://games.example:80/?q");
    EXPECT_EQ(canonical("http://[::1]:81/x"), "http://[::1]:81/x");
    EXPECT_EQ(canonical("http://[0:0:0:0:0:ffff:7f00:1]/"), "http://[::ffff:127.0.0.1]:80/");
    auto a = parseWebAddress("http://203.0.113.9:8080/g.swf");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origin(), "http://203.0.113.9:8080");
    EXPECT_TRUE(a->hostIsIp);
    EXPECT_FALSE(parseWebAddress("http://games.example/")->hostIsIp);
}

TEST(WebAddress, IPv4InEveryFormABrowserTakesBecomesADottedQuad) {
    EXPECT_EQ(canonical("http://127.1/"), "http://127.0.0.1:80/");
    EXPECT_EQ(canonical("http://0x7f.0.0.1/"), "http://127.0.0.1:80/");
    EXPECT_EQ(canonical("http://0177.0.0.01/"), "http://127.0.0.1:80/");
    EXPECT_EQ(canonical("http://2130706433/"), "http://127.0.0.1:80/");
    EXPECT_EQ(canonical("http://0x7F000001/"), "http://127.0.0.1:80/");
    EXPECT_EQ(canonical("http://10.1/"), "http://10.0.0.1:80/");
    EXPECT_EQ(canonical("http://a.b.0x10/"), "refused");
    EXPECT_EQ(canonical("http://1.2.3.4.5/"), "refused");
    EXPECT_EQ(canonical("http://256.0.0.1/"), "refused");
    EXPECT_EQ(canonical("http://4294967296/"), "refused");
    EXPECT_EQ(canonical("http://08.0.0.1/"), "refused");  // not octal
}

TEST(WebAddress, HostileAndForeignAddressesAreRefused) {
    for (const char* bad : {"",
                            "file:///etc/passwd",
                            "FILE:///etc/passwd",
                            "data:text/plain,x",
                            "javascript:alert(1)",
                            "blob:http://a.example/x",
                            "ftp://a.example/x",
                            "qcgame://engine/fetch?u=file:///x",
                            "//a.example/x",
                            "/relative.swf",
                            "http:/a.example/x",
                            "http://",
                            "http:///x",
                            "http://a.example:0/",
                            "http://a.example:65536/",
                            "http://a.example:-1/",
                            "http://a.example:80a/",
                            "http://a.example:123456/",
                            "http://user:pass@a.example/",
                            "http://a.example@127.0.0.1/",
                            "http://a.example\\@127.0.0.1/",
                            "http://a .example/",
                            "http://a.example/x y",
                            "http://a.example/\x01",
                            "http://a.example/\x7f",
                            "http://\xe4\xb8\xad.example/",
                            "http://a..example/",
                            "http://a.example./",
                            "http://.a.example/",
                            "http://%31%32%37.0.0.1/",
                            "http://[::1/",
                            "http://[::1]x/",
                            "http://[fe80::1%25eth0]/",
                            "http://[zz::1]/",
                            "http://a.example\t/",
                            "http://a.example\r\n/"}) {
        EXPECT_EQ(canonical(bad), "refused") << bad;
    }
    EXPECT_EQ(canonical("http://" + std::string(254, 'a') + "/"), "refused");
    EXPECT_EQ(canonical("http://a.example/" + std::string(qc::kMaxWebAddressLength, 'x')), "refused");
}

TEST(WebAddress, ClassesOfIPv4) {
    EXPECT_EQ(classifyIp("203.0.113.7"), AddressClass::Public);
    EXPECT_EQ(classifyIp("8.8.8.8"), AddressClass::Public);
    EXPECT_EQ(classifyIp("127.0.0.1"), AddressClass::Loopback);
    EXPECT_EQ(classifyIp("127.255.0.9"), AddressClass::Loopback);
    EXPECT_EQ(classifyIp("169.254.169.254"), AddressClass::LinkLocal);
    for (const char* inner : {"10.0.0.1", "172.16.0.1", "172.31.255.255", "192.168.1.1", "100.64.0.1", "198.18.0.1"})
        EXPECT_EQ(classifyIp(inner), AddressClass::Private) << inner;
    EXPECT_EQ(classifyIp("172.32.0.1"), AddressClass::Public);
    for (const char* bad : {"0.0.0.0", "0.1.2.3", "224.0.0.1", "239.255.255.250", "255.255.255.255", "240.0.0.1",
                            "192.0.0.8", "", "localhost", "127.1", "1.2.3", "a.example"})
        EXPECT_EQ(classifyIp(bad), AddressClass::Forbidden) << bad;
}

TEST(WebAddress, ClassesOfIPv6IncludingEmbeddedIPv4) {
    EXPECT_EQ(classifyIp("2001:db8::1"), AddressClass::Public);
    EXPECT_EQ(classifyIp("::1"), AddressClass::Loopback);
    EXPECT_EQ(classifyIp("::"), AddressClass::Forbidden);
    EXPECT_EQ(classifyIp("fe80::1"), AddressClass::LinkLocal);
    EXPECT_EQ(classifyIp("fd12:3456::1"), AddressClass::Private);
    EXPECT_EQ(classifyIp("fec0::1"), AddressClass::Private);
    EXPECT_EQ(classifyIp("ff02::1"), AddressClass::Forbidden);
    EXPECT_EQ(classifyIp("::ffff:127.0.0.1"), AddressClass::Loopback);
    EXPECT_EQ(classifyIp("::ffff:10.0.0.1"), AddressClass::Private);
    EXPECT_EQ(classifyIp("::ffff:203.0.113.1"), AddressClass::Public);
    EXPECT_EQ(classifyIp("64:ff9b::a9fe:a9fe"), AddressClass::LinkLocal);
    EXPECT_EQ(classifyIp("2002:7f00:1::1"), AddressClass::Loopback);
    EXPECT_EQ(classifyIp("::127.0.0.1"), AddressClass::Forbidden);
    EXPECT_EQ(classifyIp("100::1"), AddressClass::Forbidden);
}

TEST(WebAddress, AHostCountsByItsLeastPublicAddress) {
    EXPECT_EQ(classifyHost({"203.0.113.1", "2001:db8::1"}), AddressClass::Public);
    EXPECT_EQ(classifyHost({"203.0.113.1", "127.0.0.1"}), AddressClass::Loopback);
    EXPECT_EQ(classifyHost({"10.0.0.1", "203.0.113.1"}), AddressClass::Private);
    EXPECT_EQ(classifyHost({"10.0.0.1", "127.0.0.1"}), AddressClass::Forbidden);
    EXPECT_EQ(classifyHost({"203.0.113.1", "0.0.0.0"}), AddressClass::Forbidden);
    EXPECT_EQ(classifyHost({}), AddressClass::Forbidden);
}
