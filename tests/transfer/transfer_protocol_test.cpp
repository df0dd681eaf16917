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

} // namespace

class TransferProtocolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saysWhatWentWrong()
    {
        QCOMPARE(thrownText([] { throw TransferProtocolError::http(404); }),
                 u"Transfer server returned HTTP 404."_s);
        QCOMPARE(thrownText([] { throw TransferProtocolError::invalid(u"Kamera fehlt – ü"_s); }),
                 u"Kamera fehlt – ü"_s);
        QVERIFY(TransferProtocolError::http(404) == TransferProtocolError::http(404));
        QVERIFY(TransferProtocolError::http(404) != TransferProtocolError::http(403));
        QVERIFY(TransferProtocolError::http(404)
                != TransferProtocolError::invalid(u"Transfer server returned HTTP 404."_s));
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

    void takesSixDigitsOfAnyScript_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("isValid");
        QTest::newRow("six") << u"012345"_s << true;
        QTest::newRow("five") << u"12345"_s << false;
        QTest::newRow("seven") << u"1234567"_s << false;
        QTest::newRow("letter") << u"12345a"_s << false;
        QTest::newRow("blank") << u"12345 "_s << false;
        QTest::newRow("Arabic-Indic") << u"١٢٣٤٥٦"_s << true;
        QTest::newRow("beyond the basic plane") << u"\U0001D7CE\U0001D7CF\U0001D7D0123"_s << true;
        QTest::newRow("a lone surrogate") << u"12345"_s + QChar(char16_t(0xD835)) << false;
    }

    void takesSixDigitsOfAnyScript()
    {
        QFETCH(const QString, code);
        QTEST(transfer::isValidPairingCode(code), "isValid");
    }

    void spellsTheOrigin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin"); // null: none
        QTest::newRow("default port")
            << u"HTTPS://Cam-1.LOCAL/x?y#z"_s << u"https://cam-1.local:443"_s;
        QTest::newRow("spelled port")
            << u"https://cam-1.local:443"_s << u"https://cam-1.local:443"_s;
        QTest::newRow("http") << u"http://10.0.0.2/"_s << u"http://10.0.0.2:80"_s;
        QTest::newRow("other scheme with a port") << u"ftp://a:21/"_s << u"ftp://a:21"_s;
        QTest::newRow("other scheme") << u"ftp://a/"_s << QString();
        QTest::newRow("port 0") << u"https://a:0/"_s << QString();
        QTest::newRow("port beyond 65535") << u"https://a:65536/"_s << QString();
        QTest::newRow("no host") << u"https:///x"_s << QString();
        QTest::newRow("no scheme") << u"//a/x"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void spellsTheOrigin()
    {
        QFETCH(const QString, url);
        QFETCH(const QString, origin);
        QCOMPARE(transfer::origin(QUrl(url)).value_or(QString()), origin);
        QVERIFY(transfer::isSameOrigin(QUrl(url), origin.isNull() ? QUrl() : QUrl(origin)));
        QVERIFY(!transfer::isSameOrigin(QUrl(url), catalogURL));
    }

    void buildsEndpointsOnTheOrigin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        const auto row = [](const char *name, const QString &path, const QString &sent) {
            QTest::newRow(name) << path << u"https://cam-1.local:8443"_s + sent;
        };
        row("slash", u"/vorn/v1/pair"_s, u"/vorn/v1/pair"_s);
        row("no slash", u"vorn/v1/pair"_s, u"/vorn/v1/pair"_s);
        row("empty", {}, u"/"_s);
        row("another host", u"//evil/x"_s, u"//evil/x"_s);
        row("user name", u"@evil/x"_s, u"/@evil/x"_s);
        row("port", u":99@evil"_s, u"/:99@evil"_s);
        row("address", u"https://evil/x"_s, u"/https://evil/x"_s);
        row("query and fragment", u"/p?a#b"_s, u"/p%3Fa%23b"_s);
        row("second header", u"/p HTTP/1.1\r\nX: y"_s, u"/p%20HTTP/1.1%0D%0AX:%20y"_s);
        row("percent sign", u"/a%2Fb"_s, u"/a%252Fb"_s);
        row("NUL", QString(u"/a\u0000b"_s), u"/a%00b"_s);
    }

    void buildsEndpointsOnTheOrigin()
    {
        QFETCH(const QString, path);
        const QUrl base(u"https://cam-1.local:8443/vorn/v1/catalog?token=1#top"_s);
        const QUrl url = transfer::endpoint(base, path);
        QTEST(url.toString(QUrl::FullyEncoded), "url");
        QVERIFY(transfer::isSameOrigin(url, base));
    }

    void refusesABaseThatIsNotSafe()
    {
        const auto failure = [](const QUrl &base) {
            return thrownText([&] { (void)transfer::endpoint(base, u"/x"_s); });
        };
        const auto notHttps = u"Authenticated transfer requires HTTPS."_s;
        QCOMPARE(failure(QUrl(u"http://cam-1.local/"_s)), notHttps);
        QCOMPARE(failure(QUrl(u"https://cam-1.local:99999/"_s)), notHttps);
        QCOMPARE(failure(QUrl()), notHttps);
        QCOMPARE(failure(QUrl(u"HTTPS://cam-1.local/"_s)), QString());
        QCOMPARE(failure(QUrl(u"https://user@cam-1.local/"_s)),
                 u"Transfer endpoint changed origin."_s);
    }

    void keepsFilesOnTheOrigin_data()
    {
        QTest::addColumn<QString>("rawURL");
        QTest::addColumn<QString>("path"); // null: refused
        QTest::newRow("absolute") << u"HTTPS://Cam-1.local:8443/x"_s << u"/x"_s;
        QTest::newRow("of the host") << u"/a/b"_s << u"/a/b"_s;
        QTest::newRow("of the folder") << u"a.mov"_s << u"/vorn/v1/a.mov"_s;
        QTest::newRow("beyond the root") << u"../../../../a"_s << u"/a"_s;
        QTest::newRow("host alone") << u"//cam-1.local:8443/x"_s << u"/x"_s;
        for (const auto &[name, rawURL] : std::initializer_list<std::pair<const char *, QString>>{
                 {"empty", {}},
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
                 {"blank", u"/x y"_s}})
            QTest::newRow(name) << rawURL << QString();
    }

    void keepsFilesOnTheOrigin()
    {
        QFETCH(const QString, rawURL);
        QFETCH(const QString, path);
        if (path.isNull()) {
            QCOMPARE(thrownText([&] { (void)transfer::resolvedFileURL(rawURL, catalogURL); }),
                     offOrigin);
            return;
        }
        QCOMPARE(transfer::resolvedFileURL(rawURL, catalogURL).toString(QUrl::FullyEncoded),
                 u"https://cam-1.local:8443"_s + path);
    }

    void aCatalogThatIsNotSecureHasNoFiles()
    {
        const QUrl legacy(u"http://cam-1.local:8443/vorn/v1/catalog"_s);
        QCOMPARE(thrownText([&] { (void)transfer::resolvedFileURL(u"/x"_s, legacy); }), offOrigin);
    }

    void takesOnlyTheRouteOfTheClip_data()
    {
        QTest::addColumn<QString>("rawURL");
        QTest::addColumn<QString>("message"); // empty: accepted
        const auto route = u"/vorn/v1/files/00AB"_s;
        const auto row = [](const char *name, const QString &rawURL, const QString &message) {
            QTest::newRow(name) << rawURL << message;
        };
        row("of the host", route, {});
        row("absolute", u"https://cam-1.local:8443"_s + route, {});
        row("of the folder", u"files/00AB"_s, {});
        row("another origin", u"https://evil"_s + route, offOrigin);
        for (const auto &[name, rawURL] : std::initializer_list<std::pair<const char *, QString>>{
                 {"another clip", u"/vorn/v1/files/00AC"_s},
                 {"other case", u"/vorn/v1/files/00ab"_s},
                 {"timing", route + u".timing.json"_s},
                 {"query", route + u"?a=1"_s},
                 {"fragment", route + u"#a"_s},
                 {"parameter", route + u";a=1"_s},
                 {"double slash", u"//cam-1.local:8443/"_s + route},
                 {"encoded separator", u"/vorn/v1/files%2F00AB"_s},
                 {"encoded parent", u"/vorn/v1/files/x/%2e%2e/00AB"_s},
                 {"NUL at the end", route + u"%00"_s}})
            row(name, rawURL, offRoute);
    }

    void takesOnlyTheRouteOfTheClip()
    {
        QFETCH(const QString, rawURL);
        QTEST(thrownText([&] {
                  (void)transfer::resolvedClipURL(rawURL, u"00AB"_s, catalogURL,
                                                  transfer::ClipFile::media);
              }),
              "message");
    }

    void knowsTheRouteOfATimingFile()
    {
        const auto failure = [](const QString &rawURL) {
            return thrownText([&] {
                (void)transfer::resolvedClipURL(rawURL, u"00AB"_s, catalogURL,
                                                transfer::ClipFile::timingSidecar);
            });
        };
        QCOMPARE(failure(u"/vorn/v1/files/00AB.timing.json"_s), QString());
        QCOMPARE(failure(u"/vorn/v1/files/00AB"_s), offRoute);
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
        for (const char *refused : {"",
                                    "bytes",
                                    "bytes ",
                                    "bytes 0-9",
                                    "bytes 0-9/",
                                    "bytes 0-9/*",
                                    "bytes */10",
                                    "bytes 5-4/10",
                                    "bytes 0-10/10",
                                    "bytes 0-9/0",
                                    "bytes -1-9/10",
                                    "bytes -9/10",
                                    "bytes 0-/10",
                                    "bytes 0-9/10/10",
                                    "bytes 0-5-9/10",
                                    "bytes +0-9/10",
                                    "bytes 0-9/+10",
                                    "bytes  0-9/10",
                                    "bytes 0 -9/10",
                                    "bytes 0-9/ 10",
                                    "bytes=0-9/10",
                                    "octets 0-9/10",
                                    "bytes 0-9/9223372036854775808",
                                    "bytes 0x0-9/10",
                                    "bytes 0-9/1e1",
                                    "bytes 0-9/1,0"})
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
        QTest::newRow("empty") << QString() << false;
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
