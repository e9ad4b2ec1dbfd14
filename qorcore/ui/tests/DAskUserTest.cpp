/*
 * Exercises the dialogs that ask for a text, a number or one of several choices, both directly and
 * through the AskUser and AskUserPullDown calls. The fixture installs a prompter that opens real
 * dialogs, while the messages those dialogs raise are collected in m_prompts. A test that goes
 * through the calls registers its WhenShown handler first, because the call returns only after the
 * dialog has closed. The handler therefore does the typing, accepting and rejecting, and the
 * results are checked afterwards.
 */
#include "DialogTestSupport.h"
#include "qorcore/foundation/QorUserMessages.h"
#include "qorcore/ui/DAskUser.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Sets the text directly, without key events. The cast is unchecked, so the dialog must have a
// line edit under IDC_ANSWER.
void Type(QDialog& dialog, const QString& text)
{
    static_cast<QLineEdit*>(QorDataExchange::FindControl(dialog, DAskUser::IDC_ANSWER))->setText(text);
}

class DAskUserTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Install hands back the prompter that was active, which is kept so that TearDown can
        // restore it. TearDown undoes the two steps of SetUp in reverse order.
        m_previousPrompter = QorUserPrompter::Install(std::make_unique<DialogUserPrompter>());
    }
    void TearDown() override
    {
        QorUserPrompter::Install(std::move(m_previousPrompter));
        DialogTest::TearDown();
    }
    std::unique_ptr<QorUserPrompter> m_previousPrompter;
};

// One row of the validation table. The bounds are doubles so that one pair serves integer and
// floating point rows, and message stays empty where the answer is valid because no prompt is
// expected then.
struct ValidationCase
{
    const char* name;
    int kind;
    QString text;
    bool rangeOn;
    double minimum;
    double maximum;
    bool valid;
    QString message;
};

// Validates without showing the dialog. Blanks do not count anywhere in a number, so " 1 2 " and
// "- 2.5" pass, while a text of blanks alone is as invalid as an empty one.
TEST_F(DAskUserTest, AnswersAreCheckedByKindAndRange)
{
    const QString integerMessage = QStringLiteral("Please enter a valid integer value.");
    const QString floatMessage = QStringLiteral("Please enter a valid floating point value.");
    // Bounds given in reverse are still a range: with 10 and 0, the answer 5 passes and 11 is
    // refused, and the message names the lower bound first. Floating point bounds appear with six
    // decimals.
    const ValidationCase cases[] = {
        { "text is always valid", DAskUser::TextAnswer, QStringLiteral("- anything"), false, 0, 0, true, {} },
        { "spaces inside an integer", DAskUser::IntegerAnswer, QStringLiteral(" 1 2 "), false, 0, 0, true, {} },
        { "minus alone", DAskUser::IntegerAnswer, QStringLiteral("-"), false, 0, 0, false, integerMessage },
        { "fraction as integer", DAskUser::IntegerAnswer, QStringLiteral("1.5"), false, 0, 0, false, integerMessage },
        { "empty integer", DAskUser::IntegerAnswer, QStringLiteral("  "), false, 0, 0, false, integerMessage },
        { "reversed integer range", DAskUser::IntegerAnswer, QStringLiteral("5"), true, 10, 0, true, {} },
        { "integer above the range", DAskUser::IntegerAnswer, QStringLiteral("11"), true, 10, 0, false,
          QStringLiteral("Please enter a value between 0 and 10") },
        { "decimal comma", DAskUser::FloatAnswer, QStringLiteral("1,5"), false, 0, 0, false, floatMessage },
        { "float with blanks", DAskUser::FloatAnswer, QStringLiteral("- 2.5"), false, 0, 0, true, {} },
        { "float below the range", DAskUser::FloatAnswer, QStringLiteral("-0.5"), true, 0, 1, false,
          QStringLiteral("Please enter a value between 0.000000 and 1.000000") },
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages accumulate over the rows, so without clearing them the count of one below would
        // include those of earlier rows.
        m_prompts->clear();
        DAskUser dialog;
        dialog.m_answerKind = c.kind;
        dialog.m_rangeCheck = c.rangeOn;
        // Both pairs of bounds are filled whatever the kind, so a row need not say which pair
        // applies. The integer rows use whole numbers, so the conversion loses nothing.
        dialog.m_intMin = int(c.minimum);
        dialog.m_intMax = int(c.maximum);
        dialog.m_floatMin = c.minimum;
        dialog.m_floatMax = c.maximum;
        Type(dialog, c.text);
        EXPECT_EQ(dialog.ValidateAnswer(), c.valid);
        const auto shown = m_prompts->shown();
        if (c.valid) {
            EXPECT_TRUE(shown.empty());
        } else {
            // Stops the test before shown[0] is read from an empty list.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, c.message);
        }
    }
}

