// A picture of the browser window showing a page from a web server.
#include "LocalHttpServer.h"
#include "WindowShot.h"
#include "qorcore/ui/SimpleBrowser.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The page's heading band is this colour; the engine draws asynchronously, so the picture is taken again until the
// band is on it.
constexpr QRgb kBand = qRgb(0x1e, 0x6f, 0xd9);

// Every fourth pixel each way is enough to hit a band as wide as the page. RGB32 pixels read back
// as opaque, as qRgb makes them, so the comparison can be exact.
bool ShowsBand(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 4)
        for (int x = 0; x < rgb.width(); x += 4)
            if (rgb.pixel(x, y) == kBand)
                return true;
    return false;
}

} // namespace

TEST(BrowserScreenshot, SimpleBrowserShowsAServedPage)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetPage(QStringLiteral("/report.html"),
                   "<html><head><title>Calibration report</title></head>"
                   "<body style=\"font-family:sans-serif;margin:0\">"
                   "<h2 style=\"background:#1e6fd9;color:#fff;margin:0;padding:12px\">Calibration report</h2>"
                   "<p style=\"margin:12px\">Poses measured: <b>24</b></p>"
                   "<p style=\"margin:12px;color:#b00020\">Residual error: 0.012 mm</p>"
                   "<p style=\"margin:12px\"><a href=\"next.html\">Next page</a></p></body></html>");
    // Declared before the browser, so the browser is destroyed first, while the window it was
    // created in still exists.
    QWidget window;
    window.resize(420, 260);
    SimpleBrowser browser;
    ASSERT_EQ(1, browser.Create(QRect(10, 10, 400, 240), &window, 1001));
    QSignalSpy notices(&browser, &SimpleBrowser::Notified);
    const QString url = server.Url(QStringLiteral("/report.html"));
    bool complete = false;
    // The notification is examined while the signal is delivered, and its address is compared so
    // that the completion of another document does not end the wait. Connected before Navigate so
    // that no notice is missed.
    QObject::connect(&browser, &SimpleBrowser::Notified, [&](BrowserNotify* n) {
        complete = complete || (n->code == BrowserNotify::DocumentComplete && n->targetUrl == url);
    });
    browser.Navigate(url);
    // Each wait ends at the next notice of whatever kind, so it is repeated until the page is
    // complete; 30 seconds without a notice fail the test.
    while (!complete)
        ASSERT_TRUE(notices.wait(30000));

    QImage picture = windowshot::Take(window, QStringLiteral("simple-browser"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Overwrites the outer picture, so the check after the wait looks at the very image in
            // which the band was found.
            picture = windowshot::Take(window, QStringLiteral("simple-browser"));
            return ShowsBand(picture);
        },
        30000));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, window));
}
