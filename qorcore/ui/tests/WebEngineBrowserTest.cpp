// The browser on its real engine, against pages served by the test itself.
#include "LocalHttpServer.h"
#include "qorcore/ui/HtmlResources.h"
#include "qorcore/ui/SimpleBrowser.h"
#include "qorcore/ui/WebEngineBackend.h"

#include <QDir>
#include <QEventLoop>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Upper limit for one wait, in milliseconds. The waits end as soon as their event comes, so only a
// failing test takes this long.
constexpr int kWaitMs = 30000;

// A browser in a window with the notices it sent and the answer its parent gives to before-navigation notices.
class EngineBrowser : public ::testing::Test
{
protected:
    // The recorder is connected before Create, so that the notices of the first blank page are
    // seen too. The test body starts only after that page is complete and the list is emptied;
    // otherwise its notices could mix with those of the page under test.
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        // The lambda runs inside the emit, so a result set through the pointer is there when the
        // browser goes on. The list keeps copies, taken before the result is set, because the
        // pointer need not outlive the signal.
        QObject::connect(&browser, &SimpleBrowser::Notified, [this](BrowserNotify* n) {
            notices.push_back(*n);
            if (n->code == BrowserNotify::BeforeNavigate && cancel && cancel(n->targetUrl))
                n->result = 1;
        });
        ASSERT_EQ(1, browser.Create(QRect(0, 0, 400, 300), &window, 1001));
        ASSERT_TRUE(WaitForNotice(BrowserNotify::DocumentComplete, QStringLiteral("about:blank")));
        notices.clear();
    }

    // Waits until a notice with that code (and address, when given) has come.
    bool WaitForNotice(int code, const QString& url = {})
    {
        // Notices already recorded count as well, so a caller that waits for a repeated notice
        // must clear the list first. A notice of any kind ends one spy wait and the list is
        // searched again; the time limit therefore starts anew with each notice.
        QSignalSpy spy(&browser, &SimpleBrowser::Notified);
        while (Find(code, url) < 0) {
            if (!spy.wait(kWaitMs))
                return false;
        }
        return true;
    }

    // Gives the index of the first match, or -1. Indexes follow the order of arrival, so tests
    // compare two of them to check which notice came first. An empty address matches any.
    int Find(int code, const QString& url = {}) const
    {
        for (size_t i = 0; i < notices.size(); ++i)
            if (notices[i].code == code && (url.isEmpty() || notices[i].targetUrl == url))
                return int(i);
        return -1;
    }

    // Keeps order and repeats, so a comparison with an expected list fails on a wrong order and
    // also on a notice sent twice.
    std::vector<int> Codes(std::initializer_list<int> wanted) const
    {
        std::vector<int> codes;
        for (const BrowserNotify& n : notices)
            if (std::find(wanted.begin(), wanted.end(), n.code) != wanted.end())
                codes.push_back(n.code);
        return codes;
    }

    // The result of a script run in the page, after every script given before it.
    QVariant RunScript(const QString& script)
    {
        auto* view = browser.findChild<QWebEngineView*>();
        if (!view)
            return {};
        struct Answer
        {
            bool done = false;
            QVariant value;
            QEventLoop loop;
        };
        // Shared with the callback, because the answer may come after the time limit, when this
        // function has already returned; the callback then still writes to a living object.
        auto answer = std::make_shared<Answer>();
        view->page()->runJavaScript(script, [answer](const QVariant& value) {
            answer->done = true;
            answer->value = value;
            answer->loop.quit();
        });
        // The callback may already have run. A quit before exec has no effect, so entering the
        // loop then would wait out the whole time limit.
        if (!answer->done) {
            // The loop is the timer's context object, so the timer is dropped if the loop is
            // destroyed first.
            QTimer::singleShot(kWaitMs, &answer->loop, &QEventLoop::quit);
            answer->loop.exec();
        }
        // After a timeout the value is an invalid QVariant, whose text is empty and could equal an
        // expected empty text. The failure is therefore recorded here.
        EXPECT_TRUE(answer->done) << script.toStdString();
        return answer->value;
    }

    LocalHttpServer server;
    QWidget window;
    SimpleBrowser browser;
    std::vector<BrowserNotify> notices;
    // Returns true to stop the navigation to that address. While it is empty, as at the start of
    // each test, navigations go ahead.
    std::function<bool(const QString&)> cancel;
};

} // namespace