// Asks for both optional buttons and keeps the applied texts in order. The constructor argument is
// its reply when the dialog asks whether cancelling should apply the initial answer again.
class RecordingCallback : public AskUserCallback
{
public:
    explicit RecordingCallback(int reapply) : m_reapply(reapply) {}
    int WantBrowseButton() override { return 1; }
    int WantApplyButton() override { return 1; }
    int WantCancelToReApplyInitialAnswer() override { return m_reapply; }
    // The path goes back through the reference, and the dialog then shows it in the answer field.
    int AskUserCallback_OnBrowse(QString& answer) override
    {
        answer = QStringLiteral("/picked/file");
        return 1;
    }
    int AskUserCallback_OnApply(const QString& text) override
    {
        applied.append(text);
        return 1;
    }
    QStringList applied;

private:
    int m_reapply;
};

TEST_F(DAskUserTest, CancelAfterAppliesPutsBackTheInitialAnswerOnlyWhenTheCallerWantsIt)
{
    for (int reapply : { 1, 0 }) {
        SCOPED_TRACE(reapply);
        RecordingCallback callback(reapply);
        DAskUser dialog;
        dialog.m_callback = &callback;
        // Set before show(), so this is the initial answer that a later cancel can return to.
        dialog.m_answer = QStringLiteral("first");
        dialog.show();
        Type(dialog, QStringLiteral("second"));
        dialog.OnApply();
        Type(dialog, QStringLiteral("third"));
        dialog.OnApply();
        dialog.reject();
        QStringList expected{ QStringLiteral("second"), QStringLiteral("third") };
        // With reapply 1 the cancel sends one more apply, giving second, third, first; with 0 the
        // list ends at third.
        if (reapply)
            expected.append(QStringLiteral("first"));
        EXPECT_EQ(callback.applied, expected);
    }
}

TEST_F(DAskUserTest, BrowseFillsTheAnswerAndUnwantedButtonsAreHidden)
{
    RecordingCallback callback(1);
    DAskUser withCallback;
    withCallback.m_callback = &callback;
    withCallback.show();
    withCallback.OnBrowse();
    EXPECT_EQ(QorDataExchange::ControlText(*QorDataExchange::FindControl(withCallback, DAskUser::IDC_ANSWER)),
              QStringLiteral("/picked/file"));

    DAskUser plain;
    // The dialog must be shown first, since isVisible() is false for every child of a hidden
    // window and the two checks for hidden buttons would then prove nothing.
    plain.show();
    EXPECT_FALSE(QorDataExchange::FindControl(plain, DAskUser::IDC_BROWSE)->isVisible());
    EXPECT_FALSE(QorDataExchange::FindControl(plain, DAskUser::IDC_APPLY)->isVisible());
    EXPECT_TRUE(QorDataExchange::FindControl(plain, 2)->isVisible());
}

// The last argument of 1 makes an answer compulsory: Cancel is hidden and the window loses its
// system menu. The old value 3 is offered as the starting text, and " 1 2 " is read as 12.
TEST_F(DAskUserTest, AskUserForAnIntegerThatMustBeAnsweredReadsItWithoutBlanks)
{
    int value = 3;
    bool cancelShown = true;
    Qt::WindowFlags flags;
    WhenShown<DAskUser>([&](DAskUser& dialog) {
        // Both facts are captured here because the dialog can be reached only while the handler
        // runs.
        cancelShown = QorDataExchange::FindControl(dialog, 2)->isVisible();
        flags = dialog.windowFlags();
        EXPECT_EQ(QorDataExchange::ControlText(*QorDataExchange::FindControl(dialog, DAskUser::IDC_ANSWER)),
                  QStringLiteral("3"));
        Type(dialog, QStringLiteral(" 1 2 "));
        dialog.accept();
    });
    EXPECT_EQ(AskUser(QStringLiteral("How many?"), &value, 1), 1);
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(cancelShown);
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(DAskUserTest, AWrongNumberKeepsTheDialogOpenAndCancelKeepsTheValue)
{
    double value = 2.5;
    bool stayedOpen = false;
    WhenShown<DAskUser>([&](DAskUser& dialog) {
        Type(dialog, QStringLiteral("abc"));
        // The text fails validation, so accept() leaves the dialog open. The reject() that follows
        // is what lets AskUser return, with 0 and the value untouched.
        dialog.accept();
        stayedOpen = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_EQ(AskUser(QStringLiteral("Length"), &value), 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(value, 2.5);
}

TEST_F(DAskUserTest, PullDownNeedsAChoiceBeforeOk)
{
    CStringArray choices;
    choices.Add(QStringLiteral("Alpha"));
    choices.Add(QStringLiteral("Beta"));
    QString selection = QStringLiteral("Alpha");
    WhenShown<DAskUserPullDown>([&](DAskUserPullDown& dialog) {
        // Nothing is preselected even though selection already holds Alpha, so the first accept is
        // refused with a message. The second, with index 1, succeeds and writes Beta.
        EXPECT_EQ(dialog.Choices()->currentIndex(), -1);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        dialog.Choices()->setCurrentIndex(1);
        dialog.accept();
    });
    EXPECT_EQ(AskUserPullDown(QStringLiteral("Which?"), choices, &selection), 1);
    EXPECT_EQ(selection, QStringLiteral("Beta"));
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Make a selection or Cancel"));
}

} // namespace
