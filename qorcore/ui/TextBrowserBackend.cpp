/*
 * Turns page-engine calls into operations on a QTextBrowser and reports their progress to the
 * owner's event handler. Clicked links and Navigate first ask BeforeNavigate, where true cancels,
 * then meet in Load, which queues Complete on the event loop. m_serial ties each Complete to its
 * load, and m_location holds the address behind HasDocument, LocationUrl and ReadyState.
 */
#include "qorcore/ui/TextBrowserBackend.h"

#include <QMetaObject>
#include <QTextBrowser>
#include <QTextDocument>

TextBrowserBackend::TextBrowserBackend() : m_view(new QTextBrowser)
{
    // Every link goes through Navigate so that the owner can cancel it.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    QObject::connect(m_view, &QTextBrowser::anchorClicked, m_view, [this](const QUrl& url) {
        if (!m_events || !m_events->BeforeNavigate(true, url.toString(), QString(), QByteArray(), QString()))
            Load(url);
    });
    QObject::connect(m_view, QOverload<const QUrl&>::of(&QTextBrowser::highlighted), m_view, [this](const QUrl& url) {
        if (m_events)
            m_events->StatusTextChange(url.toString());
    });
}

TextBrowserBackend::~TextBrowserBackend()
{
    // After TakeWidget the view belongs to someone else; its signal handlers capture this, so they
    // are cut. disconnect() without arguments also drops connections that others made to the
    // view's signals.
    if (m_owned)
        delete m_view.data();
    else if (m_view)
        m_view->disconnect();
}

QWidget* TextBrowserBackend::TakeWidget()
{
    m_owned = false;
    return m_view;
}

void TextBrowserBackend::Navigate(const QString& url)
{
    if (m_events && m_events->BeforeNavigate(true, url, QString(), QByteArray(), QString()))
        return;
    Load(QUrl(url));
}

void TextBrowserBackend::Load(const QUrl& url)
{
    if (!m_view)
        return;
    const unsigned serial = ++m_serial;
    m_loading = true;
    m_location = url;
    if (m_events)
        m_events->DownloadBegin();
    // An "about" address such as about:blank only empties the view, yet m_location keeps it, so
    // HasDocument still becomes true.
    if (url.scheme() == QLatin1String("about"))
        m_view->clear();
    else
        m_view->setSource(url);
    QMetaObject::invokeMethod(m_view, [this, serial] { Complete(serial); }, Qt::QueuedConnection);
}

void TextBrowserBackend::Complete(unsigned serial)
{
    // Two loads in one turn take serials 1 and 2 and queue two calls; the first finds 1 != 2 and
    // returns, so only the later load reports completion.
    if (serial != m_serial || !m_loading)
        return;
    m_loading = false;
    if (!m_events)
        return;
    const QString url = m_location.toString();
    m_events->ProgressChange(100, 100);
    m_events->DownloadComplete();
    m_events->NavigateComplete(true, url);
    m_events->DocumentComplete(true, url);
    m_events->TitleChange(LocationName());
}

bool TextBrowserBackend::HasDocument() const
{
    return m_view && !m_location.isEmpty();
}

void TextBrowserBackend::WriteDocument(const QString& html)
{
    if (m_view)
        m_view->setHtml(html);
}

bool TextBrowserBackend::ReopenDocument()
{
    if (!m_view)
        return false;
    m_view->clear();
    return true;
}

void TextBrowserBackend::GoBack()
{
    // History moves skip BeforeNavigate and the completion events, so m_location is copied from
    // the view here.
    if (m_view && m_view->isBackwardAvailable()) {
        m_view->backward();
        m_location = m_view->source();
    }
}

void TextBrowserBackend::GoForward()
{
    if (m_view && m_view->isForwardAvailable()) {
        m_view->forward();
        m_location = m_view->source();
    }
}

void TextBrowserBackend::GoHome()
{
    if (m_view) {
        m_view->home();
        m_location = m_view->source();
    }
}

void TextBrowserBackend::Refresh()
{
    // Text written into the page has no source to read again; it stays as it is.
    if (m_view && !m_view->source().isEmpty())
        m_view->reload();
}

void TextBrowserBackend::Stop()
{
    // The queued Complete now carries an old serial, so no DownloadComplete follows the
    // DownloadBegin already sent.
    ++m_serial;
    m_loading = false;
}

void TextBrowserBackend::Print(bool, const QString&, const QString&)
{
    // This engine has no printing.
}

void TextBrowserBackend::PrintPreview() {}

QString TextBrowserBackend::LocationName() const
{
    if (!m_view)
        return QString();
    return m_view->documentTitle();
}

QString TextBrowserBackend::LocationUrl() const
{
    return m_location.toString();
}

int TextBrowserBackend::ReadyState() const
{
    if (!m_view || m_location.isEmpty())
        return 0;
    return m_loading ? 1 : 4;
}