// Loads a page with an inner frame and checks which notices come, in which order and for which
// address.
TEST_F(EngineBrowser, NotifiesAPageInOrderAndNotItsInnerFrames)
{
    server.SetPage(QStringLiteral("/page.html"), "<html><head><title>Order page</title></head><body><p>Hello</p>"
                                                 "<iframe src=\"/inner.html\"></iframe></body></html>");
    server.SetPage(QStringLiteral("/inner.html"), "<html><head><title>Inner</title></head><body>inner</body></html>");
    const QString url = server.Url(QStringLiteral("/page.html"));
    browser.Navigate(url);
    ASSERT_TRUE(WaitForNotice(BrowserNotify::DocumentComplete, url));
    // Shows that the inner frame was really loaded; without this the search for "inner" in the
    // notices would also pass if the frame had been left out.
    EXPECT_TRUE(server.Requested().contains(QStringLiteral("/inner.html")));

    using N = BrowserNotify;
    // An exact list: each of the five comes once and in this order. Other codes, such as progress
    // and title changes, are filtered out because their number may vary.
    EXPECT_EQ(
        (std::vector<int>{ N::BeforeNavigate, N::DownloadBegin, N::DownloadComplete, N::NavigateComplete,
                           N::DocumentComplete }),
        Codes({ N::BeforeNavigate, N::DownloadBegin, N::DownloadComplete, N::NavigateComplete, N::DocumentComplete }));
    EXPECT_EQ(url, notices[size_t(Find(N::BeforeNavigate))].targetUrl);
    EXPECT_EQ(1001, notices.front().controlId);
    for (const BrowserNotify& n : notices)
        EXPECT_FALSE(n.targetUrl.contains(QStringLiteral("inner"))) << n.code;

    const int progress = Find(N::ProgressChange);
    ASSERT_GE(progress, 0);
    EXPECT_LT(Find(N::DownloadBegin), progress);
    EXPECT_EQ(100, notices[size_t(progress)].progressMax);
    // Searches for the exact title instead of taking the first title notice, since a page may
    // report another title before its own.
    const auto title = std::find_if(notices.begin(), notices.end(), [](const BrowserNotify& n) {
        return n.code == BrowserNotify::TitleChange && n.notifyText == QStringLiteral("Order page");
    });
    EXPECT_NE(notices.end(), title);

    EXPECT_EQ(QStringLiteral("Order page"), browser.GetLocationName());
    EXPECT_EQ(url, browser.GetLocationURL());
    EXPECT_EQ(4, browser.GetReadyState());
    EXPECT_FALSE(browser.GetBusy());
}

TEST_F(EngineBrowser, ParentCancelsANavigation)
{
    server.SetPage(QStringLiteral("/allowed.html"), "<p>allowed</p>");
    cancel = [](const QString& url) { return url.contains(QStringLiteral("/blocked")); };
    const QString blocked = server.Url(QStringLiteral("/blocked.html"));
    browser.Navigate(blocked);
    ASSERT_TRUE(WaitForNotice(BrowserNotify::BeforeNavigate, blocked));
    const QString allowed = server.Url(QStringLiteral("/allowed.html"));
    // That something does not happen can only be checked after a later event. The second
    // navigation is that event: when its page is complete, the list and the server's record are
    // examined for traces of the first.
    browser.Navigate(allowed);
    ASSERT_TRUE(WaitForNotice(BrowserNotify::DocumentComplete, allowed));

    EXPECT_FALSE(server.Requested().contains(QStringLiteral("/blocked.html")));
    EXPECT_LT(Find(BrowserNotify::NavigateComplete, blocked), 0);
    EXPECT_EQ(allowed, browser.GetLocationURL());
}

