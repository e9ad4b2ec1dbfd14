// Web page requests against a small HTTP server of the test on 127.0.0.1.
#include "qorcore/link/services/WebPageRequest.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers every GET with one fixed response and remembers the request targets it was asked for. A server told
// to stay silent reads the request and never answers.
class PageServer
{
public:
    // The server lives in the test's own thread and answers only while that thread processes
    // events. A test that blocked without doing so would wait for a reply that cannot come.
    PageServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(*socket); });
            }
        });
    }

    // The response stays in force for later requests until it is set again, so it must be set
    // before the request that should receive it.
    void Respond(int code, const QByteArray& body)
    {
        m_code = code;
        m_body = body;
    }
    void StaySilent() { m_silent = true; }
    QString Url(const char* path = "/page") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    const QList<QByteArray>& Targets() const { return m_targets; }
    const QList<QByteArray>& Requests() const { return m_requests; }

private:
    // A request may arrive in pieces, so the bytes are gathered per socket until the blank line
    // that ends the headers. A GET has no body, so the request is complete there.
    void Answer(QTcpSocket& socket)
    {
        QByteArray& request = m_pending[&socket];
        request += socket.readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The request is recorded before the silence check, so a test can see that it arrived even
        // when no answer follows.
        m_requests << request;
        // "GET /page HTTP/1.1" split at spaces gives "/page" at index 1. A line without a second
        // word gives an empty target rather than an out-of-range access.
        m_targets << request.left(request.indexOf("\r\n")).split(' ').value(1);
        if (m_silent)
            return;
        const QByteArray reason = m_code == 200 ? "OK" : "Not Found";
        // The length comes from the byte array's size, so a body with a zero byte inside is
        // announced and sent whole.
        socket.write("HTTP/1.1 " + QByteArray::number(m_code) + ' ' + reason
                     + "\r\nContent-Length: " + QByteArray::number(m_body.size())
                     + "\r\nContent-Type: application/octet-stream\r\n" + "Connection: close\r\n\r\n" + m_body);
        // Qt closes the connection only after the written bytes have gone out, so the answer is
        // not cut short.
        socket.disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_pending;
    int m_code = 200;
    QByteArray m_body = "<html>page</html>";
    bool m_silent = false;
    QList<QByteArray> m_targets;
    QList<QByteArray> m_requests;
};

// Serves the test's server until the request has a result. The status is only polled, as owners do.
WebPageRequest::StatusType Finish(const WebPageRequest& request)
{
    // After 30 seconds the status is returned as it is, still Running, so the caller's comparison
    // fails instead of the test hanging.
    const QDeadlineTimer deadline(30000);
    // Processing events here is what lets the server answer; a plain sleep would starve it.
    while (request.GetStatus() == WebPageRequest::Running && !deadline.hasExpired())
        QEventLoop().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return request.GetStatus();
}

class WebPageRequestTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString LocalFile() const { return m_dir.filePath(QStringLiteral("page.html")); }
    // A missing file and an empty one both read as an empty array, so tests that must tell them
    // apart ask QFile::exists.
    QByteArray Stored() const
    {
        QFile file(LocalFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    PageServer m_server;
};

TEST_F(WebPageRequestTest, BodyIsStoredByteForByteAndTheUrlSentUnchanged)
{
    // The length is given because the body contains a zero byte, where a plain literal would end.
    // The mixed line ends and the 0xff byte would show any text conversion on the way to the file.
    const QByteArray body("line one\r\nline two\n\0binary\xff", 27);
    m_server.Respond(200, body);
    WebPageRequest request(m_server.Url(), LocalFile(), {}, {});
    EXPECT_EQ(request.GetURL(), m_server.Url());
    EXPECT_EQ(request.GetLocalFile(), LocalFile());
    ASSERT_EQ(Finish(request), WebPageRequest::Succeeded);
    // Comparing the whole list also proves that just one request was made, and that no question
    // mark is added when there are no parameters.
    EXPECT_EQ(m_server.Targets(), QList<QByteArray>{ "/page" });
    EXPECT_EQ(Stored(), body);
    // Nothing cached, no cookie, and the program named as the agent.
    const QByteArray sent = m_server.Requests().value(0).toLower();
    // Header names ignore case, so the request was lowered before the search.
    EXPECT_TRUE(sent.contains("cache-control: no-cache")) << sent.constData();
    EXPECT_FALSE(sent.contains("cookie:"));
    EXPECT_TRUE(sent.contains("user-agent: qorcore_link_tests")) << sent.constData();
}

TEST_F(WebPageRequestTest, ParametersGoInKeyOrderWithKeyAndValueEncodedApart)
{
    // The keys are given as z, a&b, name and come out as a&b, name, z. The & inside a key becomes
    // %26 and the = inside a value %3D, so they cannot be taken for separators. A plus sign
    // becomes %2B and a space %20, and the umlaut is encoded as its two UTF-8 bytes.
    const WebPageRequest::Parameters parameters{ { QStringLiteral("z"), QStringLiteral("1+2 #3") },
                                                 { QStringLiteral("a&b"), QStringLiteral("c=d") },
                                                 { QStringLiteral("name"), QStringLiteral("M\u00fcller") } };
    EXPECT_EQ(WebPageRequest::AddressWithQuery(QStringLiteral("http://h/p"), parameters),
              QStringLiteral("http://h/p?a%26b=c%3Dd&name=M%C3%BCller&z=1%2B2%20%233"));
    // The same query is checked again as the server receives it, which shows that it is not
    // encoded a second time or decoded on the way.
    WebPageRequest request(m_server.Url(), LocalFile(), parameters, {});
    ASSERT_EQ(Finish(request), WebPageRequest::Succeeded);
    EXPECT_EQ(m_server.Targets(), QList<QByteArray>{ "/page?a%26b=c%3Dd&name=M%C3%BCller&z=1%2B2%20%233" });
}

TEST_F(WebPageRequestTest, ResultFollowsBodyAndExpectedText)
{
    struct Case
    {
        const char* what;
        int code;
        QByteArray body;
        // An empty text means that the content is not checked; the body must still not be empty.
        QString expected;
        WebPageRequest::StatusType status;
        // Kept apart from the status, because a page that lacks the expected text fails but is
        // still stored.
        bool fileWritten;
    };
    // In the second case "alpha\nbeta" matches "alpha\r\nbeta\r\n": a bare line feed counts as a
    // full line break, and the last line as ended. The file nevertheless keeps the bytes as they
    // were sent.
    const Case cases[] = {
        { "text across a line break", 200, "first line\r\nsecond line\r\n", QStringLiteral("line\r\nsecond"),
          WebPageRequest::Succeeded, true },
        { "text after a bare line feed", 200, "alpha\nbeta", QStringLiteral("alpha\r\nbeta\r\n"),
          WebPageRequest::Succeeded, true },
        { "text missing", 200, "first line\r\n", QStringLiteral("absent"), WebPageRequest::Failed, true },
        { "text in other case", 200, "Ready", QStringLiteral("ready"), WebPageRequest::Failed, true },
        { "empty body", 200, "", QString(), WebPageRequest::Failed, false },
        { "page not found", 404, "no such page", QString(), WebPageRequest::Failed, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by the previous case would make the check for an unwritten file fail.
        QFile::remove(LocalFile());
        m_server.Respond(c.code, c.body);
        WebPageRequest request(m_server.Url(), LocalFile(), {}, c.expected);
        EXPECT_EQ(Finish(request), c.status);
        EXPECT_EQ(QFile::exists(LocalFile()), c.fileWritten);
        if (c.fileWritten) {
            EXPECT_EQ(Stored(), c.body);
        }
    }
}

TEST_F(WebPageRequestTest, UnreachableOrForeignAddressesFail)
{
    // Listening and closing again yields a port that was free a moment ago, where a connection is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    // The file exists and has content, so a failure for its file address comes from the kind of
    // address and not from a missing or empty page.
    QFile secret(m_dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("local content\r\n");
    secret.close();
    const QStringList urls{ refused, QUrl::fromLocalFile(secret.fileName()).toString(), QStringLiteral("not a url") };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        WebPageRequest request(url, LocalFile(), {}, {});
        EXPECT_EQ(Finish(request), WebPageRequest::Failed);
        // Nothing in this test writes the local file beforehand, so its absence shows that none of
        // the addresses stored anything.
        EXPECT_FALSE(QFile::exists(LocalFile()));
    }
}

TEST_F(WebPageRequestTest, DestroyingARequestInFlightCancelsIt)
{
    m_server.StaySilent();
    auto request =
        std::make_unique<WebPageRequest>(m_server.Url(), LocalFile(), WebPageRequest::Parameters{}, QString());
    const QDeadlineTimer deadline(30000);
    // Waiting until the server has read the request makes sure that it is really under way when it
    // is destroyed.
    while (m_server.Targets().isEmpty() && !deadline.hasExpired())
        QEventLoop().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    ASSERT_EQ(m_server.Targets().size(), 1);
    EXPECT_EQ(request->GetStatus(), WebPageRequest::Running);
    request.reset(); // returns although the server never answers
    // A cancelled request leaves no file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(LocalFile()));
}

} // namespace
