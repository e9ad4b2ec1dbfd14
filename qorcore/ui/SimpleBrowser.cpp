/*
 * Wraps a browser engine in a widget: commands go down to the BrowserBackend, and the engine's
 * events come back up, pass through CallHandler to the On... methods and leave as the Notified
 * signal. Create has to run first, since without an engine the commands do nothing and the queries
 * return false, empty or 0. Written HTML collects in m_pendingHtml and reaches the document only
 * while m_pageReady is set, which happens when a top-level navigation completes. Navigate resets
 * both, so text belongs to the page requested last before it was written.
 */
#include "qorcore/ui/SimpleBrowser.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/CStdioFileEx.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/HtmlResources.h"
#include "qorcore/ui/WebEngineBackend.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for anything else.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Joins byte pairs with the low byte first: 3C 00 becomes U+003C. An odd last byte is dropped. The
// quint8 casts keep bytes of 0x80 and above from being sign-extended into the other half.
QString Utf16LittleEndian(const QByteArray& bytes, qsizetype from)
{
    QString text;
    text.reserve((bytes.size() - from) / 2);
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    return text;
}

} // namespace

SimpleBrowser::SimpleBrowser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SimpleBrowser::~SimpleBrowser()
{
    // The engine's widget is a child of this window and goes with it; the engine must not call back meanwhile.
    if (m_backend)
        m_backend->SetEvents(nullptr);
}

// Can be called again to swap the engine. The old one is first cut off from this object, then its
// widget is deleted while the engine itself still exists, and only then is it replaced.
int SimpleBrowser::Create(const QRect& rect, QWidget* parent, int id, std::unique_ptr<BrowserBackend> backend)
{
    if (!backend)
        backend = std::make_unique<WebEngineBackend>();
    if (m_backend)
        m_backend->SetEvents(nullptr);
    delete m_view;
    m_backend = std::move(backend);
    m_pageReady = false;
    m_pendingHtml.clear();

    setParent(parent);
    setGeometry(rect);
    QorDataExchange::SetControlId(*this, id);
    // An engine may supply no widget; the browser then works without a visible view.
    m_view = m_backend->TakeWidget();
    if (m_view) {
        m_view->setParent(this);
        QorDataExchange::SetControlId(*m_view, kBrowserControlId);
        m_view->setFocusPolicy(Qt::StrongFocus);
        layout()->addWidget(m_view);
    }
    // Events are connected before the first navigation, because the completion of about:blank is
    // what sets m_pageReady and lets Write through.
    m_backend->SetEvents(this);
    // setParent hides a widget, so it has to be shown again.
    if (parent)
        show();
    Navigate(QStringLiteral("about:blank"));
    return 1;
}

// Puts the browser where a placeholder control stands, taking over its parent, geometry and id.
// Returns 0 and changes nothing when the dialog is null or no descendant has the id.
int SimpleBrowser::CreateFromControl(QWidget* dialog, int id, std::unique_ptr<BrowserBackend> backend)
{
    if (!dialog)
        return 0;
    QWidget* control = nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        // The browser may itself already be a descendant carrying this id, and must not be picked
        // as the control to delete.
        if (child != this && QorDataExchange::ControlId(*child) == id) {
            control = child;
            break;
        }
    }
    if (!control)
        return 0;
    QWidget* host = control->parentWidget();
    const QRect rect = control->geometry();
    const int result = Create(rect, host, id, std::move(backend));
    // A control placed by a layout gives its place in the layout to the browser.
    if (QLayout* hostLayout = host ? host->layout() : nullptr) {
        // replaceWidget hands the old layout item to the caller, who has to delete it. The control
        // itself is deleted afterwards, because the layout finds the place by it.
        if (QLayoutItem* old = hostLayout->replaceWidget(control, this))
            delete old;
    }
    delete control;
    return result;
}

// Text still waiting for the earlier page is dropped, and whatever is written from here on waits
// for the new one.
void SimpleBrowser::Navigate(const QString& url)
{
    m_pageReady = false;
    m_pendingHtml.clear();
    if (m_backend)
        m_backend->Navigate(url);
}

void SimpleBrowser::NavigateResource(int resource)
{
    const QString text = DecodeHtmlResource(HtmlResourceBytes(resource));
    // Clear must precede Write, as it discards the held text. If it has to navigate to about:blank
    // first, the resource's text waits until that page is complete.
    Clear();
    Write(text);
}

void SimpleBrowser::Write(const QString& html)
{
    // The text is kept after it has been handed over: writing "a" and then "b" to a ready page
    // sends "a", then "ab".
    m_pendingHtml += html;
    WritePending();
}

void SimpleBrowser::WritePending()
{
    // The document is given all the text held since the last Navigate or Clear, replacing what it showed, so
    // text written twice never shows twice.
    if (!m_pageReady || m_pendingHtml.isEmpty() || !m_backend)
        return;
    m_backend->WriteDocument(m_pendingHtml);
}