TEST_F(EngineBrowser, ScriptChangesTheTitle)
{
    // The script changes the title from a timer started in the load event, so after the page has
    // loaded. It joins the text from two pieces, so the full title exists only if the script has
    // run.
    server.SetPage(QStringLiteral("/script.html"),
                   "<html><head><title>Before</title></head><body><script>"
                   "window.addEventListener('load', function() { setTimeout(function() {"
                   " document.title = 'Set by ' + 'script'; }, 0); });"
                   "</script></body></html>");
    browser.Navigate(server.Url(QStringLiteral("/script.html")));
    QSignalSpy spy(&browser, &SimpleBrowser::Notified);
    auto titled = [this] {
        return std::any_of(notices.begin(), notices.end(), [](const BrowserNotify& n) {
            return n.code == BrowserNotify::TitleChange && n.notifyText == QStringLiteral("Set by script");
        });
    };
    // The recorded list decides, not the spy, so a title set before the spy was created is not
    // missed. The spy only wakes the loop for another look.
    while (!titled())
        ASSERT_TRUE(spy.wait(kWaitMs));
    EXPECT_EQ(QStringLiteral("Set by script"), browser.GetLocationName());
}

TEST_F(EngineBrowser, WriteWaitsForThePageThenWritesAThenAB)
{
    server.SetPage(QStringLiteral("/base.html"), "<p>base page</p>");
    const QString url = server.Url(QStringLiteral("/base.html"));
    browser.Navigate(url);
    // Written while the page is still loading, so the text has to be held back. Once the page is
    // complete the body reads just "A": the first text replaces "base page".
    browser.Write(QStringLiteral("<b>A</b>"));
    EXPECT_FALSE(browser.IsPageReady());
    ASSERT_TRUE(WaitForNotice(BrowserNotify::DocumentComplete, url));
    EXPECT_EQ(QStringLiteral("A"), RunScript(QStringLiteral("document.body.textContent")).toString());

    // Now the page is ready and the second text is added behind the first instead of replacing it.
    browser.Write(QStringLiteral("<i>B</i>"));
    EXPECT_EQ(QStringLiteral("<b>A</b><i>B</i>"), RunScript(QStringLiteral("document.body.innerHTML")).toString());

    // A cleared page stays empty: loading the address again would bring back the page the text replaced.
    browser.Clear();
    // The script allows for a document without a body, which would otherwise raise an error and
    // give no text.
    EXPECT_EQ(QString(), RunScript(QStringLiteral("document.body ? document.body.textContent : ''")).toString());
    EXPECT_FALSE(server.Requested().count(QStringLiteral("/base.html")) > 1);
}

TEST_F(EngineBrowser, GoesBackForwardAndHome)
{
    server.SetPage(QStringLiteral("/one.html"), "<title>One</title>one");
    server.SetPage(QStringLiteral("/two.html"), "<title>Two</title>two");
    const QString one = server.Url(QStringLiteral("/one.html"));
    const QString two = server.Url(QStringLiteral("/two.html"));
    // Each page must be complete before the next is requested, so that both get an entry in the
    // history. It then holds the blank page, one and two, with two as the current entry.
    for (const QString& url : { one, two }) {
        browser.Navigate(url);
        ASSERT_TRUE(WaitForNotice(BrowserNotify::DocumentComplete, url));
    }
    struct Step
    {
        void (SimpleBrowser::*go)();
        QString url;
    };
    for (const Step& step : { Step{ &SimpleBrowser::GoBack, one }, Step{ &SimpleBrowser::GoForward, two },
                              Step{ &SimpleBrowser::GoHome, QStringLiteral("about:blank") } }) {
        // Both pages have completed once already, so an old notice would end the wait below at
        // once.
        notices.clear();
        (browser.*step.go)();
        ASSERT_TRUE(WaitForNotice(BrowserNotify::DocumentComplete, step.url)) << step.url.toStdString();
        // Index 0 means that the notice for the target comes before anything else, also when the
        // move goes through the history or home.
        EXPECT_EQ(0, Find(BrowserNotify::BeforeNavigate, step.url)) << step.url.toStdString();
        EXPECT_EQ(step.url, browser.GetLocationURL());
    }
}

