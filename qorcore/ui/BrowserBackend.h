#pragma once
// What SimpleBrowser needs of the engine that shows the pages. The engine reports what happens to a navigation
// through BrowserEvents; the browser decides on cancels and keeps the text written into the page. A test can put an
// engine of its own behind the browser and play every event by hand.
#include <QByteArray>
#include <QString>

class QWidget;

class BrowserEvents
{
public:
    virtual ~BrowserEvents() = default;
    // topFrame is false for the inner frames of a page. The result true cancels the navigation.
    virtual bool BeforeNavigate(bool topFrame, const QString& url, const QString& targetFrame,
                                const QByteArray& postData, const QString& headers) = 0;
    virtual void NavigateComplete(bool topFrame, const QString& url) = 0;
    virtual void DocumentComplete(bool topFrame, const QString& url) = 0;
    virtual void DownloadBegin() = 0;
    virtual void ProgressChange(int progress, int maximum) = 0;
    virtual void DownloadComplete() = 0;
    virtual void StatusTextChange(const QString& text) = 0;
    virtual void TitleChange(const QString& text) = 0;
    virtual void PrintTemplateInstantiation() = 0;
    virtual void PrintTemplateTeardown() = 0;
};

class BrowserBackend
{
public:
    virtual ~BrowserBackend() = default;

    // The widget that shows the page, owned by the caller once handed out; null for an engine without a screen.
    virtual QWidget* TakeWidget() = 0;
    virtual void SetEvents(BrowserEvents* events) = 0;

    virtual void Navigate(const QString& url) = 0;
    virtual bool HasDocument() const = 0;
    // Replaces the content of the current document with this HTML.
    virtual void WriteDocument(const QString& html) = 0;
    // Empties the current document and opens it again for HTML; false when that is refused.
    virtual bool ReopenDocument() = 0;

    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void GoHome() = 0;
    virtual void Refresh() = 0;
    virtual void Stop() = 0;
    virtual void Print(bool prompt, const QString& header, const QString& footer) = 0;
    virtual void PrintPreview() = 0;

    virtual bool Busy() const = 0;
    virtual bool Silent() const = 0;
    virtual void SetSilent(bool silent) = 0;
    virtual QString LocationName() const = 0;
    virtual QString LocationUrl() const = 0;
    // 0 uninitialised, 1 loading, 4 complete, as the page's ready state counts.
    virtual int ReadyState() const = 0;
};
