// A picture of the browser window showing HTML text written at run time.
#include "WindowShot.h"
#include "qorcore/ui/SimpleBrowser.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(BrowserScreenshot, SimpleBrowserShowsWrittenHtml)
{
    QWidget window;
    window.resize(420, 260);
    SimpleBrowser browser;
    ASSERT_EQ(1, browser.Create(QRect(10, 10, 400, 240), &window, 1001));
    browser.Write(QStringLiteral("<h2>Calibration report</h2><p>Poses measured: <b>24</b></p>"
                                 "<p>Residual error: 0.012 mm</p><p><a href=\"next.html\">Next page</a></p>"));
    QSignalSpy notices(&browser, &SimpleBrowser::Notified);
    while (!browser.IsPageReady())
        ASSERT_TRUE(notices.wait());
    window.show();
    const QImage picture = windowshot::Take(window, QStringLiteral("simple-browser"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, window));
}
