/*
 * Drives the material dialogs without a user. For the dialogs that block their caller, a test
 * first registers a handler with WhenShown and queues the prompt answers, then makes the call that
 * opens them. The editor is shown without blocking, so its tests call its methods directly.
 * Results are read from the material, the list, the recorded prompts and a saved file.
 */
#include "DialogTestSupport.h"
#include "qorcore/ui/MaterialDialogs.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QLineEdit>

namespace {

using MaterialDialogs = DialogTest;

// Fills both fields, then closes the dialog as OK would, so accept() finds the new texts. The
// casts are unchecked: both ids must belong to line edits.
void Enter(QDialog& dialog, const QString& name, const QString& cte)
{
    static_cast<QLineEdit*>(QorDataExchange::FindControl(dialog, DCTEMaterial::IDC_NAME))->setText(name);
    static_cast<QLineEdit*>(QorDataExchange::FindControl(dialog, DCTEMaterial::IDC_CTE))->setText(cte);
    dialog.accept();
}

TEST_F(MaterialDialogs, CelsiusShowsAndTakesTheCoefficientPerDegreeCelsius)
{
    // Coefficients are stored per degree Fahrenheit. One degree Celsius spans 1.8 of those, so
    // 6.5e-6 is shown as 6.5e-6 x 1.8 = 1.17e-5, and 0.000018 typed in comes back as 0.000018 /
    // 1.8 = 1e-5.
    CTEMaterial steel(L"Steel", 6.5e-6);
    WhenShown<DCTEMaterial>([](DCTEMaterial& dialog) {
        EXPECT_EQ(QorDataExchange::ControlText(*QorDataExchange::FindControl(dialog, DCTEMaterial::IDC_CTE_LABEL)),
                  QStringLiteral("Coefficient: (1/deg C)"));
        double shown = 0;
        ASSERT_TRUE(QorDDXFunctions::ScanDouble(
            QorDataExchange::ControlText(*QorDataExchange::FindControl(dialog, DCTEMaterial::IDC_CTE)), shown));
        EXPECT_NEAR(shown, 1.17e-5, 1e-12);
        Enter(dialog, QStringLiteral("Steel 2"), QStringLiteral("0.000018"));
    });
    EXPECT_TRUE(DCTEMaterial::Properties(steel, true));
    EXPECT_EQ(steel.GetName(), QStringLiteral("Steel 2"));
    EXPECT_NEAR(steel.GetCTE(), 1e-5, 1e-15);
}

TEST_F(MaterialDialogs, ANewMaterialNeedsANameOfItsOwn)
{
    CTEMaterialList list;
    ASSERT_TRUE(list.AddMaterial(CTEMaterial(L"Cast Iron", 5.9e-6)));
    // A blank name, then a name that differs only in case and blanks (asked again: Yes), then a new one.
    WhenShown<DCTEMaterial>([](DCTEMaterial& dialog) {
        Enter(dialog, QStringLiteral("   "), QStringLiteral("1"));
        // The next handler is registered from inside the current one, after the accept, so each
        // meets one dialog of the chain.
        WhenShown<DCTEMaterial>([](DCTEMaterial& again) {
            Enter(again, QStringLiteral("castiron"), QStringLiteral("1"));
            WhenShown<DCTEMaterial>(
                [](DCTEMaterial& last) { Enter(last, QStringLiteral("Brass"), QStringLiteral("1.1e-5")); });
        });
    });
    // Answers are used up in the order queued: OK for the empty name, Yes to enter again. Both
    // must be waiting before the call that runs all three dialogs.
    m_prompts->QueueAnswer(Prompt::IDOK);
    m_prompts->QueueAnswer(Prompt::IDYES);
    CTEMaterial material;
    EXPECT_TRUE(PromptForUserDefinedCTE(list, false, material));
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[1].GetName(), QStringLiteral("Brass"));
    const auto shown = m_prompts->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Empty Material Names Not Allowed!"));
    EXPECT_EQ(shown[1].text, QStringLiteral("Material name must be unique.  Enter again?"));
}

TEST_F(MaterialDialogs, EditorRemovesAfterConfirmingAndSavesTheFile)
{
    CTEMaterialList list;
    list.AddMaterial(CTEMaterial(L"Steel", 6.5e-6));
    list.AddMaterial(CTEMaterial(L"Aluminium", 1.3e-5));
    const QString path = m_dir.filePath(QStringLiteral("cell.cal"));
    DCTEFileEditor editor(list, path, false);
    editor.show();
    ASSERT_EQ(editor.List().GetItemCount(), 2);
    // With false the stored 6.5e-6 is shown unconverted, with twelve decimals.
    EXPECT_EQ(editor.List().GetItemText(0, 1), QStringLiteral("0.000006500000"));
    // OnRemove works on the selected row, here Aluminium, and asks before it deletes, so the
    // selection and the answer must both be in place first.
    editor.List().SetSingleSelection(1);
    m_prompts->QueueAnswer(Prompt::IDYES);
    editor.OnRemove();
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text, QStringLiteral("Delete Aluminium (0.000013000000). Are you sure?"));
    ASSERT_EQ(list.GetSize(), 1u);
    // The test calls no save: reading the file into a fresh list shows that the removal itself
    // wrote it.
    CTEMaterialList reread;
    ASSERT_TRUE(reread.LoadMaterialsFromFile(path));
    ASSERT_EQ(reread.GetSize(), 1u);
    EXPECT_EQ(reread[0].GetName(), QStringLiteral("Steel"));
}

TEST_F(MaterialDialogs, EditorSortsByNameAndByCoefficient)
{
    CTEMaterialList list;
    list.AddMaterial(CTEMaterial(L"Steel 10", 6.5e-6));
    list.AddMaterial(CTEMaterial(L"Steel 9", 1.3e-5));
    list.AddMaterial(CTEMaterial(L"Invar", 0.7e-6));
    DCTEFileEditor editor(list, m_dir.filePath(QStringLiteral("x")), false);
    editor.show();
    // Numbers inside names are compared by value: 9 comes before 10, though plain text order would
    // put Steel 10 first. Column 1 orders by coefficient: 0.7e-6, 6.5e-6, 1.3e-5.
    const struct
    {
        int column;
        bool ascending;
        QStringList order;
    } cases[] = {
        { 0, true, { QStringLiteral("Invar"), QStringLiteral("Steel 9"), QStringLiteral("Steel 10") } },
        { 0, false, { QStringLiteral("Steel 10"), QStringLiteral("Steel 9"), QStringLiteral("Invar") } },
        { 1, true, { QStringLiteral("Invar"), QStringLiteral("Steel 10"), QStringLiteral("Steel 9") } },
    };
    for (const auto& c : cases) {
        editor.List().Sort(c.column, c.ascending);
        QStringList order;
        for (int item = 0; item < editor.List().GetItemCount(); ++item)
            order.append(editor.List().GetItemText(item, 0));
        EXPECT_EQ(order, c.order) << c.column << c.ascending;
    }
}

} // namespace
