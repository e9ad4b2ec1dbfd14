#include "qorcore/ui/WebEngineBackend.h"

#include "platform/HandlerCall.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUuid>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

namespace {

PrinterPrompt& InstalledPrinterPrompt()
{
    static PrinterPrompt prompt;
    return prompt;
}

bool Unseen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

bool AskWithPrintDialog(QPrinter& printer, QWidget* parent)
{
    if (Unseen())
        return false; // nobody could answer: never block on a window that is not seen
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// The text as a script's string literal.
QString ScriptString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{ text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The header and footer go into the first and last rows of a table that holds the whole page: the engine repeats a
// table's head and foot on every printed page, and, unlike text laid over the page, they never cover the page's own
// lines.
const char kFramePageScript[] = R"((function(header, footer) {
  var d = document, b = d.body;
  if (!b || (!header && !footer) || d.getElementById('qorPrintFrame')) return;
  var table = d.createElement('table');
  table.id = 'qorPrintFrame';
  table.style.cssText = 'width:100%;border-collapse:collapse;border:0';
  function add(part, text) {
    var section = d.createElement(part), cell = section.insertRow().insertCell();
    cell.textContent = text;
    cell.style.cssText = 'font:9pt sans-serif;color:#000;padding:0 0 3mm 0';
    table.appendChild(section);
  }
  if (header) add('thead', header);
  if (footer) add('tfoot', footer);
  var bodyCell = d.createElement('tbody');
  table.appendChild(bodyCell);
  bodyCell = bodyCell.insertRow().insertCell();
  bodyCell.style.padding = '0';
  while (b.firstChild) bodyCell.appendChild(b.firstChild);
  b.appendChild(table);
})(%1, %2))";

const char kUnframePageScript[] = R"((function() {
  var d = document, table = d.getElementById('qorPrintFrame');
  if (!table) return;
  var cell = table.tBodies[0].rows[0].cells[0];
  while (cell.firstChild) table.parentNode.insertBefore(cell.firstChild, table);
  table.remove();
})())";

} // namespace

// The page reports navigations of its top frame to the owner, who may cancel them, and keeps a silent page from
// opening the script's message boxes.
class EnginePage : public QWebEnginePage
{
public:
    explicit EnginePage(QObject* parent) : QWebEnginePage(parent) {}

    BrowserEvents* events = nullptr;
    bool silent = false;

    // Asks the owner about a navigation of the page itself; false when the owner cancels it. The engine does not
    // hand out a form's posted data, so the notice carries none.
    bool Allow(const QUrl& url)
    {
        if (!events)
            return true;
        bool cancel = false;
        CallHandler(lcQorEventLoop, "Browser: before navigation",
                    [&] { cancel = events->BeforeNavigate(true, url.toString(), QString(), QByteArray(), QString()); });
        return !cancel;
    }

    // The engine opens "about:" pages without asking; a load of one asks the owner itself.
    void LoadAsked(const QUrl& url)
    {
        if (url.scheme() != QLatin1String("about") || Allow(url))
            load(url);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Inner frames of a page navigate on their own; the owner hears only of the page itself.
        return !isMainFrame || Allow(url);
    }

