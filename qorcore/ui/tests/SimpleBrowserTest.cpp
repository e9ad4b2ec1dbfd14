// The browser window's own logic through an engine that the test plays by hand.
#include "qorcore/ui/SimpleBrowser.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Stands in for a real engine: it records what the browser asks for and does nothing on its own.
// Page events reach the browser when a test calls Complete or goes through events directly, so
// each test decides when a page "loads".
struct FakeEngine : BrowserBackend
{
    // Filled in by SetEvents and not owned here. Complete and the tests use it without a null
    // check, so the browser must have been created first.
    BrowserEvents* events = nullptr;
    QStringList navigations;
    QStringList writes;
    QString document;
    bool hasDocument = false;
    int reopens = 0;
    int refreshes = 0;

    QWidget* TakeWidget() override { return nullptr; }
    void SetEvents(BrowserEvents* e) override { events = e; }
    void Navigate(const QString& url) override { navigations << url; }
    bool HasDocument() const override { return hasDocument; }
    // The text replaces the document instead of being appended. A browser that sends its whole
    // text again therefore leaves "AB" here, while writes keeps the separate calls "A" and "AB".
    void WriteDocument(const QString& html) override
    {
        writes << html;
        document = html;
    }
    // Empties the document but leaves hasDocument alone: a reopened document still exists and can
    // be written to at once.
    bool ReopenDocument() override
    {
        ++reopens;
        document.clear();
        return true;
    }
    void GoBack() override {}
    void GoForward() override {}
    void GoHome() override {}
    void Refresh() override { ++refreshes; }
    void Stop() override {}
    void Print(bool, const QString&, const QString&) override {}
    void PrintPreview() override {}
    bool Busy() const override { return false; }
    bool Silent() const override { return false; }
    void SetSilent(bool) override {}
    QString LocationName() const override { return QString(); }
    QString LocationUrl() const override { return QString(); }
    int ReadyState() const override { return 4; }

    // The page the engine was asked for has loaded.
    void Complete(const QString& url = QStringLiteral("about:blank"))
    {
        // Set before the events go out, so a handler that asks HasDocument while it runs already
        // finds the document and can write held text.
        hasDocument = true;
        events->NavigateComplete(true, url);
        events->DocumentComplete(true, url);
    }
};

class SimpleBrowserFake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto engine = std::make_unique<FakeEngine>();
        // The plain pointer is taken before the engine is moved into Create, which takes
        // ownership. It is usable while the browser keeps that engine.
        fake = engine.get();
        ASSERT_EQ(1, browser.Create(QRect(0, 0, 200, 100), &parent, 1001, std::move(engine)));
        // The copy is stored before the answer is written, so notices holds what the browser sent.
        // The answer travels back through the pointer, and a non-zero result cancels a navigation.
        QObject::connect(&browser, &SimpleBrowser::Notified, [this](BrowserNotify* n) {
            notices.push_back(*n);
            n->result = answer;
        });
    }

    // Declared before browser so that it is destroyed after it. A parent that went first would
    // delete its child widgets, and browser is a member, not a heap object.
    QWidget parent;
    SimpleBrowser browser;
    FakeEngine* fake = nullptr;
    std::vector<BrowserNotify> notices;
    int answer = 0;
};

} // namespace

TEST(SimpleBrowserPostData, ParsesPairsEscapesAndFaults)
{
    struct Case
    {
        const char* data;
        bool ok;
        QStringList names;
        QStringList values;
    };
    // In the first case "+" becomes a space and %21 becomes "!", giving "x y!". In the fourth,
    // %41%6a decodes to "Aj" and only the first "=" splits the pair, so the value keeps "b=c". A
    // trailing "&" adds no empty pair, and an escape that is cut short or not hexadecimal fails
    // the whole parse.
    const Case cases[] = {
        { "a=1&b=x+y%21", true, { "a", "b" }, { "1", "x y!" } },
        { "a=1&", true, { "a" }, { "1" } },
        { "", true, {}, {} },
        { "%41%6a=b=c", true, { "Aj" }, { "b=c" } },
        // "&" while still in a name belongs to that pair's value.
        { "a&b=1", true, { "ab" }, { "&1" } },
        { "a=%4", false, {}, {} },
        { "a=%", false, {}, {} },
        { "a=%g1", false, {}, {} },
    };
    for (const Case& c : cases) {
        QStringList names, values;
        EXPECT_EQ(c.ok, SimpleBrowser::ParsePostData(QString::fromLatin1(c.data), names, values)) << c.data;
        // After a failed parse the lists are not compared, so their contents then are not part of
        // what is promised here.
        if (c.ok) {
            EXPECT_EQ(c.names, names) << c.data;
            EXPECT_EQ(c.values, values) << c.data;
        }
    }
}