void SimpleBrowser::Clear()
{
    m_pendingHtml.clear();
    if (!m_backend)
        return;
    // With no document to empty, a blank page is loaded instead; this also resets m_pageReady
    // until it arrives. An existing document is reopened in place and the page stays ready.
    if (!m_backend->HasDocument()) {
        Navigate(QStringLiteral("about:blank"));
        return;
    }
    if (m_backend->ReopenDocument())
        m_backend->Refresh();
}

void SimpleBrowser::GoBack()
{
    if (m_backend)
        m_backend->GoBack();
}

void SimpleBrowser::GoForward()
{
    if (m_backend)
        m_backend->GoForward();
}

void SimpleBrowser::GoHome()
{
    if (m_backend)
        m_backend->GoHome();
}

void SimpleBrowser::Refresh()
{
    if (m_backend)
        m_backend->Refresh();
}

void SimpleBrowser::Stop()
{
    if (m_backend)
        m_backend->Stop();
}

void SimpleBrowser::Print(int prompt, const QString& header, const QString& footer)
{
    if (m_backend)
        m_backend->Print(prompt != 0, header, footer);
}

void SimpleBrowser::PrintPreview()
{
    if (m_backend)
        m_backend->PrintPreview();
}

bool SimpleBrowser::GetBusy() const
{
    return m_backend && m_backend->Busy();
}

bool SimpleBrowser::GetSilent() const
{
    return m_backend && m_backend->Silent();
}

void SimpleBrowser::PutSilent(bool silent)
{
    if (m_backend)
        m_backend->SetSilent(silent);
}

QString SimpleBrowser::GetLocationName() const
{
    return m_backend ? m_backend->LocationName() : QString();
}

QString SimpleBrowser::GetLocationURL() const
{
    return m_backend ? m_backend->LocationUrl() : QString();
}

int SimpleBrowser::GetReadyState() const
{
    return m_backend ? m_backend->ReadyState() : 0;
}

bool SimpleBrowser::HasDocument() const
{
    return m_backend && m_backend->HasDocument();
}

// Splits form data into parallel lists of names and values. "a+b=%41%26&c=3" gives the names "a b"
// and "c" with the values "A&" and "3": %41 is 4 * 16 + 1 = 65, and the escaped ampersand does not
// end the pair. On a malformed escape it returns false, and the lists hold what was read up to
// there.
bool SimpleBrowser::ParsePostData(const QString& data, QStringList& names, QStringList& values)
{
    // Both lists start with one empty entry, so last() is valid from the first character on.
    names = QStringList{ QString() };
    values = QStringList{ QString() };
    bool inName = true;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        QString& target = inName ? names.last() : values.last();
        if (c == u'%') {
            // Two characters must follow the percent sign; "%4" at the end fails.
            if (data.size() - i - 1 < 2)
                return false;
            const int high = HexValue(data[i + 1]);
            const int low = HexValue(data[i + 2]);
            if (high < 0 || low < 0)
                return false;
            target.append(QChar(char16_t(high * 16 + low)));
            i += 2;
        } else if (c == u'+') {
            target.append(u' ');
        } else if (c == u'=' && inName) {
            // Only the first equals sign of a pair separates: "a=b=c" gives the name "a" and the
            // value "b=c".
            inName = false;
        } else if (c == u'&') {
            if (inName) {
                values.last().append(c);
            } else {
                names.append(QString());
                values.append(QString());
                inName = true;
            }
        } else {
            target.append(c);
        }
    }
    // Drops the empty pair left by a trailing ampersand, as in "a=1&". Empty input thus ends with
    // two empty lists and true.
    if (names.last().isEmpty() && values.last().isEmpty()) {
        names.removeLast();
        values.removeLast();
    }
    return true;
}

// Chooses the encoding from the first bytes. FF FE marks UTF-16 and is skipped; without it, UTF-16
// is recognised by a leading "<html" in any case, five characters and so ten bytes. Everything
// else is read in the ANSI code page.
QString SimpleBrowser::DecodeHtmlResource(const QByteArray& bytes)
{
    if (bytes.size() > 1 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE)
        return Utf16LittleEndian(bytes, 2);
    if (bytes.size() > 9) {
        const QString head = Utf16LittleEndian(bytes.left(10), 0);
        if (head.compare(QLatin1String("<html"), Qt::CaseInsensitive) == 0)
            return Utf16LittleEndian(bytes, 0);
    }
    return CStdioFileEx::DecodeBytes(bytes, CStdioFileEx::kAnsiCodePage);
}

HtmlResourceLoader SimpleBrowser::SetHtmlResourceLoader(HtmlResourceLoader loader)
{
    return InstallHtmlResourceLoader(std::move(loader));
}

