#pragma once
// A window that shows a web page, an HTML page of the program's resources or HTML text built at run time, and
// tells its parent about navigation through BrowserNotify. Text written with Write waits until the page has loaded.
#include "qorcore/ui/BrowserBackend.h"
#include "qorcore/ui/HtmlResources.h"

#include <QStringList>
#include <QWidget>
#include <memory>

// One navigation notice for the parent. Fields that do not apply to a code are empty or 0.
struct BrowserNotify
{
    enum Code {
        BeforeNavigate = 0,
        DocumentComplete = 1,
        DownloadBegin = 2,
        ProgressChange = 3,
        DownloadComplete = 4,
        NavigateComplete = 5,
        StatusTextChange = 6,
        TitleChange = 7,
        PrintTemplateInstantiation = 8,
        PrintTemplateTeardown = 9,
    };
    int controlId = 0;
    int code = 0;
    QString targetUrl{};
    QString targetFrame{};
    QByteArray postData{};
    QString requestHeaders{};
    int progressNow = 0;
    int progressMax = 0;
    QString notifyText{};
    // The parent's answer; non-zero to a before-navigation notice cancels the navigation.
    int result = 0;
};

class SimpleBrowser : public QWidget, private BrowserEvents
{
    Q_OBJECT
public:
    static constexpr int kBrowserControlId = 59648;

    explicit SimpleBrowser(QWidget* parent = nullptr);
    ~SimpleBrowser() override;

    // Shows the browser in parent at rect with that control id and opens "about:blank"; the engine is Qt
    // WebEngine unless one is given. 0 when there is no engine.
    int Create(const QRect& rect, QWidget* parent, int id, std::unique_ptr<BrowserBackend> backend = nullptr);
    // Takes the place, geometry and id of the dialog's control with that id; 0 when the dialog has none.
    int CreateFromControl(QWidget* dialog, int id, std::unique_ptr<BrowserBackend> backend = nullptr);

    void Navigate(const QString& url);
    void NavigateResource(int resource);
    void Write(const QString& html);
    void Clear();

    void GoBack();
    void GoForward();
    void GoHome();
    void Refresh();
    void Stop();
    void Print(int prompt, const QString& header, const QString& footer);
    void PrintPreview();

    bool GetBusy() const;
    bool GetSilent() const;
    void PutSilent(bool silent);
    QString GetLocationName() const;
    QString GetLocationURL() const;
    int GetReadyState() const;
    bool HasDocument() const;
    bool IsPageReady() const { return m_pageReady; }

    // Form data as a page posts it: name=value pairs joined by "&", "+" for a blank, "%" and two hex digits for
    // a character. False on a broken "%" escape.
    static bool ParsePostData(const QString& data, QStringList& names, QStringList& values);
    // The text of an HTML resource: 16-bit text after a byte-order mark or when it opens with "<html" in 16-bit
    // characters, otherwise 8-bit text in the ANSI code page.
    static QString DecodeHtmlResource(const QByteArray& bytes);
    // Installs a loader of resource pages (null restores the built-in ":/html/<number>") and returns the old one.
    static HtmlResourceLoader SetHtmlResourceLoader(HtmlResourceLoader loader);

signals:
    // Sent for every navigation event. Connect directly to answer a before-navigation notice through result.
    void Notified(BrowserNotify* notify);

protected:
    // Each sends the matching notification by default; a derived browser may handle the event itself instead.
    virtual bool OnBeforeNavigate2(const QString& url, const QString& frame, const QByteArray& postData,
                                   const QString& headers);
    virtual void OnDocumentComplete(const QString& url);
    virtual void OnDownloadBegin();
    virtual void OnProgressChange(int progress, int maximum);
    virtual void OnDownloadComplete();
    virtual void OnNavigateComplete2(const QString& url);
    virtual void OnStatusTextChange(const QString& text);
    virtual void OnTitleChange(const QString& text);
    virtual void OnPrintTemplateInstantiation();
    virtual void OnPrintTemplateTeardown();

private:
    bool BeforeNavigate(bool topFrame, const QString& url, const QString& targetFrame, const QByteArray& postData,
                        const QString& headers) override;
    void NavigateComplete(bool topFrame, const QString& url) override;
    void DocumentComplete(bool topFrame, const QString& url) override;
    void DownloadBegin() override;
    void ProgressChange(int progress, int maximum) override;
    void DownloadComplete() override;
    void StatusTextChange(const QString& text) override;
    void TitleChange(const QString& text) override;
    void PrintTemplateInstantiation() override;
    void PrintTemplateTeardown() override;

    int SendNotify(BrowserNotify notify);
    void WritePending();

    std::unique_ptr<BrowserBackend> m_backend;
    QWidget* m_view = nullptr; // the engine's widget, a child of this window
    bool m_pageReady = false;
    QString m_pendingHtml;
};
