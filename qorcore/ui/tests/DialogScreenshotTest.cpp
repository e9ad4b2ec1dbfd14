// Pictures of the toolkit's dialogs as a user sees them (run under Xvfb by scripts/test; offscreen otherwise).
#include "DialogTestSupport.h"
#include "WindowShot.h"
#include "qorcore/math/CTEMaterialList.h"
#include "qorcore/ui/DAVICompression.h"
#include "qorcore/ui/DAskUser.h"
#include "qorcore/ui/DGetVector.h"
#include "qorcore/ui/DQorTimedNotice.h"
#include "qorcore/ui/GeneralDialogs.h"
#include "qorcore/ui/LanguageDialogs.h"
#include "qorcore/ui/MaterialDialogs.h"

namespace {

using DialogScreenshot = DialogTest;

// Takes the picture, checks it and closes the window. The check is an EXPECT, so a bad picture
// still lets the window be closed before the test goes on to another one.
void Shoot(QWidget& window, const QString& name)
{
    const QImage picture = windowshot::Take(window, name);
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, window));
    window.close();
}

TEST_F(DialogScreenshot, AskUser)
{
    DAskUser dialog;
    dialog.m_question = QStringLiteral("Enter the number of poses to measure:");
    dialog.m_answer = QStringLiteral("24");
    // The answer is held as text whatever its kind; the kind is set separately, here to match the
    // whole number 24.
    dialog.m_answerKind = DAskUser::IntegerAnswer;
    Shoot(dialog, QStringLiteral("ask-user"));
}

TEST_F(DialogScreenshot, AskUserPullDown)
{
    DAskUserPullDown dialog;
    dialog.m_question = QStringLiteral("Choose the robot model:");
    dialog.m_choices = { QStringLiteral("IRB 6640"), QStringLiteral("KR 210") };
    Shoot(dialog, QStringLiteral("ask-user-pull-down"));
}

TEST_F(DialogScreenshot, VideoCompression)
{
    DAVICompression dialog({ AVICompressionOptions::MotionJPEG, 85 });
    Shoot(dialog, QStringLiteral("video-compression"));
}

TEST_F(DialogScreenshot, GetVector)
{
    DGetVector dialog;
    dialog.SetShowName(true);
    dialog.SetName(QStringLiteral("Tool point"));
    // The three coordinates differ in sign, size and number of decimals, so a swapped or badly
    // formatted one can be spotted in the picture.
    dialog.SetDisplayVector(Vector(120.5, -30.25, 845));
    Shoot(dialog, QStringLiteral("get-vector"));
}

TEST_F(DialogScreenshot, TimedNotice)
{
    QorFontDescription font;
    font.faceName = QStringLiteral("DejaVu Sans");
    font.height = -36;
    font.weight = 700;
    // A COLORREF is laid out as 0x00BBGGRR, so 0xA00000 means blue 160 with no green or red. Read
    // as RGB it would come out dark red.
    const COLORREF blue = 0xA00000;
    // The colour and the font are passed by address; both are locals that live until Shoot has
    // returned.
    auto* notice =
        new DQorTimedNotice({ QStringLiteral("Calibration finished"), QStringLiteral("42 poses") }, 5, &blue, &font);
    // The notice is created explicitly before its picture is taken, unlike the dialogs that go
    // straight from construction to Shoot.
    notice->Create();
    Shoot(*notice, QStringLiteral("timed-notice"));
}

TEST_F(DialogScreenshot, SevereWarning)
{
    DSevereWarning dialog;
    dialog.m_message = QStringLiteral("All measured poses will be erased.  This cannot be undone.");
    Shoot(dialog, QStringLiteral("severe-warning"));
}

TEST_F(DialogScreenshot, Tolerance)
{
    DTolerance dialog;
    // Both limits are switched on, with unequal values on either side of zero, so swapped fields
    // or a lost minus sign would show in the picture.
    dialog.m_highOn = 1;
    dialog.m_high = 0.05;
    dialog.m_lowOn = 1;
    dialog.m_low = -0.02;
    Shoot(dialog, QStringLiteral("tolerance"));
}

TEST_F(DialogScreenshot, WarnOnce)
{
    DWarnOnce dialog(QStringLiteral("Shot"));
    dialog.m_message = QStringLiteral("The instrument has not been warmed up for 30 minutes.");
    Shoot(dialog, QStringLiteral("warn-once"));
}

TEST_F(DialogScreenshot, LanguagePicker)
{
    QorLanguageSupport table;
    auto* picker = new DQorLanguagePicker(table);
    Shoot(*picker, QStringLiteral("language-picker"));
}

TEST_F(DialogScreenshot, LanguageSettings)
{
    QorLanguageSupport table;
    DQorLangSettings dialog(table);
    Shoot(dialog, QStringLiteral("language-settings"));
}

TEST_F(DialogScreenshot, LanguageEditor)
{
    QorLanguageSupport table;
    // The table gets a file inside the fixture's directory before it is filled. Two translated
    // pairs and two entries without a translation then give the editor both kinds to show.
    table.OnNewFile(m_dir.filePath(QStringLiteral("deutsch.lan")));
    table.AddMap(QStringLiteral("Close"), QStringLiteral("Schliessen"));
    table.AddMap(QStringLiteral("Measure"), QStringLiteral("Messen"));
    table.AddMissingMap(QStringLiteral("Calibrate robot"));
    table.AddMissingMap(QStringLiteral("Save poses"));
    auto* editor = new DQorLanguageEditor(table);
    Shoot(*editor, QStringLiteral("language-editor"));
}

TEST_F(DialogScreenshot, TranslationEntry)
{
    DQorLanguageTranslationEntry dialog;
    dialog.m_english = QStringLiteral("Calibrate robot");
    dialog.m_translation = QStringLiteral("Roboter kalibrieren");
    Shoot(dialog, QStringLiteral("translation-entry"));
}

TEST_F(DialogScreenshot, MaterialEditors)
{
    CTEMaterial steel(L"Steel", 6.5e-6);
    // Shoot closes this dialog before the list editor below is built, so the two pictures do not
    // have both windows open at once.
    DCTEMaterial material(steel, false);
    Shoot(material, QStringLiteral("cte-material"));

    // The three values run from 0.7e-6 to 1.3e-5, which lets the picture show how the editor
    // writes small numbers of different magnitude.
    CTEMaterialList list;
    list.AddMaterial(steel);
    list.AddMaterial(CTEMaterial(L"Aluminium", 1.3e-5));
    list.AddMaterial(CTEMaterial(L"Invar", 0.7e-6));
    DCTEFileEditor editor(list, m_dir.filePath(QStringLiteral("cell.cal")), true);
    Shoot(editor, QStringLiteral("cte-file-editor"));
}

} // namespace
