/*
 * Two modal dialogs that put one question to the user: DAskUser takes typed text, optionally
 * checked as a number, and DAskUserPullDown takes a choice from a list. Both postpone their set-up
 * to the first showing, so the question and the other members can be filled in after construction.
 * The answer ends up in m_answer, and closing by either button passes through done, which stores
 * the window placement. In DAskUser, UpdateData moves the text between the edit field and
 * m_answer, and an optional callback serves Browse and Apply.
 */
#include "qorcore/ui/DAskUser.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include "platform/Prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Lets a number be typed with spaces between its digits: "1 000" becomes "1000".
QString WithoutSpaces(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

// Accepts an optional minus sign followed by ASCII digits. An empty text, a lone "-" and "+5" are
// refused.
bool IsIntegerText(const QString& text)
{
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

// Limits given the wrong way round are swapped: with 10 and 1, the value 5 is in range. Both
// limits belong to the range.
template <typename Number>
bool InRange(Number value, Number minimum, Number maximum)
{
    if (minimum > maximum)
        std::swap(minimum, maximum);
    return value >= minimum && value <= maximum;
}

// Swaps the limits as InRange does, so that the message names the smaller one first.
template <typename Number>
void ShowRangeMessage(const QString& format, Number minimum, Number maximum)
{
    if (minimum > maximum)
        std::swap(minimum, maximum);
    dialogkit::MessageText(QorFormat(format, QorLang[QStringLiteral("Please enter a value between")], minimum,
                                     QorLang[QStringLiteral("and")], maximum),
                           Prompt::MB_OK);
}

} // namespace

// Colour and font are optional; their values are copied here, so the pointers need not outlive the
// call.
DAskUser::DAskUser(QWidget* parent, const COLORREF* colour, const QorFontDescription* font) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DAskUser"));
    setWindowTitle(QStringLiteral("Input"));
    if (colour)
        m_colour = *colour;
    if (font)
        m_font = *font;

    m_questionLabel = WithId(new QLabel(QStringLiteral("Static"), this), IDC_QUESTION);
    m_questionLabel->setWordWrap(true);
    m_questionLabel->setMinimumWidth(300);
    m_edit = WithId(new QLineEdit(this), IDC_ANSWER);
    m_browse = dialogkit::Button(this, IDC_BROWSE, QStringLiteral("..."));
    m_ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    m_ok->setDefault(true);
    m_apply = dialogkit::Button(this, IDC_APPLY, QStringLiteral("Apply"));
    m_cancel = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Cancel"));

    auto* answerRow = new QHBoxLayout;
    answerRow->addWidget(m_edit, 1);
    answerRow->addWidget(m_browse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_apply);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_questionLabel);
    layout->addLayout(answerRow);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &DAskUser::accept);
    connect(m_cancel, &QPushButton::clicked, this, &DAskUser::reject);
    connect(m_browse, &QPushButton::clicked, this, GuardedSlot(this, &DAskUser::OnBrowse, "DAskUser: OnBrowse"));
    connect(m_apply, &QPushButton::clicked, this, GuardedSlot(this, &DAskUser::OnApply, "DAskUser: OnApply"));
}

void DAskUser::setVisible(bool visible)
{
    // setVisible may run many times; the flag limits the set-up to the first showing, so a later
    // one does not overwrite the user's text.
    if (visible && !m_initialised) {
        m_initialised = true;
        OnInitDialog();
        // Comes after OnInitDialog, which may resize the dialog for the caller's font, and before
        // the window appears, so it does not jump.
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("AskUser"), *this,
                                      PersistentWnd::Position | PersistentWnd::CheckMonitors);
    }
    QDialog::setVisible(visible);
}

// QDialog's accept and reject both end here, so the position is stored after OK and Cancel alike.
void DAskUser::done(int result)
{
    PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QStringLiteral("AskUser"), *this,
                               PersistentWnd::Position | PersistentWnd::CheckMonitors);
    QDialog::done(result);
}