    // A script's message box is answered as cancelled when the page is silent, and where nobody could see it
    // (the offscreen platform), since it would hold the program for good.
    void javaScriptAlert(const QUrl& origin, const QString& text) override
    {
        if (ShowsBoxes())
            QWebEnginePage::javaScriptAlert(origin, text);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override
    {
        return ShowsBoxes() && QWebEnginePage::javaScriptConfirm(origin, text);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value, QString* result) override
    {
        return ShowsBoxes() && QWebEnginePage::javaScriptPrompt(origin, text, value, result);
    }

private:
    bool ShowsBoxes() const { return !silent && !Unseen(); }
};

WebEngineBackend::WebEngineBackend() : m_view(new QWebEngineView)
{
    m_page = new EnginePage(m_view);
    m_view->setPage(m_page);

    // The engine's signals reach the browser's event handlers, the program's own code, from the event loop.
    QObject::connect(m_page, &QWebEnginePage::loadStarted, &m_context, [this] {
        m_loading = true;
        if (BrowserEvents* events = Events())
            CallHandler(lcQorEventLoop, "Browser: DownloadBegin", [events] { events->DownloadBegin(); });
    });
    QObject::connect(m_page, &QWebEnginePage::loadProgress, &m_context, [this](int progress) {
        if (BrowserEvents* events = Events())
            CallHandler(lcQorEventLoop, "Browser: ProgressChange", [&] { events->ProgressChange(progress, 100); });
    });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, &m_context, [this](bool ok) {
        CallHandler(lcQorEventLoop, "Browser: the end of a load", [&] { LoadFinished(ok); });
    });
    QObject::connect(m_page, &QWebEnginePage::titleChanged, &m_context, [this](const QString& title) {
        if (BrowserEvents* events = Events())
            CallHandler(lcQorEventLoop, "Browser: TitleChange", [&] { events->TitleChange(title); });
    });
    QObject::connect(m_page, &QWebEnginePage::linkHovered, &m_context, [this](const QString& url) {
        if (BrowserEvents* events = Events())
            CallHandler(lcQorEventLoop, "Browser: StatusTextChange", [&] { events->StatusTextChange(url); });
    });
    QObject::connect(m_page, &QWebEnginePage::pdfPrintingFinished, &m_context, [this](const QString& path, bool ok) {
        if (m_printer && path == m_pdfPartial)
            CallHandler(lcQorEventLoop, "Browser: the end of a print", [&] { FinishPrint(ok); });
    });
    QObject::connect(m_view, &QWebEngineView::printFinished, &m_context, [this](bool ok) {
        if (m_printer && m_pdfPartial.isEmpty())
            CallHandler(lcQorEventLoop, "Browser: the end of a print", [&] { FinishPrint(ok); });
    });
}

WebEngineBackend::~WebEngineBackend()
{
    if (m_printer && !m_pdfPartial.isEmpty())
        QFile::remove(m_pdfPartial);
    if (m_owned) {
        delete m_view.data();
    } else if (m_view) {
        m_page->events = nullptr;
    }
}

PrinterPrompt WebEngineBackend::SetPrinterPrompt(PrinterPrompt prompt)
{
    PrinterPrompt previous = std::move(InstalledPrinterPrompt());
    InstalledPrinterPrompt() = std::move(prompt);
    return previous;
}

QWidget* WebEngineBackend::TakeWidget()
{
    m_owned = false;
    return m_view;
}

void WebEngineBackend::SetEvents(BrowserEvents* events)
{
    if (m_view)
        m_page->events = events;
}

BrowserEvents* WebEngineBackend::Events() const
{
    return m_view ? m_page->events : nullptr;
}

void WebEngineBackend::Navigate(const QString& url)
{
    if (m_view)
        m_page->LoadAsked(QUrl(url));
}

void WebEngineBackend::LoadFinished(bool ok)
{
    m_loading = false;
    BrowserEvents* events = Events();
    if (events)
        events->DownloadComplete();
    // A page that could not be loaded (no answer from the server, a navigation cancelled) completes nothing, so
    // text written meanwhile waits for a page that does load.
    if (!ok)
        return;
    m_hasDocument = true;
    m_written = false;
    const QString url = m_page->url().toString();
    if (events)
        events->NavigateComplete(true, url);
    // The owner may have dropped this engine while it heard of the navigation.
    if ((events = Events()))
        events->DocumentComplete(true, url);
}

void WebEngineBackend::WriteDocument(const QString& html)
{
    // Writing into a page that has finished loading opens it afresh, so the text replaces what the page showed.
    if (!m_view)
        return;
    m_written = true;
    m_page->runJavaScript(
        QStringLiteral("document.open(); document.write(%1); document.close();").arg(ScriptString(html)));
}

bool WebEngineBackend::ReopenDocument()
{
    if (!m_view)
        return false;
    m_written = true;
    m_page->runJavaScript(QStringLiteral("document.open(); document.close();"));
    return true;
}

void WebEngineBackend::GoBack()
{
    if (m_view)
        m_page->triggerAction(QWebEnginePage::Back);
}

void WebEngineBackend::GoForward()
{
    if (m_view)
        m_page->triggerAction(QWebEnginePage::Forward);
}

