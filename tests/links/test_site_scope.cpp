#include "links/site_scope.h"

#include <QTest>

class TestSiteScope : public QObject {
    Q_OBJECT
private slots:
    void siteDomain_data();
    void siteDomain();
    void inScope_data();
    void inScope();
    void answersOfOneList();
    void adding_data();
    void adding();
};

void TestSiteScope::siteDomain_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    QTest::newRow("host") << "http://web.a.com/x/y.htm" << "a.com";
    QTest::newRow("two labels") << "http://a.com" << "a.com";
    QTest::newRow("letter case") << "HTTP://News.A.Com/" << "a.com";
    QTest::newRow("second-level suffix") << "http://web.a.com.cn/" << "a.com.cn";
    QTest::newRow("tw suffix") << "http://bbs.x.gov.tw/p" << "x.gov.tw";
    QTest::newRow("country only") << "http://web.a.cn/" << "a.cn";
    QTest::newRow("piece of suffix list") << "http://h.x.om.cn/" << "x.om.cn";
    QTest::newRow("port") << "http://web.a.com:81/x" << "a.com:81";
    QTest::newRow("default port") << "http://web.a.com:80/x" << "a.com";
    QTest::newRow("https default port") << "https://a.com:443/" << "a.com";
    QTest::newRow("http port on https") << "https://a.com:80/" << "a.com:80";
    QTest::newRow("https") << "https://web.a.com/x" << "a.com";
    QTest::newRow("HTTPS") << "HTTPS://Web.A.com.CN" << "a.com.cn";
    QTest::newRow("no scheme") << "web.a.com/x" << "a.com";
    QTest::newRow("other scheme") << "ftp://h.a.com/x" << "";

    // The host as it is asked, not the text before the first "/".
    QTest::newRow("user") << "http://127.0.0.1:8080@127.0.0.2/x" << "127.0.0.2";
    QTest::newRow("user and password") << "http://u:p@web.a.com/" << "a.com";
    QTest::newRow("query behind the host") << "http://127.0.0.2?.0.1:8080" << "127.0.0.2";
    QTest::newRow("fragment behind the host") << "http://b.com#.a.com" << "b.com";
    QTest::newRow("full-width letters") << "http://ｌｏｃａｌｈｏｓｔ:8080/" << "localhost:8080";
    QTest::newRow("international") << "http://www.Bücher.de/" << "bücher.de";

    // An IP address is one machine.
    QTest::newRow("ipv4") << "http://192.168.0.10/x" << "192.168.0.10";
    QTest::newRow("ipv4 with port") << "http://192.168.0.10:81/x" << "192.168.0.10:81";
    QTest::newRow("ipv4 short form") << "http://127.1:81/" << "127.0.0.1:81";
    QTest::newRow("ipv6") << "http://[::1]:8080/" << "[::1]:8080";
    QTest::newRow("ipv6 default port") << "http://[::1]:80/x" << "[::1]";
    QTest::newRow("numbers that are no address") << "http://a.1.2/" << "a.1.2";

    QTest::newRow("empty") << "" << "";
    QTest::newRow("empty host") << "http:///x" << "";
    QTest::newRow("dots only") << "http://.../" << "";
    QTest::newRow("space in the host") << "http://a b.com/" << "";
    QTest::newRow("trailing dot") << "http://a.b.com./" << "b.com.";
}

void TestSiteScope::siteDomain()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(getSiteDomain(address), expected);
}

void TestSiteScope::inScope_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");

    const QString site = QStringLiteral("http://web.a.com/");
    QTest::newRow("same site") << site << "http://web.a.com/x" << true;
    QTest::newRow("any host of the site") << site << "http://bbs.a.com/x" << true;
    QTest::newRow("any letter case") << site << "http://WEB.A.COM/X" << true;
    QTest::newRow("https") << site << "https://a.com/" << true;
    QTest::newRow("other site") << site << "http://b.com/x" << false;
    QTest::newRow("part of an entry") << site << "http://a.co/x" << false;
    QTest::newRow("entry is part of it") << site << "http://xa.com/" << false;
    QTest::newRow("two entries joined") << site << "http://a.com|b.com.cn/" << false;
    QTest::newRow("second entry") << site << "http://www.b.com.cn/" << true;
    QTest::newRow("empty site domain") << site << "http:///x" << false;
    QTest::newRow("empty address") << site << "" << false;
    QTest::newRow("separator") << site << "|" << false;

    const QString loopback = QStringLiteral("http://127.0.0.1:8080/");
    QTest::newRow("loopback page") << loopback << "http://127.0.0.1:8080/p.htm" << true;
    QTest::newRow("loopback with a user") << loopback << "http://me@127.0.0.1:8080/p.htm" << true;
    QTest::newRow("loopback, other port") << loopback << "http://127.0.0.1:8081/" << false;
    QTest::newRow("loopback, no port") << loopback << "http://127.0.0.1/" << false;
    QTest::newRow("neighbour address") << loopback << "http://127.1.0.1:8080/" << false;
    QTest::newRow("user that looks like the site") << loopback << "http://127.0.0.1:8080@127.0.0.2/x" << false;
    QTest::newRow("query that ends like the site") << loopback << "http://127.0.0.2?.0.1:8080" << false;
    QTest::newRow("path that ends like the site") << loopback << "http://127.0.0.2/?.0.1:8080" << false;
    QTest::newRow("ipv6 loopback") << "http://[::1]:8080/" << "http://[0:0::1]:8080/x" << true;
    QTest::newRow("ipv6, other port") << "http://[::1]:8080/" << "http://[::1]/x" << false;
    QTest::newRow("full-width start") << "http://ｌｏｃａｌｈｏｓｔ:8080/" << "http://localhost:8080/x" << true;
    QTest::newRow("full-width link") << "http://localhost:8080/" << "http://ｌｏｃａｌｈｏｓｔ:8080/x" << true;
}