// A byte order mark decides first, then a 16-bit "<html>" tag in either case; other data is read
// as 8-bit text. The four-byte sample needs its explicit length, because it contains zero bytes
// that would otherwise end the string early.
TEST(SimpleBrowserResource, DecodesByMarkOrHtmlTagElseAnsi)
{
    // FF FE, then "hi" in 16-bit little-endian.
    EXPECT_EQ(QStringLiteral("hi"), SimpleBrowser::DecodeHtmlResource(QByteArray::fromHex("fffe68006900")));
    // "<html>" in 16-bit characters, lower case, no mark.
    EXPECT_EQ(QStringLiteral("<html>"),
              SimpleBrowser::DecodeHtmlResource(QByteArray::fromHex("3c00680074006d006c003e00")));
    // 8-bit text in the ANSI code page: 0x80 is the euro sign there.
    EXPECT_EQ(QStringLiteral("<p>\u20ac</p>"), SimpleBrowser::DecodeHtmlResource(QByteArray("<p>\x80</p>")));
    // Too short to be taken as 16-bit text by its tag.
    EXPECT_EQ(QString::fromLatin1("<\0h\0", 4), SimpleBrowser::DecodeHtmlResource(QByteArray("<\0h\0", 4)));
    EXPECT_EQ(QString(), SimpleBrowser::DecodeHtmlResource(QByteArray()));
}

TEST_F(SimpleBrowserFake, WriteWaitsForThePageAndNeverRepeatsText)
{
    // Create has already asked for the blank page, which is the first navigation in these tests.
    ASSERT_EQ(QStringList{ "about:blank" }, fake->navigations);
    browser.Write(QStringLiteral("A"));
    // No document exists yet, so the text must be held back until the page completes.
    EXPECT_TRUE(fake->writes.isEmpty());
    fake->Complete();
    EXPECT_EQ(QStringList{ "A" }, fake->writes);
    browser.Write(QStringLiteral("B"));
    // The second call sends the whole text so far. Had the browser kept "A" queued after
    // delivering it, the document would read "AAB".
    EXPECT_EQ((QStringList{ "A", "AB" }), fake->writes);
    EXPECT_EQ(QStringLiteral("AB"), fake->document);
}

TEST_F(SimpleBrowserFake, NavigateDropsHeldTextAndClearReopensTheDocument)
{
    browser.Write(QStringLiteral("old"));
    // Text held for the blank page belongs to that page, so it must not turn up in the page
    // navigated to afterwards.
    browser.Navigate(QStringLiteral("qrc:/page.html"));
    fake->Complete(QStringLiteral("qrc:/page.html"));
    EXPECT_TRUE(fake->writes.isEmpty());

    browser.Write(QStringLiteral("x"));
    browser.Clear();
    EXPECT_EQ(1, fake->reopens);
    EXPECT_EQ(1, fake->refreshes);
    // If Clear emptied just the engine's document and not the browser's own collected text, this
    // would write "xy".
    browser.Write(QStringLiteral("y"));
    EXPECT_EQ(QStringLiteral("y"), fake->document);
}

TEST_F(SimpleBrowserFake, ClearWithoutADocumentOpensABlankPage)
{
    // Complete was never called, so there is nothing to reopen. The first "about:blank" comes from
    // Create and the second from Clear.
    browser.Clear();
    EXPECT_EQ((QStringList{ "about:blank", "about:blank" }), fake->navigations);
    EXPECT_EQ(0, fake->reopens);
}

TEST_F(SimpleBrowserFake, NavigateResourceShowsTheDecodedPage)
{
    // The loader is shared by the whole process, so the earlier one is kept and put back at the
    // end. Resource 7 is "<HTML>" in 16-bit characters without a mark; other numbers give no
    // bytes.
    const HtmlResourceLoader previous = SimpleBrowser::SetHtmlResourceLoader(
        [](int n) { return n == 7 ? QByteArray::fromHex("3c00480054004d004c003e00") : QByteArray(); });
    fake->Complete();
    browser.NavigateResource(7);
    EXPECT_EQ(QStringLiteral("<HTML>"), fake->document);
    // A resource without data still replaces the page: the document ends up empty instead of
    // showing the page from resource 7.
    browser.NavigateResource(8);
    EXPECT_EQ(QString(), fake->document);
    SimpleBrowser::SetHtmlResourceLoader(previous);
}

