/*
 * Checks the question and notice functions without opening a dialog. The fixture installs a
 * scripted prompter; a test queues an answer, calls the function, and then looks at the result,
 * the caller's variable and the question as the prompter recorded it. A result of 1 means the
 * variable was set, and 0 means it was left as it was. The last test removes the installed
 * prompter to see which one takes over.
 */
#include "qorcore/foundation/QorUserMessages.h"

#include <gtest/gtest.h>

namespace {

class QorUserMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prompter = std::make_unique<ScriptedUserPrompter>();
        // Install takes ownership, so this plain pointer is kept to script the prompter. It stays
        // valid until TearDown installs the previous one.
        m_prompter = prompter.get();
        m_previous = QorUserPrompter::Install(std::move(prompter));
    }
    void TearDown() override { QorUserPrompter::Install(std::move(m_previous)); }

    ScriptedUserPrompter* m_prompter = nullptr;
    std::unique_ptr<QorUserPrompter> m_previous;
};

TEST_F(QorUserMessagesTest, IntegerAnswersAreReadLikeScanfWithinTheLimits)
{
    // The starting value is 7, so a refused or cancelled answer must leave 7 behind. The limits 0
    // and 10 are inclusive: 10 is accepted and 11 is not.
    const struct { bool ok; const char* text; int expectedResult; int expectedValue; } cases[] = {
        { true, " 4abc", 1, 4 },     // a leading number is enough
        { true, "x12", 0, 7 },       // not a number: unchanged
        { false, "13", 0, 7 },       // cancelled
        { true, "11", 0, 7 },        // outside the limits
        { true, "10", 1, 10 },
    };
    for (const auto& c : cases) {
        int value = 7;
        m_prompter->QueueAnswer(c.ok, QString::fromLatin1(c.text));
        EXPECT_EQ(AskUser(QStringLiteral("Number of poses?"), &value, 1, nullptr, nullptr, nullptr, 1, 0, 10),
                  c.expectedResult) << c.text;
        EXPECT_EQ(value, c.expectedValue) << c.text;
    }
    // The first question was asked while the variable held 7, which is offered as the initial
    // answer.
    const UserQuestion asked = m_prompter->questions().front();
    EXPECT_EQ(asked.kind, UserQuestion::Integer);
    EXPECT_EQ(asked.initialAnswer, QStringLiteral("7"));
    EXPECT_TRUE(asked.mustAnswer);   // no Cancel and no system menu
    EXPECT_TRUE(asked.limitsOn);
}

TEST_F(QorUserMessagesTest, FloatingPointTextAndChoiceQuestions)
{
    double value = 2.5;
    m_prompter->QueueAnswer(true, QStringLiteral("1e-3"));
    EXPECT_EQ(AskUser(QStringLiteral("Tolerance?"), &value), 1);
    EXPECT_DOUBLE_EQ(value, 0.001);
    // The current number is offered with six decimals, though the answer may use an exponent.
    EXPECT_EQ(m_prompter->questions().back().initialAnswer, QStringLiteral("2.500000"));
    EXPECT_FALSE(m_prompter->questions().back().mustAnswer);

    QString name = QStringLiteral("old");
    // For text, a confirmed empty answer is valid and clears the variable.
    m_prompter->QueueAnswer(true, QString());
    EXPECT_EQ(AskUser(QStringLiteral("Name?"), &name), 1);
    EXPECT_TRUE(name.isEmpty());

    CStringArray choices{ QStringLiteral("ABB"), QStringLiteral("KUKA") };
    QString robot = QStringLiteral("ABB");
    // No answer is queued here, and the scripted prompter treats that as a cancel. The second
    // confirmation below relies on the same rule.
    EXPECT_EQ(AskUserPullDown(QStringLiteral("Robot?"), choices, &robot), 0);   // cancelled
    EXPECT_EQ(robot, QStringLiteral("ABB"));
    m_prompter->QueueAnswer(true, QStringLiteral("KUKA"));
    EXPECT_EQ(AskUserPullDown(QStringLiteral("Robot?"), choices, &robot), 1);
    EXPECT_EQ(robot, QStringLiteral("KUKA"));
    EXPECT_EQ(m_prompter->questions().back().choices, (QStringList{ QStringLiteral("ABB"), QStringLiteral("KUKA") }));

    m_prompter->QueueAnswer(true);
    EXPECT_EQ(DoSevereWarningConfirmationDlg(QStringLiteral("Overwrite the calibration?")), 1);
    EXPECT_EQ(DoSevereWarningConfirmationDlg(QStringLiteral("Overwrite the calibration?")), 0);
}

TEST_F(QorUserMessagesTest, TimedNoticeDefaultsToBoldBlack36PixelText)
{
    CStringArray lines{ QStringLiteral("Measuring"), QStringLiteral("pose 4") };
    EXPECT_TRUE(QorShowTimedNotice(lines, 5));
    ASSERT_EQ(m_prompter->notices().size(), 1u);
    const TimedNotice notice = m_prompter->notices()[0];
    EXPECT_EQ(notice.lines, (QStringList{ QStringLiteral("Measuring"), QStringLiteral("pose 4") }));
    EXPECT_EQ(notice.duration, 5u);
    EXPECT_EQ(notice.colour, 0u);
    EXPECT_EQ(notice.font.faceName, QStringLiteral("Arial Unicode MS"));
    // In Windows font terms a negative height gives the size of the characters, not of the whole
    // line cell.
    EXPECT_EQ(notice.font.height, -36);
    EXPECT_EQ(notice.font.weight, 700);
}

} // namespace

namespace {

// The toolkit offers its dialogs to every process; one without a widget application must still never wait on a
// window.
TEST(QorUserPrompterFallback, WithoutAWidgetApplicationQuestionsAreCancelled)
{
    // With nothing installed, Instance chooses a prompter itself; without a widget application
    // that is the headless one, which cancels.
    auto previous = QorUserPrompter::Install(nullptr);
    EXPECT_NE(dynamic_cast<HeadlessUserPrompter*>(&QorUserPrompter::Instance()), nullptr);
    int value = 5;
    EXPECT_EQ(AskUser(QStringLiteral("How many?"), &value), 0);
    EXPECT_EQ(value, 5);
    // Puts back what was installed before, so that later tests do not run on the fallback.
    QorUserPrompter::Install(std::move(previous));
}

} // namespace
