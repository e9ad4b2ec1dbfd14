#pragma once
// Fetches one web page with an HTTP GET on a worker thread of its own, stores the body in a local file and can
// check that the page holds an expected text. The owner polls the status.
#include <QString>

#include <atomic>
#include <map>
#include <memory>

class QThread;

class WebPageRequest
{
public:
    enum StatusType { Running = 0, Failed = 1, Succeeded = 2 };
    // Key to value, sent in key order.
    using Parameters = std::map<QString, QString>;

    // A body larger than this fails the request rather than filling the disk.
    static constexpr qint64 kMaxBodyBytes = qint64(256) << 20;

    // Starts the fetch at once. The URL is given without a query; each parameter's key and value are
    // percent-encoded apart, so that '&', '=', '#' or '+' in them stay part of them.
    WebPageRequest(QString url, QString localFile, Parameters parameters, QString expectedText);
    // A fetch still at work is cancelled and its thread joined.
    virtual ~WebPageRequest();
    WebPageRequest(const WebPageRequest&) = delete;
    WebPageRequest& operator=(const WebPageRequest&) = delete;

    // Running until the worker has finished; then Failed or Succeeded for good.
    StatusType GetStatus() const { return m_status.load(); }
    QString GetURL() const { return m_url; }
    QString GetLocalFile() const { return m_localFile; }

    // The URL with the query that is sent.
    static QString AddressWithQuery(const QString& url, const Parameters& parameters);

private:
    bool Fetch();
    bool HoldsExpectedText() const;

    const QString m_url;
    const QString m_localFile;
    const Parameters m_parameters;
    const QString m_expectedText;
    std::atomic<StatusType> m_status{ Running };
    std::atomic<bool> m_cancelled{ false };
    std::unique_ptr<QThread> m_worker;
};