TEST_F(SimpleBrowserFake, ParentHearsOfTopFrameNavigationAndCanCancelIt)
{
    answer = 1;
    EXPECT_TRUE(fake->events->BeforeNavigate(true, QStringLiteral("http://h/p"), QStringLiteral("main"),
                                             QByteArray("a=1"), QStringLiteral("X: y")));
    ASSERT_EQ(1u, notices.size());
    // This reference points into the vector and may dangle once another notice is added, so it
    // must not be used after the next BeforeNavigate.
    const BrowserNotify& n = notices[0];
    EXPECT_EQ(BrowserNotify::BeforeNavigate, n.code);
    EXPECT_EQ(1001, n.controlId);
    EXPECT_EQ(QStringLiteral("http://h/p"), n.targetUrl);
    EXPECT_EQ(QStringLiteral("main"), n.targetFrame);
    EXPECT_EQ(QByteArray("a=1"), n.postData);
    EXPECT_EQ(QStringLiteral("X: y"), n.requestHeaders);

    answer = 0;
    EXPECT_FALSE(fake->events->BeforeNavigate(true, QStringLiteral("http://h/q"), {}, {}, {}));
    // The parent is told of a navigation whether or not it cancels it.
    EXPECT_EQ(2u, notices.size());
}

TEST_F(SimpleBrowserFake, InnerFramesAreHeardOnlyForStatusAndTitle)
{
    answer = 1;
    // The answer is set to cancel, yet the navigation goes on, because an inner frame's request
    // never reaches the parent.
    EXPECT_FALSE(fake->events->BeforeNavigate(false, QStringLiteral("inner"), {}, {}, {}));
    fake->events->NavigateComplete(false, QStringLiteral("inner"));
    fake->events->DocumentComplete(false, QStringLiteral("inner"));
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(browser.IsPageReady());

    // These two events carry no frame flag, so the browser passes them on whatever frame caused
    // them.
    fake->events->StatusTextChange(QStringLiteral("Loading"));
    fake->events->ProgressChange(3, 10);
    ASSERT_EQ(2u, notices.size());
    EXPECT_EQ(BrowserNotify::StatusTextChange, notices[0].code);
    EXPECT_EQ(QStringLiteral("Loading"), notices[0].notifyText);
    EXPECT_EQ(BrowserNotify::ProgressChange, notices[1].code);
    EXPECT_EQ(3, notices[1].progressNow);
    EXPECT_EQ(10, notices[1].progressMax);
}

TEST_F(SimpleBrowserFake, AFailingParentDoesNotBreakTheEngine)
{
    // Connected after the fixture's own handler, so that one runs first and this one then throws
    // out of the signal. The browser has to catch it before it reaches the engine's event call.
    QObject::connect(&browser, &SimpleBrowser::Notified, [](BrowserNotify*) { throw std::runtime_error("bad"); });
    EXPECT_NO_THROW(fake->events->BeforeNavigate(true, QStringLiteral("u"), {}, {}, {}));
    EXPECT_NO_THROW(fake->Complete());
    // The page counts as ready even though the parent failed while being told about it.
    EXPECT_TRUE(browser.IsPageReady());
}

TEST(SimpleBrowserCreate, TakesTheControlsPlaceAndId)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* stand = new QLabel(QStringLiteral("placeholder"));
    QorDataExchange::SetControlId(*stand, 1200);
    layout->addWidget(stand);
    dialog.resize(300, 200);

    // No control has the id 999, so creation reports 0 and the dialog's layout is left for the
    // second attempt.
    SimpleBrowser missing;
    EXPECT_EQ(0, missing.CreateFromControl(&dialog, 999, std::make_unique<FakeEngine>()));

    // Allocated on the heap because the dialog becomes its parent and deletes it.
    auto* browser = new SimpleBrowser;
    ASSERT_EQ(1, browser->CreateFromControl(&dialog, 1200, std::make_unique<FakeEngine>()));
    EXPECT_EQ(&dialog, browser->parentWidget());
    EXPECT_EQ(1200, QorDataExchange::ControlId(*browser));
    EXPECT_TRUE(dialog.findChildren<QLabel*>().isEmpty());
    // The browser must take the placeholder's own layout slot, index 0, not be added at the end.
    EXPECT_EQ(0, layout->indexOf(browser));
}
