/*
 * Checks the window that gathers error messages: texts raised through QorError become lines in one
 * shared window until it is closed, an overlong list starts over, and the lines can be saved to a
 * file. The fixture installs the window as error handler and swaps in scripted prompts, so file
 * choices come from a queue and an unexpected message box is noticed.
 */
#include "qorcore/ui/DQorError.h"

#include "platform/Prompts.h"
#include "qorcore/foundation/QorError.h"

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Closing only schedules the deletion, which needs this push because the tests run no event loop.
void DeleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class DQorErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Setting an empty handler hands back the previous one, which must be saved before the
        // window's own handler goes in.
        m_previousHandler = SetQorErrorHandler({});
        DQorError::InstallAsErrorHandler();
        auto prompts = std::make_unique<ScriptedPrompts>();
        // Taken before the move, as Install receives the ownership; not to be used once TearDown
        // has put the previous prompts back.
        m_prompts = prompts.get();
        m_previousPrompts = QorPrompts::Install(std::move(prompts));
    }
    void TearDown() override
    {
        // A test may leave its window open or have none; deleting null does nothing.
        delete pQorError.data();
        SetQorErrorHandler(m_previousHandler);
        QorPrompts::Install(std::move(m_previousPrompts));
    }

    QorErrorHandler m_previousHandler;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previousPrompts;
};

TEST_F(DQorErrorTest, ErrorsCollectInOneWindowUntilItIsClosed)
{
    QorError(QStringLiteral("Axis 3 out of range."));
    DQorError* window = DQorError::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QorError(QStringLiteral("No answer from the tracker."));
    EXPECT_EQ(DQorError::Current(), window);
    ASSERT_EQ(window->List()->count(), 2);
    EXPECT_EQ(window->List()->currentRow(), 1) << "the newest line is selected";
    EXPECT_TRUE(m_prompts->shown().empty()) << "no error box while the window collects";

    window->close();
    DeleteClosedWindows();
    EXPECT_EQ(DQorError::Current(), nullptr);
    QorError(QStringLiteral("Later."));
    ASSERT_NE(DQorError::Current(), nullptr);
    EXPECT_EQ(DQorError::Current()->List()->count(), 1);
}

TEST_F(DQorErrorTest, LongListStartsOver)
{
    DQorError* window = new DQorError;
    // The bound is inclusive, so kMaxLines + 1 lines fit without clearing. Only the next post
    // finds the list over the limit and empties it, leaving the notice and itself.
    for (int line = 0; line <= DQorError::kMaxLines; ++line)
        window->PostError(QStringLiteral("line %1").arg(line));
    EXPECT_EQ(window->List()->count(), DQorError::kMaxLines + 1);
    window->PostError(QStringLiteral("newest"));
    ASSERT_EQ(window->List()->count(), 2);
    EXPECT_EQ(window->List()->item(0)->text(), QStringLiteral("Prior Errors Cleared...."));
    EXPECT_EQ(window->List()->item(1)->text(), QStringLiteral("newest"));
}

TEST_F(DQorErrorTest, SaveWritesEveryLineAndReportsTheOutcome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A window made by hand also becomes the one QorError posts to.
    DQorError* window = new DQorError;
    window->PostError(QStringLiteral("first"));
    window->PostError(QStringLiteral("second"));

    const QString path = dir.filePath(QStringLiteral("errors.txt"));
    m_prompts->QueueFiles({ path });
    window->OnSaveToFile();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\nsecond\n"));
    // The outcome is itself reported through QorError, so it lands in the list.
    EXPECT_EQ(window->List()->item(window->List()->count() - 1)->text(), QStringLiteral("Error log written to file."));

    // Opening a file for writing does not create folders, so this path forces the failure.
    m_prompts->QueueFiles({ dir.filePath(QStringLiteral("missing/folder/errors.txt")) });
    window->OnSaveToFile();
    EXPECT_EQ(window->List()->item(window->List()->count() - 1)->text(), QStringLiteral("Could not open file."));

    m_prompts->QueueFiles({});
    const int before = window->List()->count();
    window->OnSaveToFile();
    EXPECT_EQ(window->List()->count(), before) << "a cancelled file choice changes nothing";
}

} // namespace
