#include "DialogTestSupport.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/QorDialogs.h"
#include "qorcore/ui/QorLanguageDialogSet.h"

namespace {

using QorDialogsInstall = DialogTest;

TEST_F(QorDialogsInstall, AWidgetApplicationGetsTheToolkitDialogs)
{
    // Before anything is installed, the toolkit's dialogs are the fallback of a widget application.
    auto previous = QorUserPrompter::Install(nullptr);
    EXPECT_NE(dynamic_cast<DialogUserPrompter*>(&QorUserPrompter::Instance()), nullptr);

    InstallQorDialogs();
    EXPECT_NE(dynamic_cast<DialogUserPrompter*>(&QorUserPrompter::Instance()), nullptr);
    ASSERT_TRUE(QorLang.ShowLanguagePickerDialog());
    DQorLanguagePicker* picker = QorLanguageDialogSet::Instance().Picker();
    ASSERT_NE(picker, nullptr);
    // A second request brings the same picker forward.
    ASSERT_TRUE(QorLang.ShowLanguagePickerDialog());
    EXPECT_EQ(QorLanguageDialogSet::Instance().Picker(), picker);
    picker->close();

    QorLang.SetDialogs(nullptr);
    QorUserPrompter::Install(std::move(previous));
}

} // namespace