void WebEngineBackend::GoHome()
{
    // The browser's home is the first page it showed; going there is a navigation like any other.
    if (m_view && m_page->history()->count() > 0)
        m_page->LoadAsked(m_page->history()->itemAt(0).url());
}

void WebEngineBackend::Refresh()
{
    // Loading the address again would bring back the page that written text (or a cleared document) replaced.
    if (m_view && !m_written)
        m_page->triggerAction(QWebEnginePage::Reload);
}

void WebEngineBackend::Stop()
{
    if (m_view)
        m_page->triggerAction(QWebEnginePage::Stop);
}

bool WebEngineBackend::Silent() const
{
    return m_view && m_page->silent;
}

void WebEngineBackend::SetSilent(bool silent)
{
    if (m_view)
        m_page->silent = silent;
}

QString WebEngineBackend::LocationName() const
{
    return m_view ? m_page->title() : QString();
}

QString WebEngineBackend::LocationUrl() const
{
    return m_view ? m_page->url().toString() : QString();
}

int WebEngineBackend::ReadyState() const
{
    if (m_loading)
        return 1;
    return m_hasDocument ? 4 : 0;
}

void WebEngineBackend::Print(bool prompt, const QString& header, const QString& footer)
{
    if (!m_view || m_printer)
        return; // one print at a time
    if (BrowserEvents* events = Events())
        events->PrintTemplateInstantiation();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    bool go = !prompt;
    if (prompt) {
        const PrinterPrompt& installed = InstalledPrinterPrompt();
        CallHandler(lcQorEventLoop, "Browser: print prompt",
                    [&] { go = installed ? installed(*printer, m_view) : AskWithPrintDialog(*printer, m_view); });
    }
    if (!go || !m_view) {
        if (BrowserEvents* events = Events())
            events->PrintTemplateTeardown();
        return;
    }
    m_printer = std::move(printer);
    // The frame goes round the page before the page is printed: scripts run in the order they were given.
    const QPointer<QObject> alive(&m_context);
    m_page->runJavaScript(QString::fromLatin1(kFramePageScript).arg(ScriptString(header), ScriptString(footer)),
                          [this, alive](const QVariant&) {
                              if (alive)
                                  StartPrint();
                          });
}

void WebEngineBackend::StartPrint()
{
    const QString target = m_printer->outputFileName();
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !target.isEmpty()) {
        // The engine's own PDF keeps the page's text as text; the file appears only once it is complete.
        const QFileInfo info(target);
        m_pdfTarget = info.absoluteFilePath();
        m_pdfPartial = info.absoluteDir().filePath(
            QStringLiteral(".%1.%2.part").arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
        m_page->printToPdf(m_pdfPartial, m_printer->pageLayout(), m_printer->pageRanges());
    } else if (m_printer->isValid()) {
        m_view->print(m_printer.get());
    } else {
        FinishPrint(false); // no printer to print on
    }
}

void WebEngineBackend::FinishPrint(bool ok)
{
    if (!m_pdfPartial.isEmpty()) {
        // rename() replaces the target in one step, so a reader never sees half a file.
        if (!ok
            || std::rename(QFile::encodeName(m_pdfPartial).constData(), QFile::encodeName(m_pdfTarget).constData())
                   != 0)
            QFile::remove(m_pdfPartial);
    }
    m_pdfPartial.clear();
    m_pdfTarget.clear();
    m_printer.reset();
    if (m_view)
        m_page->runJavaScript(QString::fromLatin1(kUnframePageScript));
    if (BrowserEvents* events = Events())
        events->PrintTemplateTeardown();
}

void WebEngineBackend::PrintPreview()
{
    if (!m_view || m_printer || Unseen())
        return; // a preview nobody sees would hold the program
    if (BrowserEvents* events = Events())
        events->PrintTemplateInstantiation();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, m_view);
    // The dialog wants each page painted before paintRequested returns; the engine prints asynchronously.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* target) {
        if (!m_view)
            return;
        QEventLoop loop;
        QObject::connect(m_view, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
        m_view->print(target);
        loop.exec();
    });
    dialog.exec();
    if (BrowserEvents* events = Events())
        events->PrintTemplateTeardown();
}
