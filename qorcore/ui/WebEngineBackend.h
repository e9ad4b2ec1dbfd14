#pragma once
// The page engine of SimpleBrowser: Chromium through Qt WebEngine. It loads web pages over HTTP and HTTPS, the
// program's resource pages ("qrc:") and HTML written at run time, runs their scripts, and prints to a printer or a
// PDF file.
#include "qorcore/ui/BrowserBackend.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QPrinter;
class QWebEngineView;
class EnginePage;

// Asks where and how to print: fills the printer in and answers false when the user cancels. The built-in one is
// Qt's print dialog, which answers false where nobody could see it (the offscreen platform).
using PrinterPrompt = std::function<bool(QPrinter& printer, QWidget* parent)>;

class WebEngineBackend : public BrowserBackend
{
public:
    WebEngineBackend();
    ~WebEngineBackend() override;

    // Installs the print prompt for every browser (null restores Qt's print dialog) and returns the old one.
    static PrinterPrompt SetPrinterPrompt(PrinterPrompt prompt);

    QWidget* TakeWidget() override;
    void SetEvents(BrowserEvents* events) override;

    void Navigate(const QString& url) override;
    bool HasDocument() const override { return m_hasDocument; }
    void WriteDocument(const QString& html) override;
    bool ReopenDocument() override;

    void GoBack() override;
    void GoForward() override;
    void GoHome() override;
    void Refresh() override;
    void Stop() override;
    void Print(bool prompt, const QString& header, const QString& footer) override;
    void PrintPreview() override;

    bool Busy() const override { return m_loading; }
    bool Silent() const override;
    void SetSilent(bool silent) override;
    QString LocationName() const override;
    QString LocationUrl() const override;
    int ReadyState() const override;

private:
    void LoadFinished(bool ok);
    void StartPrint();
    void FinishPrint(bool ok);
    BrowserEvents* Events() const;

    // The context of every connection to the view and the page, so that none outlives this engine even when the
    // view does.
    QObject m_context;
    QPointer<QWebEngineView> m_view;
    EnginePage* m_page = nullptr; // a child of the view
    bool m_owned = true;
    bool m_loading = false;
    bool m_hasDocument = false;
    // The document holds text written at run time: it has no source to load again.
    bool m_written = false;

    // The print under way, one at a time: its printer and, when printing to a PDF file, the file and the
    // temporary beside it that becomes the file once complete.
    std::unique_ptr<QPrinter> m_printer;
    QString m_pdfTarget;
    QString m_pdfPartial;
};
