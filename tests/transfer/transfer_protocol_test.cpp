// SPDX-License-Identifier: Apache-2.0

#include "support.h"
#include "transfer/transfer_protocol.h"

#include <QtTest>

#include <initializer_list>
#include <utility>

namespace transfer = vorn::TransferProtocol;
using namespace vorn;
using namespace Qt::StringLiterals;

namespace {

const QString digest = u"0123456789abcdef"_s.repeated(4);
const QUrl catalogURL(u"https://cam-1.local:8443/vorn/v1/catalog"_s);
const auto offOrigin = u"Catalog file URL must remain on the authenticated HTTPS origin."_s;
const auto offRoute = u"Catalog file route does not match its immutable clip ID."_s;
const auto route = u"/vorn/v1/files/00AB"_s;

QString refusal(const QString &rawURL, const QUrl &catalog = catalogURL)
{
    return thrownText([&] {
        (void)transfer::resolvedClipURL(rawURL, u"00AB"_s, catalog, transfer::ClipFile::media);
    });
}

} // namespace

class TransferProtocolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failsInAnyScript()
    {
        const auto message = u"Kamera fehlt – ü"_s;
        QCOMPARE(thrownText([&] { throw TransferProtocolError::invalid(message); }), message);
    }

    void readsDigestsInAnySpelling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isDigest");
        QTest::newRow("canonical") << digest << true;
        QTest::newRow("upper case") << digest.toUpper() << true;
        QString spelled;
        for (qsizetype i = 0; i < digest.size(); i += 2)
            spelled += digest.sliced(i, 2).toUpper() + (i % 4 ? u": "_s : u"-\u00A0\t\n"_s);
        QTest::newRow("colons, dashes and blanks") << spelled << true;
        QTest::newRow("63 digits") << digest.first(63) << false;
        QTest::newRow("65 digits") << digest + u'0' << false;
        QTest::newRow("a letter that is no digit") << digest.first(63) + u'g' << false;
        QTest::newRow("full-width digit") << digest.first(63) + u'\uFF10' << false;
        QTest::newRow("zero-width space") << digest + u'\u200B' << false;
        QTest::newRow("empty") << QString() << false;
    }

    void readsDigestsInAnySpelling()
    {
        QFETCH(const QString, text);
        QFETCH(const bool, isDigest);
        QCOMPARE(transfer::isValidSHA256(text), isDigest);
        if (isDigest)
            QCOMPARE(transfer::normalizedSHA256(text), digest);
        QCOMPARE(transfer::shortFingerprint(text),
                 isDigest ? u"0123 4567 89AB CDEF 0123 4567 89AB CDEF"_s : u"Unavailable"_s);
    }

    void comparesSchemeHostAndPort()
    {
        const auto isSame = [](const QString &a, const QString &b) {
            return transfer::isSameOrigin(QUrl(a), QUrl(b));
        };
        QVERIFY(isSame(u"HTTPS://Cam-1.LOCAL/x?y#z"_s, u"https://cam-1.local:443"_s));
        QVERIFY(isSame(u"http://10.0.0.2/"_s, u"http://10.0.0.2:80"_s));
        QVERIFY(!isSame(u"ftp://a:443/"_s, u"https://a"_s));
        // Neither of these has one.
        for (const auto &url : {u"ftp://a/"_s, u"https://a:0/"_s, u"https:///x"_s, u"//a/x"_s})
            QVERIFY2(isSame(url, {}), qPrintable(url));
    }

    void refusesABaseThatIsNotSafe()
    {
        const auto failure = [](const QUrl &base) {
            return thrownText([&] { (void)transfer::endpoint(base, u"/x"_s); });
        };
        const auto notHttps = u"Authenticated transfer requires HTTPS."_s;
        QCOMPARE(failure(QUrl(u"http://cam-1.local/"_s)), notHttps);
        QCOMPARE(failure(QUrl(u"https://cam-1.local:99999/"_s)), notHttps);
        QCOMPARE(failure(QUrl(u"HTTPS://cam-1.local/"_s)), QString());
        QCOMPARE(failure(QUrl(u"https://user@cam-1.local/"_s)),
                 u"Transfer endpoint changed origin."_s);
    }

    void takesOnlyTheRouteOfTheClip_data()
    {
        QTest::addColumn<QString>("rawURL");
        QTest::addColumn<QString>("message"); // empty: accepted
        const auto rows = [](const QString &message,
                             std::initializer_list<std::pair<const char *, QString>> rawURLs) {
            for (const auto &[name, rawURL] : rawURLs)
                QTest::newRow(name) << rawURL << message;
        };
        rows({}, {{"of the host", route},
                  {"absolute", u"HTTPS://Cam-1.local:8443"_s + route},
                  {"of the folder", u"files/00AB"_s},
                  {"beyond the root", u"../../../.."_s + route},
                  {"host alone", u"//cam-1.local:8443"_s + route}});
        rows(offOrigin,
             {{"empty", {}},
              {"another host", u"https://evil:8443/x"_s},
              {"another host, scheme left out", u"//evil/x"_s},
              {"the port left out", u"https://cam-1.local/x"_s},
              {"not secure", u"http://cam-1.local:8443/x"_s},
              {"a longer host", u"https://cam-1.local.evil:8443/x"_s},
              {"a host after a NUL", QString(u"https://cam-1.local\u0000.evil:8443/x"_s)},
              {"an encoded NUL", u"https://cam-1.local%00.evil:8443/x"_s},
              {"user name before another host", u"https://cam-1.local:8443@evil/x"_s},
              {"user name", u"https://user@cam-1.local:8443/x"_s},
              {"backslashes", u"\\\\evil\\x"_s},
              {"backslash before the host", u"https://cam-1.local:8443\\@evil/x"_s},
              {"line feed", u"/x\r\nX-Header: y"_s},
              {"blank", u"/x y"_s}});
        rows(offRoute, {{"another clip", u"/vorn/v1/files/00AC"_s},
                        {"other case", u"/vorn/v1/files/00ab"_s},
                        {"timing", route + u".timing.json"_s},
                        {"query", route + u"?a=1"_s},
                        {"fragment", route + u"#a"_s},
                        {"parameter", route + u";a=1"_s},
                        {"double slash", u"//cam-1.local:8443/"_s + route},
                        {"encoded separator", u"/vorn/v1/files%2F00AB"_s},
                        {"encoded parent", u"/vorn/v1/files/x/%2e%2e/00AB"_s},
                        {"NUL at the end", route + u"%00"_s}});
    }

    void takesOnlyTheRouteOfTheClip()
    {
        QFETCH(const QString, rawURL);
        QTEST(refusal(rawURL), "message");
    }

    void takesNoFileOfACatalogThatIsNotSecure()
    {
        QCOMPARE(refusal(route, QUrl(u"http://cam-1.local:8443/vorn/v1/catalog"_s)), offOrigin);
    }

    void readsContentRanges_data()
    {
        using Range = std::optional<transfer::ContentRange>;
        QTest::addColumn<QString>("header");
        QTest::addColumn<Range>("range");
        const auto row = [](const char *header, Range range) {
            QTest::newRow(header) << QString::fromLatin1(header) << range;
        };
        row("Bytes 0-9/10", {{0, 9, 10}});
        row(" \tbytes 5-5/9223372036854775807\r\n", {{5, 5, 9223372036854775807}});
        row("bytes 007-8/010", {{7, 8, 10}});
        for (const char *refused :
             {"", "bytes ", "bytes 0-9", "bytes 0-9/*", "bytes */10", "bytes 5-4/10",
              "bytes 0-10/10", "bytes -9/10", "bytes 0-9/10/10", "bytes 0-5-9/10", "bytes +0-9/10",
              "bytes 0-9/+10", "bytes  0-9/10", "bytes=0-9/10", "octets 0-9/10",
              "bytes 0-9/9223372036854775808"})
            row(refused, {});
    }

    void readsContentRanges()
    {
        QFETCH(const QString, header);
        QTEST(transfer::parseContentRange(header), "range");
    }

    void readsTheDigestOfATag_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("isDigest");
        QTest::newRow("strong") << u"\"sha256:"_s + digest + u'"' << true;
        QTest::newRow("weak") << u" W/\"sha256:"_s + digest + u"\" "_s << true;
        QTest::newRow("upper case") << u"\"SHA256:"_s + digest.toUpper() + u'"' << true;
        QTest::newRow("without quotes") << u"sha256:"_s + digest << true;
        QTest::newRow("bare digest") << u'"' + digest + u'"' << false;
        QTest::newRow("other algorithm") << u"\"sha512:"_s + digest + u'"' << false;
        QTest::newRow("short") << u"\"sha256:"_s + digest.first(63) + u'"' << false;
        QTest::newRow("twice weak") << u"W/W/\"sha256:"_s + digest + u'"' << false;
        QTest::newRow("quotes alone") << u"\"\"\""_s << false;
    }

    void readsTheDigestOfATag()
    {
        QFETCH(const QString, header);
        QFETCH(const bool, isDigest);
        QCOMPARE(transfer::normalizedETagDigest(header),
                 isDigest ? std::optional(digest) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TransferProtocolTest)
#include "transfer_protocol_test.moc"