// Listeners answer by writing to result through the pointer. It points to this call's own copy and
// is read right after the signal, so they must be connected directly, not queued.
int SimpleBrowser::SendNotify(BrowserNotify notify)
{
    notify.controlId = QorDataExchange::ControlId(*this);
    emit Notified(&notify);
    return notify.result;
}

// A non-zero result from the listener cancels the navigation.
bool SimpleBrowser::OnBeforeNavigate2(const QString& url, const QString& frame, const QByteArray& postData,
                                      const QString& headers)
{
    return SendNotify({ .code = BrowserNotify::BeforeNavigate,
                        .targetUrl = url,
                        .targetFrame = frame,
                        .postData = postData,
                        .requestHeaders = headers })
           != 0;
}

void SimpleBrowser::OnDocumentComplete(const QString& url)
{
    SendNotify({ .code = BrowserNotify::DocumentComplete, .targetUrl = url });
}
void SimpleBrowser::OnDownloadBegin()
{
    SendNotify({ .code = BrowserNotify::DownloadBegin });
}
void SimpleBrowser::OnProgressChange(int progress, int maximum)
{
    SendNotify({ .code = BrowserNotify::ProgressChange, .progressNow = progress, .progressMax = maximum });
}
void SimpleBrowser::OnDownloadComplete()
{
    SendNotify({ .code = BrowserNotify::DownloadComplete });
}
void SimpleBrowser::OnNavigateComplete2(const QString& url)
{
    SendNotify({ .code = BrowserNotify::NavigateComplete, .targetUrl = url });
}
void SimpleBrowser::OnStatusTextChange(const QString& text)
{
    SendNotify({ .code = BrowserNotify::StatusTextChange, .notifyText = text });
}
void SimpleBrowser::OnTitleChange(const QString& text)
{
    SendNotify({ .code = BrowserNotify::TitleChange, .notifyText = text });
}
void SimpleBrowser::OnPrintTemplateInstantiation()
{
    SendNotify({ .code = BrowserNotify::PrintTemplateInstantiation });
}
void SimpleBrowser::OnPrintTemplateTeardown()
{
    SendNotify({ .code = BrowserNotify::PrintTemplateTeardown });
}

bool SimpleBrowser::BeforeNavigate(bool topFrame, const QString& url, const QString& targetFrame,
                                   const QByteArray& postData, const QString& headers)
{
    // Inner frames of a page navigate on their own; the owner hears only of the page itself.
    bool cancel = false;
    if (topFrame)
        CallHandler(lcQorEventLoop, "SimpleBrowser: before navigation",
                    [&] { cancel = OnBeforeNavigate2(url, targetFrame, postData, headers); });
    return cancel;
}

void SimpleBrowser::NavigateComplete(bool topFrame, const QString& url)
{
    if (!topFrame)
        return;
    // Set before WritePending, which would otherwise hold the text back. The held text goes in
    // before the owner is told, so anything the owner writes in its handler is added after it.
    m_pageReady = true;
    CallHandler(lcQorEventLoop, "SimpleBrowser: navigation complete", [&] {
        WritePending();
        OnNavigateComplete2(url);
    });
}

// Tells the owner only; readiness for writing was already settled by NavigateComplete.
void SimpleBrowser::DocumentComplete(bool topFrame, const QString& url)
{
    if (topFrame)
        CallHandler(lcQorEventLoop, "SimpleBrowser: document complete", [&] { OnDocumentComplete(url); });
}

// This event and the ones below carry no frame flag, so they are passed on unfiltered.
void SimpleBrowser::DownloadBegin()
{
    CallHandler(lcQorEventLoop, "SimpleBrowser: download begin", [&] { OnDownloadBegin(); });
}

void SimpleBrowser::ProgressChange(int progress, int maximum)
{
    CallHandler(lcQorEventLoop, "SimpleBrowser: progress", [&] { OnProgressChange(progress, maximum); });
}

void SimpleBrowser::DownloadComplete()
{
    CallHandler(lcQorEventLoop, "SimpleBrowser: download complete", [&] { OnDownloadComplete(); });
}

void SimpleBrowser::StatusTextChange(const QString& text)
{
    CallHandler(lcQorEventLoop, "SimpleBrowser: status text", [&] { OnStatusTextChange(text); });
}

void SimpleBrowser::TitleChange(const QString& text)
{
    CallHandler(lcQorEventLoop, "SimpleBrowser: title", [&] { OnTitleChange(text); });
}

void SimpleBrowser::PrintTemplateInstantiation()
{
    CallHandler(lcQorEventLoop, "SimpleBrowser: print template", [&] { OnPrintTemplateInstantiation(); });
}

void SimpleBrowser::PrintTemplateTeardown()
{
    CallHandler(lcQorEventLoop, "SimpleBrowser: print template", [&] { OnPrintTemplateTeardown(); });
}
