/*
 * Answers the foundation's questions with modal Qt dialogs: DialogUserPrompter picks a dialog by
 * the kind of question, fills it, runs it and hands the text back only when the user accepts. The
 * prompter is offered in two ways, through a factory registered during static initialisation and
 * through InstallQorDialogs, which also connects the language, database, safe mode and video
 * compression dialogs. Both ways first check that a QApplication exists.
 */
#include "qorcore/ui/QorDialogs.h"

#include "qorcore/ui/DAVICompression.h"
#include "qorcore/ui/DAskUser.h"
#include "qorcore/ui/DQorTimedNotice.h"
#include "qorcore/ui/DSimpleDB.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/GeneralDialogs.h"
#include "qorcore/ui/QorLanguageDialogSet.h"
#include "qorcore/ui/SafeModeDialogs.h"

#include <QApplication>

namespace {

bool HaveWidgetApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

std::unique_ptr<QorUserPrompter> MakeWidgetPrompter()
{
    if (!HaveWidgetApplication())
        return nullptr;
    return std::make_unique<DialogUserPrompter>();
}

// A widget application that asks before anything is installed gets these dialogs too.
const bool registered = [] {
    // Static initialisation normally runs before any application object exists, so the check for
    // one sits inside the factory and not here.
    QorUserPrompter::SetWidgetFactory(&MakeWidgetPrompter);
    return true;
}();

} // namespace

bool DialogUserPrompter::Ask(const UserQuestion& question, QString& answer)
{
    switch (question.kind) {
    case UserQuestion::SevereWarning: {
        DSevereWarning dialog;
        dialog.m_message = question.prompt;
        dialogkit::UseLanguageFont(dialog, DSevereWarning::IDD);
        // A warning yields only yes or no; the answer string is left untouched.
        return dialog.exec() == QDialog::Accepted;
    }
    case UserQuestion::PullDown: {
        DAskUserPullDown dialog;
        dialog.m_question = question.prompt;
        dialog.m_choices = question.choices;
        dialog.m_answer = question.initialAnswer;
        dialog.m_noCancel = question.mustAnswer ? 1 : 0;
        // On cancel the caller's string keeps its old value, since the answer is copied only after
        // acceptance.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        answer = dialog.m_answer;
        return true;
    }
    default: break;
    }
    DAskUser dialog(nullptr, question.colour, question.font);
    dialog.m_question = question.prompt;
    dialog.m_answer = question.initialAnswer;
    // A kind that is neither Integer nor FloatingPoint ends up as plain text, so a new numeric
    // kind needs its own branch here.
    dialog.m_answerKind = question.kind == UserQuestion::Integer         ? DAskUser::IntegerAnswer
                          : question.kind == UserQuestion::FloatingPoint ? DAskUser::FloatAnswer
                                                                         : DAskUser::TextAnswer;
    dialog.m_noCancel = question.mustAnswer ? 1 : 0;
    dialog.m_callback = question.callback;
    dialog.m_rangeCheck = question.limitsOn ? 1 : 0;
    // Both pairs of limits are filled whatever the kind. The cast drops the fraction: a maximum of
    // 9.7 is 9 for an integer question and stays 9.7 for a floating-point one.
    dialog.m_intMin = int(question.minimum);
    dialog.m_intMax = int(question.maximum);
    dialog.m_floatMin = question.minimum;
    dialog.m_floatMax = question.maximum;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer = dialog.m_answer;
    // Numbers were checked with their blanks removed ("1 2" is 12), and are handed on that way.
    if (dialog.m_answerKind != DAskUser::TextAnswer)
        answer.remove(QLatin1Char(' '));
    return true;
}

void DialogUserPrompter::ShowTimedNotice(const TimedNotice& notice)
{
    auto* window = new DQorTimedNotice(notice.lines, notice.duration, &notice.colour, &notice.font);
    window->Create();
}

void InstallQorDialogs()
{
    if (!HaveWidgetApplication())
        return;
    QorUserPrompter::Install(std::make_unique<DialogUserPrompter>());
    QorLanguageDialogSet::Install();
    SimpleDB::SetDialogRunner(&DSimpleDB::Run);
    InstallSafeModeDialogs();
    InstallAVICompressionDialog();
}
