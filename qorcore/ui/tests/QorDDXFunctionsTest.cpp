/*
 * Checks the text exchange between dialog fields and variables in both directions. A
 * QorDataExchange built with false writes a variable into a control, and one built with true
 * parses the control's text back into the variable. The tests run the overloads of DDX_TextQor
 * against the fixture's controls, which are found by their numeric ids. The fixture swaps in
 * scripted prompts, so a parse error ends up as a recorded message that a test can compare.
 */
#include "platform/Prompts.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A dialog with edit fields 1001-1003 and a label 1004, and scripted prompts that record the messages shown.
class DDXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        // Taken before the move, because Install takes over the object while the tests still read
        // its messages. Don't use it after TearDown has put the previous prompts back.
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
        auto* layout = new QVBoxLayout(&m_dialog);
        for (int id = 1001; id <= 1003; ++id) {
            auto* edit = new QLineEdit;
            QorDataExchange::SetControlId(*edit, id);
            // Gives the edit field its parent: the layout belongs to m_dialog, so the dialog owns
            // the field and deletes it.
            layout->addWidget(edit);
        }
        auto* label = new QLabel;
        QorDataExchange::SetControlId(*label, 1004);
        layout->addWidget(label);
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    // Dereferences the result of FindControl without a test, so the id must be one of those set up
    // above.
    QString Text(int id) const { return QorDataExchange::ControlText(*QorDataExchange::FindControl(m_dialog, id)); }
    void SetText(int id, const QString& text)
    {
        QorDataExchange::SetControlText(*QorDataExchange::FindControl(m_dialog, id), text);
    }

    QDialog m_dialog;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(DDXTest, DoublesShowEightDecimalsWithoutTrailingZeros)
{
    // At least one digit stays after the point, so 3.0 is not cut to "3". 0.000000001 rounds to
    // zero at eight decimals and shows as "0.0", while 1e-8 just fits. Negative zero loses its
    // sign.
    const struct { double value; const char* text; } cases[] = {
        { 1.5, "1.5" }, { 3.0, "3.0" }, { 12.0, "12.0" }, { 2.5, "2.5" }, { 1.23456789012, "1.23456789" },
        { 0.000000001, "0.0" }, { -0.0, "0.0" }, { 0.0, "0.0" }, { -7.25, "-7.25" }, { 100.0, "100.0" },
        { 0.123456785, "0.12345679" }, { 1e-8, "0.00000001" },
    };
    for (const auto& c : cases) {
        QorDataExchange dx(m_dialog, false);
        double value = c.value;
        QorDDXFunctions::DDX_TextQor(dx, 1001, value);
        EXPECT_EQ(Text(1001), QLatin1String(c.text)) << c.value;
    }
}

TEST_F(DDXTest, DigitCountAndOtherTypesShowAsGiven)
{
    QorDataExchange dx(m_dialog, false);
    double d = 2.5;
    int i = -42;
    unsigned u = 7;
    QString s = QStringLiteral("Robot 1");
    // The explicit count of 3 keeps trailing zeros, so 2.5 gives "2.500" where the default would
    // give "2.5".
    QorDDXFunctions::DDX_TextQor(dx, 1001, d, 3);
    QorDDXFunctions::DDX_TextQor(dx, 1002, i);
    QorDDXFunctions::DDX_TextQor(dx, 1003, u);
    QorDDXFunctions::DDX_TextQor(dx, 1004, s);
    EXPECT_EQ(Text(1001), QStringLiteral("2.500"));
    EXPECT_EQ(Text(1002), QStringLiteral("-42"));
    EXPECT_EQ(Text(1003), QStringLiteral("7"));
    EXPECT_EQ(Text(1004), QStringLiteral("Robot 1"));
}

