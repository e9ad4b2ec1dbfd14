#include "qorcore/link/services/WebPageRequest.h"

#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/TextFileContainer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStringList>
#include <QThread>
#include <QUrl>

namespace {

constexpr qint64 kReadBlock = 64 * 1024;

// The system's proxy settings, except that this machine's own servers are always reached directly.
class SystemProxyUnlessLocal : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        const QString host = query.peerHostName();
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback())
            return { QNetworkProxy(QNetworkProxy::NoProxy) };
        return systemProxyForQuery(query);
    }
};

QString AgentName()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return program.isEmpty() ? QStringLiteral("Qorcore") : QFileInfo(program).fileName();
}

// Every request goes to the server: nothing is taken from or kept in a cache, and no cookie is sent or kept.
QNetworkRequest FreshRequest(const QUrl& address)
{
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, AgentName());
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

} // namespace

WebPageRequest::WebPageRequest(QString url, QString localFile, Parameters parameters, QString expectedText)
    : m_url(std::move(url)), m_localFile(std::move(localFile)), m_parameters(std::move(parameters)),
      m_expectedText(std::move(expectedText))
{
    m_worker.reset(QThread::create([this] {
        CCrashHandler::SetThreadExceptionHandlers();
        m_status = Fetch() && HoldsExpectedText() ? Succeeded : Failed;
    }));
    m_worker->start(QThread::LowPriority);
    if (!m_worker->isRunning() && !m_worker->isFinished())
        m_status = Failed;
}

WebPageRequest::~WebPageRequest()
{
    m_cancelled = true;
    // Ends the worker's wait for the reply (or makes it return at once if it has not begun waiting).
    m_worker->quit();
    m_worker->wait();
}

QString WebPageRequest::AddressWithQuery(const QString& url, const Parameters& parameters)
{
    if (parameters.empty())
        return url;
    QStringList pairs;
    for (const auto& [key, value] : parameters)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return url + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

bool WebPageRequest::Fetch()
{
    const QUrl address(AddressWithQuery(m_url, m_parameters), QUrl::StrictMode);
    // Other schemes would copy local files or reach services no page lives on.
    if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return false;

    QNetworkAccessManager manager;
    manager.setProxyFactory(new SystemProxyUnlessLocal);
    QNetworkReply* reply = manager.get(FreshRequest(address));
    reply->setReadBufferSize(kReadBlock);

    // The body goes to a file beside the local file, which replaces it only once the whole body is there, so
    // an empty or broken body leaves no file behind.
    QSaveFile body(m_localFile);
    qint64 received = 0;
    bool failed = false;
    const auto drain = [&] {
        while (!failed && reply->bytesAvailable() > 0) {
            const QByteArray block = reply->read(kReadBlock);
            received += block.size();
            if (received > kMaxBodyBytes || (!body.isOpen() && !body.open(QIODevice::WriteOnly))
                || body.write(block) != block.size()) {
                failed = true;
                reply->abort();
            }
        }
    };
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!m_cancelled && !reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        return false;
    }
    drain();
    if (failed || reply->error() != QNetworkReply::NoError || received == 0)
        return false;
    return body.commit();
}

bool WebPageRequest::HoldsExpectedText() const
{
    if (m_expectedText.isEmpty())
        return true;
    TextFileContainer page;
    if (!page.LoadFromFile(m_localFile))
        return false;
    CStringArray lines;
    page.Get(lines);
    QString text;
    for (int i = 0; i < lines.GetSize(); ++i)
        text += lines[i] + QLatin1String("\r\n");
    return text.contains(m_expectedText);
}
