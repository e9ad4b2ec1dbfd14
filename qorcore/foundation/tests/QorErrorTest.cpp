/*
 * Checks how an error text reaches the user: as a box through the installed prompts or, once a
 * handler is set, through that handler alone. A text raised on another thread waits in the event
 * queue of the application thread until events are processed there. The handler is shared by the
 * whole process and captures locals of the test, so each test that sets one puts an empty one back
 * before it ends.
 */
#include "qorcore/foundation/QorError.h"

#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class QorErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        // Ownership moves to Install on the next line; the plain pointer stays usable until
        // TearDown puts the previous prompts back.
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(QorErrorTest, ShowsAnErrorBoxThroughThePrompts)
{
    QorError(QStringLiteral("Cannot open the Clipboard!"));
    const auto shown = m_prompts->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Cannot open the Clipboard!"));
    // The type also carries the buttons, so the mask leaves just the icon bits for the comparison.
    EXPECT_EQ(shown[0].type & Prompt::MB_ICONMASK, unsigned(Prompt::MB_ICONERROR));
}

TEST_F(QorErrorTest, AnInstalledErrorWindowReceivesTheTextsInsteadOfABox)
{
    QStringList posted;
    SetQorErrorHandler([&posted](const QString& text) { posted << text; });
    QorError(QStringLiteral("first"));
    QorError(QStringLiteral("second"));
    SetQorErrorHandler({});
    EXPECT_EQ(posted, (QStringList{ QStringLiteral("first"), QStringLiteral("second") }));
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(QorErrorTest, AnErrorFromAWorkerThreadIsShownOnTheApplicationThread)
{
    QThread* shownOn = nullptr;
    SetQorErrorHandler([&shownOn](const QString&) { shownOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([] { QorError(QStringLiteral("from a worker")); }));
    worker->start();
    // The worker has ended here, so its text is already queued and the next check cannot race with
    // it.
    worker->wait();
    EXPECT_EQ(shownOn, nullptr);   // queued, not shown on the worker
    // Runs the queued call; without it the handler would never see the text.
    QCoreApplication::processEvents();
    SetQorErrorHandler({});
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
}

TEST_F(QorErrorTest, AFailingErrorWindowLosesOnlyThatTextAndTheLoopGoesOn)
{
    // Static because a Qt message handler is a plain function pointer, so its lambda cannot
    // capture a local list.
    static QStringList logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                const QString& text) {
        if (type == QtCriticalMsg)
            logged << text;
    });
    QStringList shown;
    SetQorErrorHandler([&shown](const QString& text) {
        // Qt does not support exceptions that leave an event handler, so this one has to be caught
        // before it reaches the event loop.
        if (text == QStringLiteral("refused"))
            throw std::runtime_error("window closed");
        shown << text;
    });
    std::unique_ptr<QThread> worker(QThread::create([] {
        QorError(QStringLiteral("refused"));
        // The second text proves that the queue is still served after the first one failed.
        QorError(QStringLiteral("next"));
    }));
    worker->start();
    worker->wait();
    QCoreApplication::processEvents();
    SetQorErrorHandler({});
    qInstallMessageHandler(previous);
    EXPECT_EQ(shown, QStringList{ QStringLiteral("next") });
    // The lost text leaves one critical message, which names both the text and the reason.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("refused"))) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("window closed"))) << logged[0].toStdString();
}

} // namespace