// Prepares the controls from the members the caller has set, then remembers the starting answer
// for reject.
void DAskUser::OnInitDialog()
{
    QorWidgetTranslation::Translate(this, 1);
    // Set after the translation, so the caller's question replaces the placeholder and is not
    // itself translated by that call.
    m_questionLabel->setText(m_question);
    if (m_noCancel) {
        dialogkit::RemoveSystemMenu(*this);
        m_cancel->hide();
    }
    // A callback decides about both buttons and overrides the flags; without one the flags keep
    // the values they had.
    if (m_callback) {
        m_browseWanted = m_callback->WantBrowseButton();
        m_applyWanted = m_callback->WantApplyButton();
    }
    m_browse->setVisible(m_browseWanted != 0);
    m_apply->setVisible(m_applyWanted != 0);
    if (m_colour)
        dialogkit::SetTextColour(*m_questionLabel, *m_colour);
    // The layout grows the dialog to whatever the caller's font needs.
    if (m_font) {
        const QFont font = dialogkit::FontFrom(*m_font, this->font());
        for (QWidget* control :
             { static_cast<QWidget*>(m_questionLabel), static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_browse),
               static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_apply), static_cast<QWidget*>(m_cancel) })
            control->setFont(font);
        adjustSize();
    }
    UpdateData(false);
    // Reference for reject, which compares it with the last value applied.
    m_initialAnswer = m_answer;
    m_applied = false;
    m_edit->setFocus();
    m_edit->selectAll();
}

void DAskUser::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_ANSWER, m_answer);
}

// Moves the answer from the edit field to m_answer when save is true, and the other way when it is
// false. Each call uses a fresh exchange object, so an earlier failure does not carry over.
bool DAskUser::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

// Reads the field into m_answer first, so m_answer holds the typed text even when the check fails.
// Kinds other than integer and float pass unchecked. On failure the user has already seen a
// message when this returns false.
bool DAskUser::ValidateAnswer()
{
    UpdateData(true);
    if (m_answerKind == IntegerAnswer) {
        // Spaces are removed from a copy; m_answer keeps the text as typed, so a caller that
        // converts it must allow for them.
        const QString text = WithoutSpaces(m_answer);
        int value = 0;
        // The first test settles the form of the text, the second produces the number; both must
        // succeed before the range is looked at.
        if (!IsIntegerText(text) || !QorDDXFunctions::ScanInt(text, value)) {
            dialogkit::Message(QStringLiteral("Please enter a valid integer value."), Prompt::MB_OK);
            return false;
        }
        if (m_rangeCheck && !InRange(value, m_intMin, m_intMax)) {
            ShowRangeMessage(QStringLiteral("%s %d %s %d"), m_intMin, m_intMax);
            return false;
        }
    } else if (m_answerKind == FloatAnswer) {
        const QString text = WithoutSpaces(m_answer);
        double value = 0;
        if (text.isEmpty() || !StringHelper::IsValidNumString(text) || !QorDDXFunctions::ScanDouble(text, value)) {
            dialogkit::Message(QStringLiteral("Please enter a valid floating point value."), Prompt::MB_OK);
            return false;
        }
        if (m_rangeCheck && !InRange(value, m_floatMin, m_floatMax)) {
            ShowRangeMessage(QStringLiteral("%s %f %s %f"), m_floatMin, m_floatMax);
            return false;
        }
    }
    return true;
}

void DAskUser::OnBrowse()
{
    if (!m_callback || !m_browseWanted)
        return;
    // The callback works on a copy, so when it returns false neither the field nor m_answer
    // changes.
    QString answer = m_answer;
    if (m_callback->AskUserCallback_OnBrowse(answer)) {
        UpdateData(true);
        m_answer = answer;
        UpdateData(false);
    }
}

