#include "platform/HttpClient.h"
#include "support/LoopbackServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// "200 [A: 1][B: 2]" for a parsed head; "bad", "too large" or "more" otherwise.
QString parsed(const HttpHeadParser &p)
{
    switch (p.state()) {
    case HttpHeadParser::State::NeedMore: return QStringLiteral("more");
    case HttpHeadParser::State::Bad: return QStringLiteral("bad");
    case HttpHeadParser::State::TooLarge: return QStringLiteral("too large");
    case HttpHeadParser::State::Done: break;
    }
    QString out = QString::number(p.status()) + u' ';
    for (const auto &h : p.headers())
        out += u'[' + QString::fromLatin1(h.first + ": " + h.second) + u']';
    return out;
}

// "Answered 200", "Refused 0", ... for an answer.
QString outcomeOf(const HttpAnswer &a)
{
    static const QStringList names {"Answered",    "Refused", "UnknownHost", "LookupFailed",
                                    "Unreachable", "Tls",     "Reset",       "BadAnswer"};
    return names.value(int(a.outcome)) + u' ' + QString::number(a.status);
}

// Sends one request and waits for its answer.
std::optional<HttpAnswer> fetch(NetworkHttpClient &client, const QString &url,
                                const QByteArray &method = "HEAD", int timeoutMs = 10000)
{
    QObject parent;
    HttpRequest request;
    request.method = method;
    request.url = QUrl(url);
    HttpReply *reply = client.send(request, &parent);
    std::optional<HttpAnswer> answer;
    int calls = 0;
    QObject::connect(reply, &HttpReply::finished, &parent, [&](const HttpAnswer &a) {
        answer = a;
        ++calls;
    });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, timeoutMs))
        return std::nullopt;
    QTest::qWait(20);
    if (calls != 1)
        return std::nullopt;
    return answer;
}

} // namespace

class TstHttpClient : public QObject
{
    Q_OBJECT

    LoopbackServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setRoute("/ok", {.headers = {{"X-A", "1"}}});
        m_server.setRoute("/flood", {.flood = LoopbackServer::Flood::Headers});
        m_server.setRoute("/line", {.flood = LoopbackServer::Flood::HeaderLine});
        m_server.setRoute("/hang-up", {.hangUp = true});
        m_server.setRoute("/huge", {.bodyBytes = qint64(1) << 30});
        m_server.setRoute("/silent", {.silent = true});
    }

    void parser_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        const auto row
            = [](const char *name, const QByteArray &in, const char *out, int limit = 1000) {
                  QTest::newRow(name) << in << limit << QString(out);
              };
        row("plain", "HTTP/1.1 200 OK\r\nA: 1\r\nB:2\r\n\r\n", "200 [A: 1][B: 2]");
        row("body ignored", "HTTP/1.1 404 Not Found\r\nA: 1\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
            "404 [A: 1]");
        row("bare line feeds", "HTTP/1.0 301 Moved\nLocation: /x\n\n", "301 [Location: /x]");
        row("no reason phrase", "HTTP/1.1 204\r\n\r\n", "204 ");
        row("folded value", "HTTP/1.1 200 OK\r\nA: 1\r\n  more\r\n\r\n", "200 [A: 1 more]");
        row("repeated names kept apart",
            "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n",
            "200 [Set-Cookie: a=1][Set-Cookie: b=2]");
        row("line without colon ignored", "HTTP/1.1 200 OK\r\nnonsense\r\nA: 1\r\n\r\n",
            "200 [A: 1]");
        row("interim answers skipped",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
            "HTTP/1.1 200 OK\r\nA: 1\r\n\r\n",
            "200 [A: 1]");
        row("head not finished", "HTTP/1.1 200 OK\r\nA: 1\r\n", "more");
        row("not HTTP", "<html>hello</html>\r\n\r\n", "bad");
        row("two-digit status", "HTTP/1.1 20 OK\r\n\r\n", "bad");
        row("status glued to reason", "HTTP/1.1 200OK\r\n\r\n", "bad");
        // 35 bytes in all: the limit counts every byte up to the empty line.
        row("exactly at the limit", "HTTP/1.1 200 OK\r\nA: 12345678901\r\n\r\n",
            "200 [A: 12345678901]", 35);
        row("one byte over the limit", "HTTP/1.1 200 OK\r\nA: 123456789012\r\n\r\n", "too large",
            35);
        row("endless line", "HTTP/1.1 200 OK\r\nX: " + QByteArray(5000, 'a'), "too large");
    }
    void parser()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        // The same however the bytes are cut into pieces.
        for (int piece : {1, 2, 7, 100000}) {
            HttpHeadParser p(limit);
            for (qsizetype at = 0; at < input.size(); at += piece)
                p.feed(input.constData() + at, qMin<qsizetype>(piece, input.size() - at));
            QVERIFY2(parsed(p) == expected,
                     qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(parsed(p))));
        }
    }

    void requestText_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("lines"); // the lines that must be in the request
        QTest::newRow("path and query, no fragment")
            << "http://example.test/a%20b?q=1&r=%E3%81%82#top"
            << QByteArray("HEAD /a%20b?q=1&r=%E3%81%82 HTTP/1.1\r\nHost: example.test\r\n");
        QTest::newRow("empty path") << "http://example.test?x" << QByteArray("HEAD /?x HTTP/1.1");
        QTest::newRow("port kept unless default")
            << "http://example.test:8080/" << QByteArray("Host: example.test:8080\r\n");
        QTest::newRow("default https port dropped")
            << "https://example.test:443/" << QByteArray("Host: example.test\r\n");
        QTest::newRow("IPv6 literal") << "http://[::1]:81/" << QByteArray("Host: [::1]:81\r\n");
        QTest::newRow("international name in ACE form")
            << "http://bücher.test/" << QByteArray("Host: xn--bcher-kva.test\r\n");
        QTest::newRow("user and password")
            << "http://ann:s%3Acret@example.test/"
            << QByteArray("Authorization: Basic YW5uOnM6Y3JldA==\r\n"); // "ann:s:cret"
    }
    void requestText()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, lines);
        HttpRequest request;
        request.url = QUrl(url);
        request.headers = {{"Cookie", "a=1"}};
        const QByteArray text = NetworkHttpClient::requestText(request, "Linkwell/9");
        QVERIFY2(text.contains(lines), text.constData());
        QVERIFY(text.contains("\r\nUser-Agent: Linkwell/9\r\n"));
        QVERIFY(text.contains("\r\nCookie: a=1\r\n"));
        QVERIFY(text.endsWith("\r\nConnection: close\r\n\r\n"));
        QVERIFY(!text.contains('#'));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("expected");
        QTest::newRow("HEAD") << "/ok" << QByteArray("HEAD") << "Answered 200";
        QTest::newRow("404") << "/missing" << QByteArray("GET") << "Answered 404";
        QTest::newRow("1 GB body not read") << "/huge" << QByteArray("GET") << "Answered 200";
        QTest::newRow("headers without end") << "/flood" << QByteArray("HEAD") << "BadAnswer 0";
        QTest::newRow("one endless header line") << "/line" << QByteArray("GET") << "BadAnswer 0";
        QTest::newRow("closed without an answer") << "/hang-up" << QByteArray("HEAD") << "Reset 0";
    }
    void answers()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(QString, expected);
        m_server.resetCounts();
        NetworkHttpClient client;
        QElapsedTimer clock;
        clock.start();
        const auto answer = fetch(client, m_server.url(path), method);
        QVERIFY(answer);
        QCOMPARE(outcomeOf(*answer), expected);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // What the server got out is what fits the socket buffers, never the whole stream.
        QVERIFY2(m_server.bytesSent() < 16 * 1024 * 1024,
                 qPrintable(QString::number(m_server.bytesSent())));
        QCOMPARE(m_server.requests().size(), 1);
        const LoopbackServer::Request seen = m_server.requests().constFirst();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.header("User-Agent"), QByteArray("Linkwell/" LINKWELL_VERSION));
        if (expected == u"Answered 200" && path == u"/ok")
            QVERIFY(answer->headers.contains(QPair<QByteArray, QByteArray>("X-A", "1")));
        if (expected.startsWith(u"BadAnswer"))
            QVERIFY2(answer->error.contains(u"65536"), qPrintable(answer->error));
        // The connection is closed once the answer is in.
        QVERIFY(QTest::qWaitFor([this] { return m_server.openConnections() == 0; }));
    }

    void abortAndSignalTiming()
    {
        NetworkHttpClient::Options options;
        options.hosts.insert(QStringLiteral("gone.test"), {});
        NetworkHttpClient client(options);
        QObject parent;
        int calls = 0;
        // Even an answer known at once comes from the event loop, not from inside send().
        HttpReply *known = client.send({"HEAD", QUrl("http://gone.test/"), {}}, &parent);
        connect(known, &HttpReply::finished, &parent, [&calls] { ++calls; });
        QCOMPARE(calls, 0);
        QVERIFY(QTest::qWaitFor([&calls] { return calls == 1; }));

        HttpReply *aborted
            = client.send({"HEAD", QUrl(m_server.url(QStringLiteral("/silent"))), {}}, &parent);
        connect(aborted, &HttpReply::finished, &parent, [&calls] { ++calls; });
        QVERIFY(QTest::qWaitFor([this] { return m_server.openConnections() == 1; }));
        aborted->abort();
        QVERIFY(QTest::qWaitFor([this] { return m_server.openConnections() == 0; }));
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }

    // A server that goes away in the middle of a request: the client sees the connection
    // break, and the server's counts are not touched after it is gone.
    void serverGoneMidRequest()
    {
        auto server = std::make_unique<LoopbackServer>();
        QVERIFY(server->start(QHostAddress(QStringLiteral("127.0.0.3"))));
        server->setFallback({.silent = true});
        NetworkHttpClient client;
        QObject parent;
        std::optional<HttpAnswer> answer;
        HttpReply *reply = client.send({"GET", QUrl(server->url()), {}}, &parent);
        connect(reply, &HttpReply::finished, &parent,
                [&answer](const HttpAnswer &a) { answer = a; });
        QVERIFY(QTest::qWaitFor([&server] { return server->openConnections() == 1; }));
        server.reset();
        QVERIFY(QTest::qWaitFor([&answer] { return answer.has_value(); }));
        QCOMPARE(outcomeOf(*answer), QString("Reset 0"));
    }
};

QTEST_GUILESS_MAIN(TstHttpClient)
#include "tst_httpclient.moc"
