#pragma once
// The page engine of SimpleBrowser: a QTextBrowser. It shows HTML text, the program's resource pages and local
// files, without scripts and without posting forms. Navigation completes on the next turn of the event loop, as a
// page that loads does, so text written before then waits for the page.
#include "qorcore/ui/BrowserBackend.h"

#include <QPointer>
#include <QUrl>

class QTextBrowser;

class TextBrowserBackend : public BrowserBackend
{
public:
    TextBrowserBackend();
    ~TextBrowserBackend() override;

    QWidget* TakeWidget() override;
    void SetEvents(BrowserEvents* events) override { m_events = events; }

    void Navigate(const QString& url) override;
    bool HasDocument() const override;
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
    bool Silent() const override { return m_silent; }
    void SetSilent(bool silent) override { m_silent = silent; }
    QString LocationName() const override;
    QString LocationUrl() const override;
    int ReadyState() const override;

private:
    // Loads the address and reports its completion once the event loop turns again.
    void Load(const QUrl& url);
    void Complete(unsigned serial);

    QPointer<QTextBrowser> m_view;
    bool m_owned = true;
    BrowserEvents* m_events = nullptr;
    QUrl m_location;
    unsigned m_serial = 0; // a later load or Stop makes an earlier load's completion stale
    bool m_loading = false;
    bool m_silent = false;
};