// Passes a valid answer to the callback while the dialog stays open.
void DAskUser::OnApply()
{
    if (!m_callback || !m_applyWanted || !ValidateAnswer())
        return;
    UpdateData(true);
    // An answer the callback turns down is not recorded, so reject will not try to undo it.
    if (m_callback->AskUserCallback_OnApply(m_answer)) {
        m_applied = true;
        m_lastApplied = m_answer;
    }
}

// An invalid answer keeps the dialog open, so the user can correct it after the message.
void DAskUser::accept()
{
    if (ValidateAnswer())
        QDialog::accept();
}

void DAskUser::reject()
{
    // What was tried with Apply is undone, so that Cancel leaves the caller's value as it was at opening.
    if (m_callback && m_callback->WantCancelToReApplyInitialAnswer() && m_applyWanted && m_applied
        && m_lastApplied != m_initialAnswer) {
        // Opened with 5 and applied with 8, Cancel sends 5 to the callback again. Had 5 been
        // applied last, nothing would be sent.
        m_answer = m_initialAnswer;
        UpdateData(false);
        if (m_callback->AskUserCallback_OnApply(m_answer)) {
            m_applied = true;
            m_lastApplied = m_answer;
        }
    }
    // The dialog closes whatever the callback answered.
    QDialog::reject();
}

// ---- DAskUserPullDown ----

DAskUserPullDown::DAskUserPullDown(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DAskUserPullDown"));
    setWindowTitle(QStringLiteral("Input"));
    m_questionLabel = WithId(new QLabel(QStringLiteral("Static"), this), IDC_QUESTION);
    m_questionLabel->setWordWrap(true);
    m_questionLabel->setMinimumWidth(300);
    m_combo = WithId(new QComboBox(this), IDC_CHOICES);
    const dialogkit::OkCancel buttons = dialogkit::OkCancelRow(*this);
    m_cancel = buttons.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_questionLabel);
    layout->addWidget(m_combo);
    layout->addLayout(buttons.row);
    // The lambda runs its work through CallHandler, under a name that identifies this handler.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        CallHandler(lcQorEventLoop, "DAskUserPullDown: OnSelectionChanged", [&] { OnSelectionChanged(index); });
    });
}

void DAskUserPullDown::setVisible(bool visible)
{
    if (visible && !m_initialised) {
        m_initialised = true;
        QorWidgetTranslation::Translate(this, 1);
        m_questionLabel->setText(m_question);
        // Adding items to an empty combo box selects the first one. With signals on,
        // OnSelectionChanged would store that entry in m_answer though the user chose nothing.
        const QSignalBlocker quiet(m_combo);
        m_combo->clear();
        m_combo->addItems(m_choices);
        m_combo->setCurrentIndex(-1); // the user picks; nothing is chosen for him
        if (m_noCancel) {
            dialogkit::RemoveSystemMenu(*this);
            m_cancel->hide();
        }
        PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QStringLiteral("AskUserPullDown"), *this,
                                      PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::ShowState
                                          | PersistentWnd::CheckMonitors);
    }
    QDialog::setVisible(visible);
}

// Unlike DAskUser, this dialog also stores its size and show state; the flags match those used to
// restore it in setVisible.
void DAskUserPullDown::done(int result)
{
    PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QStringLiteral("AskUserPullDown"), *this,
                               PersistentWnd::Position | PersistentWnd::Size | PersistentWnd::ShowState
                                   | PersistentWnd::CheckMonitors);
    QDialog::done(result);
}

// Stores the choice at once, not on OK, so m_answer may have changed even after Cancel; callers
// must go by the dialog's result. An index of -1 means no selection and leaves m_answer alone.
void DAskUserPullDown::OnSelectionChanged(int index)
{
    if (index >= 0)
        m_answer = m_combo->itemText(index);
}

// The list starts without a selection, so OK is refused until one is made. m_answer is already up
// to date by then.
void DAskUserPullDown::accept()
{
    if (m_combo->currentIndex() < 0) {
        dialogkit::Message(QStringLiteral("Make a selection or Cancel"), Prompt::MB_OK);
        return;
    }
    QDialog::accept();
}
