/*
 * Checks that CallHandler turns whatever a handler throws into a return value of false and one
 * line made of the given name, "failed and was dropped" and the reason. One test passes a callback
 * as the log and compares the reason for several kinds of exception. The other logs through a Qt
 * category, with a message handler installed to catch the lines.
 */
#include "platform/Exceptions.h"
#include "platform/HandlerCall.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <utility>
#include <stdexcept>

namespace {

// A library exception with its own text, or with none (then its class name stands in).
class TestException : public CException
{
public:
    explicit TestException(QString text = {}) : m_text(std::move(text)) {}
    const char* ClassName() const override { return "TestException"; }
    bool GetErrorMessage(QString& text) const override
    {
        text = m_text;
        return !m_text.isEmpty();
    }

private:
    QString m_text;
};

// Qt takes a plain function pointer, so Catch is static and the lines live in a static list. The
// destructor puts the previous handler back and empties the list, so nothing carries over to
// another test.
class Messages
{
public:
    Messages() { m_previous = qInstallMessageHandler(&Messages::Catch); }
    ~Messages()
    {
        qInstallMessageHandler(m_previous);
        Lines().clear();
    }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Catch(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        Lines().append(QStringLiteral("%1 %2 %3").arg(int(type)).arg(QLatin1String(context.category), text));
    }
    QtMessageHandler m_previous;
};

struct Gate
{
    int admitted = 1;
    // Counts down on every call: 1 admits the first, then 0 and -1 refuse.
    bool Admit() { return admitted-- > 0; }
};

TEST(CallHandler, AThrowingHandlerIsLoggedInOneFormAndReportedAsFailed)
{
    const struct
    {
        std::function<void()> handler;
        const char* reason;
    } cases[] = {
        { [] { throw std::runtime_error("disk full"); }, "disk full" },
        { [] { throw TestException(QStringLiteral("bad index")); }, "bad index" },
        { [] { throw TestException(); }, "TestException" },
        { [] { throw 7; }, "an unknown exception" },
    };
    for (const auto& c : cases) {
        QStringList written;
        const HandlerFailureLog log([&](const QString& line) { written.append(line); });
        EXPECT_FALSE(CallHandler(log, "Saving the job", c.handler));
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(
            written,
            QStringList{ QStringLiteral("Saving the job failed and was dropped: %1").arg(QLatin1String(c.reason)) });
    }
}

TEST(CallHandler, CategoryLevelLazyNameAndGate)
{
    Messages messages;
    int names = 0;
    const auto name = [&] {
        ++names;
        return QStringLiteral("Message 0x%1").arg(0x401, 0, 16);
    };
    EXPECT_TRUE(CallHandler(lcQorEventLoop, name, [] {}));
    EXPECT_EQ(names, 0); // the name is made only for a failure

    Gate gate;
    // Each of the three calls returns false; the gate only decides whether a line is written. A
    // refused failure does not even build the name, hence the count of 1 below.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(CallHandler(
            { lcQorEventLoop, QtCriticalMsg }, name, [] { throw std::logic_error("bad"); }, &gate));
    EXPECT_EQ(names, 1);
    // Only the first of three failures passes the gate, at the level asked for, in the category given.
    const QString expected = QStringLiteral("%1 qor.eventloop Message 0x401 failed and was dropped: bad");
    EXPECT_EQ(Messages::Lines(), QStringList{ expected.arg(int(QtCriticalMsg)) });
}

} // namespace