TEST_F(EngineBrowser, PrintsPageHeaderAndFooterToAPdfFile)
{
    server.SetPage(QStringLiteral("/print.html"), "<html><body><h1>Printed body text</h1></body></html>");
    const QString url = server.Url(QStringLiteral("/print.html"));
    browser.Navigate(url);
    ASSERT_TRUE(WaitForNotice(BrowserNotify::DocumentComplete, url));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    struct Case
    {
        bool accept;
        bool fileWritten;
    };
    // The refused prompt goes first. After the accepted one the file exists, and its absence could
    // no longer be checked.
    for (const Case c : { Case{ false, false }, Case{ true, true } }) {
        SCOPED_TRACE(c.accept);
        // Stands in for the printer dialog, so the test runs without a user: it directs the output
        // to a PDF file and returns the answer of the current case.
        const PrinterPrompt previous = WebEngineBackend::SetPrinterPrompt([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return c.accept;
        });
        notices.clear();
        browser.Print(1, QStringLiteral("Header line"), QStringLiteral("Footer line"));
        // The teardown notice comes for a refused prompt as well. For an accepted one the file
        // must exist by then, as the check below looks without waiting.
        ASSERT_TRUE(WaitForNotice(BrowserNotify::PrintTemplateTeardown));
        // The prompt refers to locals of this loop, so the former one is put back before they go
        // out of scope.
        WebEngineBackend::SetPrinterPrompt(previous);
        EXPECT_EQ((std::vector<int>{ BrowserNotify::PrintTemplateInstantiation, BrowserNotify::PrintTemplateTeardown }),
                  Codes({ BrowserNotify::PrintTemplateInstantiation, BrowserNotify::PrintTemplateTeardown }));
        ASSERT_EQ(c.fileWritten, QFile::exists(path));
    }
    // Nothing but the finished file is left beside it.
    EXPECT_EQ(QStringList{ QStringLiteral("page.pdf") },
              QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot));

    QPdfDocument pdf;
    ASSERT_EQ(QPdfDocument::Error::None, pdf.load(path));
    ASSERT_GE(pdf.pageCount(), 1);
    const QString text = pdf.getAllText(0).text();
    EXPECT_TRUE(text.contains(QStringLiteral("Header line"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Printed body text"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Footer line"))) << text.toStdString();
    // Compares positions in the extracted text: the header stands before the body. For the footer
    // only its presence is checked.
    EXPECT_LT(text.indexOf(QStringLiteral("Header line")), text.indexOf(QStringLiteral("Printed body text")));

    // The page on screen is as it was before printing.
    EXPECT_EQ(QStringLiteral("Printed body text"), RunScript(QStringLiteral("document.body.textContent")).toString());
}

TEST(HtmlResource, LoadsTheProgramsPageAsAnsiText)
{
    // Only number 5 has a page; the empty array for other numbers means that there is none. The
    // loader is shared by the whole program, so the former one is restored at the end.
    const HtmlResourceLoader previous =
        SimpleBrowser::SetHtmlResourceLoader([](int n) { return n == 5 ? QByteArray("<p>\x80</p>") : QByteArray(); });
    QString text = QStringLiteral("unchanged");
    EXPECT_EQ(0, LoadHTMLResource(6, text));
    // Differs from the existing 5 only in the top bit, so it would be found if that bit were lost
    // on the way.
    EXPECT_EQ(0, LoadHTMLResource(0x80000005u, text));
    // A failed load leaves the caller's text as it was.
    EXPECT_EQ(QStringLiteral("unchanged"), text);
    EXPECT_EQ(1, LoadHTMLResource(5, text));
    // 0x80 is the euro sign in the ANSI code page.
    EXPECT_EQ(QStringLiteral("<p>\u20ac</p>"), text);
    SimpleBrowser::SetHtmlResourceLoader(previous);
}
