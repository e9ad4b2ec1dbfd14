/*
 * Exercises local time, prompts with prepared answers, a message window with its timers, and a
 * memory file. The window tests share one pattern: a handler records what arrives in local
 * variables, messages are posted or a timer is set, and the test itself runs the event loop until
 * enough has arrived or five seconds have passed. That loop and the thread check need a
 * QCoreApplication made before the tests run. The log catcher swaps Qt's process-wide message
 * handler and keeps its lines in a static list, so instances must not overlap.
 */
#include "platform/CMemFile.h"
#include "platform/CTime.h"
#include "platform/MessageWindow.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

TEST(CTime, FieldsAndFormatsInLocalTime)
{
    // The expected epoch value holds for UTC only; tzset makes the C library take up the changed
    // variable.
    qputenv("TZ", "UTC");
    tzset();
    const CTime t(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(t.GetTime(), 1709211909);
    EXPECT_EQ(t.GetYear(), 2024);
    // Days count from 1 for Sunday, so Thursday is 5.
    EXPECT_EQ(t.GetDayOfWeek(), 5); // a Thursday
    EXPECT_EQ(t.Format(QStringLiteral("%Y.%m.%d_%H.%M.%S")), QStringLiteral("2024.02.29_13.05.09"));
    EXPECT_EQ(t.Format(QStringLiteral("%Y%m%d@%H%M%S")), QStringLiteral("20240229@130509"));
    // From 13:05:09 to midnight is 10:54:51; the leap day makes 1 March the very next day.
    const CTimeSpan span = CTime(2024, 3, 1, 0, 0, 0) - t;
    EXPECT_EQ(span.GetHours(), 10);
    EXPECT_EQ(span.GetMinutes(), 54);
    EXPECT_EQ(span.GetSeconds(), 51);
}

TEST(Prompts, DefaultAnswersFollowTheButtonSetAndDefaultButton)
{
    using namespace Prompt;
    EXPECT_EQ(DefaultAnswer(MB_OK), IDOK);
    EXPECT_EQ(DefaultAnswer(MB_YESNO), IDYES);
    EXPECT_EQ(DefaultAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(DefaultAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(DefaultAnswer(MB_ABORTRETRYIGNORE | MB_DEFBUTTON2), IDRETRY);
}

TEST(Prompts, ScriptedAnswersAreTakenInOrderAndRecorded)
{
    auto scripted = std::make_unique<ScriptedPrompts>();
    // Install takes the ownership, so this raw pointer is good only while the scripted prompts
    // stay installed.
    ScriptedPrompts* s = scripted.get();
    auto previous = QorPrompts::Install(std::move(scripted));
    s->QueueAnswer(Prompt::IDNO);
    s->QueueFiles({ QStringLiteral("/tmp/a.cal") });
    EXPECT_FALSE(QorPrompts::Instance().AskYesNo(QStringLiteral("Delete?")));
    EXPECT_TRUE(QorPrompts::Instance().AskYesNo(QStringLiteral("Again?"))); // no answer left: the default
    QStringList files;
    EXPECT_TRUE(QorPrompts::Instance().ChooseFile(FileChoice{}, files));
    EXPECT_EQ(files, QStringList{ QStringLiteral("/tmp/a.cal") });
    // The single queued file list was used up by the call before, and without one the choice
    // counts as cancelled.
    EXPECT_FALSE(QorPrompts::Instance().ChooseFile(FileChoice{}, files));
    // Four prompts were made, but only the two questions are recorded here; the file choices are
    // not.
    ASSERT_EQ(s->shown().size(), 2u);
    EXPECT_EQ(s->shown()[0].text, QStringLiteral("Delete?"));
    // Puts the earlier prompts back for later tests; s must not be used after this.
    QorPrompts::Install(std::move(previous));
}

TEST(MessageWindow, MessagesPostedFromAnotherThreadArriveInOrderOnTheOwnersLoop)
{
    std::vector<unsigned> received;
    MessageWindow window(QStringLiteral("ThreadSignalerWnd"), [&](unsigned m, quint64 w, qint64) {
        // The handler has to run on the application's thread, not the poster's, which is also why
        // received needs no lock.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        // Adding the counter 0 to 4 to the message number gives five distinct values, so one
        // comparison checks both order and completeness.
        received.push_back(m + unsigned(w));
    });
    std::unique_ptr<QThread> poster(QThread::create([&] {
        for (unsigned i = 0; i < 5; ++i)
            window.PostMessage(WM_USER + 101, i);
    }));
    poster->start();
    // All five posts are finished before the loop below runs, so the messages have to outlast the
    // thread that posted them.
    poster->wait();
    // A lost message ends in a failed comparison after five seconds instead of a test that hangs.
    QDeadlineTimer deadline(5000);
    while (received.size() < 5 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, (std::vector<unsigned>{ WM_USER + 101, WM_USER + 102, WM_USER + 103, WM_USER + 104,
                                                WM_USER + 105 }));
}

TEST(MessageWindow, TimersTickByIdUntilKilled)
{
    int ticks = 0;
    MessageWindow window(QStringLiteral("TimerWrapperWnd"), [&](unsigned m, quint64 id, qint64) {
        if (m == WM_TIMER && id == 57)
            ++ticks;
    });
    ASSERT_TRUE(window.SetTimer(57, 10));
    QDeadlineTimer deadline(5000);
    while (ticks < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(window.KillTimer(57));
    // The second call finds no timer with this id and reports that.
    EXPECT_FALSE(window.KillTimer(57));
    // Ticks may have run past 3 by now, so the count is frozen here and must not move while events
    // are processed again.
    const int after = ticks;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(ticks, after);
}

// Collects what is logged through Qt's message handler while it lives.
class CaughtMessages
{
public:
    CaughtMessages() { m_previous = qInstallMessageHandler(&CaughtMessages::Catch); }
    ~CaughtMessages()
    {
        // Handler first, then the lines: nothing more can be added by Catch once the list is
        // emptied for the next instance.
        qInstallMessageHandler(m_previous);
        Lines().clear();
    }
    // Static because Qt takes a plain function pointer, which carries no object for Catch to write
    // to.
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Catch(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Other message types are dropped, not passed on to the previous handler.
        if (type == QtCriticalMsg)
            Lines().append(text);
    }
    QtMessageHandler m_previous;
};

TEST(MessageWindow, AThrowingHandlerLosesOnlyItsMessageAndTheWindowGoesOn)
{
    CaughtMessages caught;
    std::vector<unsigned> received;
    int ticks = 0;
    MessageWindow window(QStringLiteral("ThrowingWnd"), [&](unsigned m, quint64, qint64) {
        if (m == WM_TIMER) {
            // Only the first tick throws; a second one proves that the timer survived the
            // exception.
            if (++ticks == 1)
                throw 7;   // not even a std::exception
            return;
        }
        if (m == WM_USER + 1)
            throw std::runtime_error("bad message");
        received.push_back(m);
    });
    // The bad message comes both first and between the good ones, so each good one follows a
    // throw.
    for (unsigned m : { WM_USER + 1, WM_USER + 2, WM_USER + 1, WM_USER + 3 })
        window.PostMessage(m);
    ASSERT_TRUE(window.SetTimer(3, 1));
    QDeadlineTimer deadline(5000);
    // Both conditions are needed: the last posted message shows that the queue went on, the second
    // tick that the timer did.
    while ((received.size() < 2 || ticks < 2) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    window.KillTimer(3);
    EXPECT_EQ(received, (std::vector<unsigned>{ WM_USER + 2, WM_USER + 3 }));
    EXPECT_GE(ticks, 2);
    const QStringList& lines = CaughtMessages::Lines();
    // Two bad messages and one throwing tick make three critical lines, each naming the window.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.filter(QStringLiteral("bad message")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("unknown exception")).size(), 1);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("ThrowingWnd"))) << line.toStdString();
}

TEST(CMemFile, GrowsInStepsUnlessFixed)
{
    CMemFile file(16);
    file.Write("abc", 3);
    file.Seek(1, CMemFile::begin);
    char two[2];
    EXPECT_EQ(file.Read(two, 2), 2);
    EXPECT_EQ(QByteArray(two, 2), QByteArray("bc"));
    // The position is at the end after "bc", so a read gives 0 bytes rather than an error.
    EXPECT_EQ(file.Read(two, 2), 0);
    // Attached with 0, the buffer cannot grow, so even one byte past its end throws.
    file.Attach(QByteArray("xy"), 0);
    EXPECT_TRUE(file.IsFixed());
    file.SeekToEnd();
    EXPECT_THROW(file.Write("z", 1), CMemoryException);
}

} // namespace
