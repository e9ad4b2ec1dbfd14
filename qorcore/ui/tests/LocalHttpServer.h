/*
 * Each connection's bytes are gathered until the request headers are complete, then the path is
 * looked up, one response is written and the connection is closed. Pages are set with SetPage and
 * the port exists once Start has succeeded, so Url is called after it. Everything runs on Qt
 * signals, so the owner's event loop must be running for an answer to go out.
 */
#pragma once
// A small HTTP server on a free loopback port that answers GET requests with the pages it was given, and
// remembers which paths were asked for. Any other path gets 404.
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool Start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    void SetPage(const QString& path, const QByteArray& html) { m_pages.insert(path, html); }
    QString Url(const QString& path) const
    {
        // Before Start the port reads as 0 and the address is of no use.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    const QStringList& Requested() const { return m_requested; }

signals:
    void Served(const QString& path);

private:
    void Serve(QTcpSocket* socket)
    {
        QByteArray& request = m_partial[socket];
        request += socket->readAll();
        // A request may arrive in pieces. Until the blank line that ends the headers is there, the
        // bytes stay in m_partial for the next readyRead.
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        // This ends the life of the request reference, so the words are copied out first.
        m_partial.remove(socket);
        // "GET /a HTTP/1.1" gives "/a". The method is not looked at, and a line without a second
        // word gives an empty path.
        const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
        m_requested << path;
        const auto page = m_pages.constFind(path);
        const QByteArray body = page != m_pages.cend() ? *page : QByteArray("<p>missing</p>");
        const QByteArray status = page != m_pages.cend() ? "200 OK" : "404 Not Found";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Qt sends the data still waiting to be written before it closes the connection.
        socket->disconnectFromHost();
        emit Served(path);
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QTcpSocket*, QByteArray> m_partial;
    QStringList m_requested;
};