void TestSiteScope::inScope()
{
    QFETCH(QString, start);
    QFETCH(QString, address);
    QFETCH(bool, expected);
    SiteList sites;
    sites.addStartSite(start);
    sites.addStartSite(QStringLiteral("http://b.com.cn/"));
    QCOMPARE(sites.inScope(address), expected);
}

// One list asked about many addresses in turn answers each as a fresh list would: what it
// keeps of earlier answers is told apart by scheme, user, host and port.
void TestSiteScope::answersOfOneList()
{
    const QStringList addresses{
        "http://127.0.0.1:8080/p.htm", "http://127.0.0.1:8081/p.htm", "http://127.0.0.1/p.htm",
        "http://me@127.0.0.1:8080/", "http://127.0.0.1:8080@127.0.0.2/x", "http://127.0.0.2?.0.1:8080",
        "http://127.0.0.2/?.0.1:8080", "https://127.0.0.1:8080/", "ftp://127.0.0.1:8080/",
        "http://127.0.0.1:8080", "http://127.0.0.1:8080#x", "HTTP://127.0.0.1:8080/", "http://b.com.cn/",
        "http://www.b.com.cn/x", "http://b.com/x", "http:///x", "x://127.0.0.1:8080/", "http://[::1]:8080/"};
    const auto fresh = [](const QString& address) {
        SiteList sites;
        sites.addStartSite(QStringLiteral("http://127.0.0.1:8080/"));
        sites.addStartSite(QStringLiteral("http://b.com.cn/"));
        return sites.inScope(address);
    };
    SiteList sites;
    sites.addStartSite(QStringLiteral("http://127.0.0.1:8080/"));
    sites.addStartSite(QStringLiteral("http://b.com.cn/"));
    for (int round = 0; round < 2; ++round) {
        for (const QString& address : addresses)
            QCOMPARE(sites.inScope(address), fresh(address));
    }
    // A site added later counts at once.
    QVERIFY(!sites.inScope(QStringLiteral("http://b.com/y")));
    sites.addStartSite(QStringLiteral("http://b.com/"));
    QVERIFY(sites.inScope(QStringLiteral("http://b.com/y")));
}

void TestSiteScope::adding_data()
{
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<QString>("expected");

    QTest::newRow("same site twice") << QStringList{"http://web.a.com/", "http://bbs.a.com/"} << "|a.com";
    QTest::newRow("letter case") << QStringList{"HTTP://WWW.A.COM/", "http://a.com/"} << "|a.com";
    QTest::newRow("same address twice") << QStringList{"http://127.0.0.1:81/", "http://127.0.0.1:81/x"} << "|127.0.0.1:81";
    QTest::newRow("two addresses") << QStringList{"http://127.0.0.1:81/", "http://127.0.0.2:81/"} << "|127.0.0.1:81|127.0.0.2:81";
    QTest::newRow("piece of an entry") << QStringList{"http://a.com/", "http://a.co/"} << "|a.com|a.co";
    QTest::newRow("empty site domain") << QStringList{"http:///x", ""} << "";
    QTest::newRow("empty, then a site") << QStringList{"", "http://a.com"} << "|a.com";
    QTest::newRow("none") << QStringList{} << "";
}

void TestSiteScope::adding()
{
    QFETCH(QStringList, starts);
    QFETCH(QString, expected);
    SiteList sites;
    for (const QString& start : starts)
        sites.addStartSite(start);
    QCOMPARE(sites.text(), expected);
    QVERIFY(!sites.inScope(QStringLiteral("http:///")));
}

QTEST_GUILESS_MAIN(TestSiteScope)
#include "test_site_scope.moc"