TEST_F(DDXTest, SavingReadsTheLeadingNumberOfADoubleField)
{
    // Parsing stops at the first character that cannot continue the number, so "12abc" gives 12
    // without a failure.
    const struct { const char* text; double value; } cases[] = {
        { "1.5e3", 1500.0 }, { "12abc", 12.0 }, { "  -3.25", -3.25 }, { "+4", 4.0 }, { ".5", 0.5 },
    };
    for (const auto& c : cases) {
        SetText(1001, QLatin1String(c.text));
        QorDataExchange dx(m_dialog, true);
        // Differs from every expected result, so a variable left untouched would show.
        double value = -1.0;
        QorDDXFunctions::DDX_TextQor(dx, 1001, value);
        EXPECT_FALSE(dx.Failed()) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(DDXTest, FloatFieldStoresTheParsedValueAsFloat)
{
    SetText(1001, QStringLiteral("0.1"));
    QorDataExchange dx(m_dialog, true);
    float value = 0.0f;
    QorDDXFunctions::DDX_TextQor(dx, 1001, value);
    // Exact comparison on purpose: the result must be 0.1 rounded to float, which is not equal to
    // the double 0.1.
    EXPECT_EQ(value, 0.1f);
}

TEST_F(DDXTest, TextThatIsNoNumberFailsKeepsTheValueAndStopsTheExchange)
{
    // The kind picks the overload: 0 double, 1 int, 2 unsigned. Integers are stricter than
    // doubles, so "12abc" fails here. 99999999999 exceeds a 32-bit int, and "-1" must fail for
    // unsigned instead of wrapping around.
    const struct { const char* text; int kind; } cases[] = {
        { "abc", 0 }, { "", 0 }, { "1.5", 1 }, { "12abc", 1 }, { "99999999999", 1 }, { "-1", 2 }, { "", 2 },
    };
    for (const auto& c : cases) {
        // Drops the message of the previous case, so the count of one below belongs to this case
        // alone.
        m_prompts->clear();
        SetText(1001, QLatin1String(c.text));
        SetText(1002, QStringLiteral("5"));
        QorDataExchange dx(m_dialog, true);
        double d = 9.0;
        int i = 9;
        unsigned u = 9;
        if (c.kind == 0)
            QorDDXFunctions::DDX_TextQor(dx, 1001, d);
        else if (c.kind == 1)
            QorDDXFunctions::DDX_TextQor(dx, 1001, i);
        else
            QorDDXFunctions::DDX_TextQor(dx, 1001, u);
        // Field 1002 holds a valid "5", so a value still at 0 means that the field was skipped
        // after the failure.
        int later = 0;
        QorDDXFunctions::DDX_TextQor(dx, 1002, later);
        EXPECT_TRUE(dx.Failed()) << c.text;
        EXPECT_EQ(d, 9.0);
        EXPECT_EQ(i, 9);
        EXPECT_EQ(u, 9u);
        EXPECT_EQ(later, 0) << "the exchange goes on after a failure";
        ASSERT_EQ(m_prompts->shown().size(), 1u) << c.text;
        const char* expected = c.kind == 0 ? QorDDXFunctions::kParseRealText
                               : c.kind == 1 ? QorDDXFunctions::kParseIntText : QorDDXFunctions::kParseUnsignedText;
        EXPECT_EQ(m_prompts->shown()[0].text, QLatin1String(expected));
    }
}

TEST_F(DDXTest, IntegersAcceptBlanksAroundOneNumber)
{
    SetText(1001, QStringLiteral("  -17 "));
    // Above the int limit of 2147483647 but within unsigned, so a parse by way of int would fail.
    SetText(1002, QStringLiteral("4000000000"));
    QorDataExchange dx(m_dialog, true);
    int i = 0;
    unsigned u = 0;
    QorDDXFunctions::DDX_TextQor(dx, 1001, i);
    QorDDXFunctions::DDX_TextQor(dx, 1002, u);
    EXPECT_FALSE(dx.Failed());
    EXPECT_EQ(i, -17);
    EXPECT_EQ(u, 4000000000u);
}

} // namespace
