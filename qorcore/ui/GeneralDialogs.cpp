/*
 * Builds three small modal dialogs in code and wraps a folder picker. Each dialog creates its
 * controls in the constructor and fills them from its members only in showEvent, after
 * translation, so callers set the members between construction and showing. The tolerance and
 * warn-once dialogs read the controls back in accept, and the tolerance editor can refuse to close
 * there. The warn-once answer is kept in the profile under the caller's key; the other results
 * stay in members or go back to the caller.
 */
#include "qorcore/ui/GeneralDialogs.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/math/Tolerance.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "qorcore/ui/WindowHelpers.h"

#include "platform/Prompts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

// ---- DSevereWarning ----

DSevereWarning::DSevereWarning(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DSevereWarning"));
    setWindowTitle(QStringLiteral("Warning!"));
    m_text = dialogkit::WithId(new QLabel(this), IDC_TEXT);
    m_text->setWordWrap(true);
    m_text->setMinimumSize(420, 160);
    m_text->setAlignment(Qt::AlignCenter);
    // A warning that is hard to overlook: large, bold and red.
    QFont font = m_text->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    m_text->setFont(font);
    // The low byte is the red part here, so 0x0000C0 gives a dark red; read as RRGGBB it would be
    // blue.
    dialogkit::SetTextColour(*m_text, 0x0000C0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
}

void DSevereWarning::showEvent(QShowEvent* event)
{
    QorWidgetTranslation::Translate(this, 1);
    // Set after translation, so the caller's message is what shows whatever translation did to the
    // label.
    m_text->setText(m_message);
    QDialog::showEvent(event);
}

// ---- DTolerance ----

DTolerance::DTolerance(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DTolerance"));
    setWindowTitle(QStringLiteral("Tolerance"));
    m_highCheck = WithId(new QCheckBox(this), IDC_HIGH_ON);
    m_lowCheck = WithId(new QCheckBox(this), IDC_LOW_ON);
    auto* high = WithId(new QLineEdit(this), IDC_HIGH);
    auto* low = WithId(new QLineEdit(this), IDC_LOW);
    connect(m_highCheck, &QCheckBox::toggled, high, &QWidget::setEnabled);
    connect(m_lowCheck, &QCheckBox::toggled, low, &QWidget::setEnabled);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("High Tolerance"), this), 0, 0);
    grid->addWidget(m_highCheck, 0, 1);
    grid->addWidget(high, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Low Tolerance"), this), 1, 0);
    grid->addWidget(m_lowCheck, 1, 1);
    grid->addWidget(low, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);
}

// Moves values both ways, with the direction taken from the exchange object. The texts are
// exchanged even when their box is off, so an inactive limit keeps its number.
void DTolerance::DoDataExchange(QorDataExchange& dx)
{
    if (dx.m_bSaveAndValidate) {
        m_highOn = m_highCheck->isChecked() ? 1 : 0;
        m_lowOn = m_lowCheck->isChecked() ? 1 : 0;
    } else {
        m_highCheck->setChecked(m_highOn != 0);
        m_lowCheck->setChecked(m_lowOn != 0);
        // Needed besides the toggled connections: setChecked emits nothing when the state does not
        // change. With m_highOn 0 on a box that is still unchecked, the edit would otherwise stay
        // enabled as it was built.
        QorDataExchange::FindControl(*this, IDC_HIGH)->setEnabled(m_highOn != 0);
        QorDataExchange::FindControl(*this, IDC_LOW)->setEnabled(m_lowOn != 0);
    }
    QorDDXFunctions::DDX_TextQor(dx, IDC_HIGH, m_high);
    QorDDXFunctions::DDX_TextQor(dx, IDC_LOW, m_low);
}

// False means the exchange failed. On a save the flags have already been overwritten by then, so
// the members count as a result only once the dialog is accepted.
bool DTolerance::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void DTolerance::showEvent(QShowEvent* event)
{
    QorWidgetTranslation::Translate(this, 1);
    UpdateData(false);
    QDialog::showEvent(event);
}

void DTolerance::accept()
{
    if (!UpdateData(true))
        return;
    // The limits are compared only when both are active, and equal ones pass: low 0.5 with high
    // 0.5 closes the dialog, low 0.6 with high 0.5 keeps it open.
    if (m_highOn && m_lowOn && m_low > m_high) {
        dialogkit::Message(QStringLiteral("Low Tolerance exceeds High Tolerance.  Please Fix!"), Prompt::MB_OK);
        return;
    }
    QDialog::accept();
}

// Edits copies held by the dialog, so the caller's tolerance stays untouched unless the user
// accepts; true means both limits and their active flags were written back.
bool DTolerance::EditTolerance(Tolerance& tolerance, QWidget* parent)
{
    DTolerance dialog(parent);
    dialog.m_high = tolerance.GetHigh();
    dialog.m_highOn = tolerance.IsHighActive();
    dialog.m_low = tolerance.GetLow();
    dialog.m_lowOn = tolerance.IsLowActive();
    dialogkit::UseLanguageFont(dialog, IDD);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    tolerance.SetHigh(dialog.m_high, dialog.m_highOn);
    tolerance.SetLow(dialog.m_low, dialog.m_lowOn);
    return true;
}

// ---- DWarnOnce ----

DWarnOnce::DWarnOnce(const QString& key, QWidget* parent) : QDialog(parent), m_key(key)
{
    setObjectName(QStringLiteral("DWarnOnce"));
    setWindowTitle(QStringLiteral("Message Dialog"));
    m_text = dialogkit::WithId(new QPlainTextEdit(this), IDC_MESSAGE);
    m_text->setReadOnly(true);
    m_text->setMinimumSize(460, 100);
    m_check =
        dialogkit::WithId(new QCheckBox(QStringLiteral("Display this message each time"), this), IDC_DISPLAY_EACH_TIME);
    auto* ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DWarnOnce::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_check, 0, Qt::AlignHCenter);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

// A key never stored, or no profile at all, reads as 0, meaning the message is displayed each
// time. Showing the dialog does not consult this to suppress itself; the caller has to ask first.
int DWarnOnce::IsWarnOnlyOnce() const
{
    const auto profile = dialogkit::Profile(QStringLiteral("WarnOnce"));
    return profile && profile->value(m_key, 0).toInt() != 0 ? 1 : 0;
}

void DWarnOnce::SetWarnOnceStatus(int warnOnlyOnce)
{
    // Without a profile the choice is silently dropped.
    if (const auto profile = dialogkit::Profile(QStringLiteral("WarnOnce")))
        profile->setValue(m_key, warnOnlyOnce);
}

void DWarnOnce::showEvent(QShowEvent* event)
{
    QorWidgetTranslation::Translate(this, 1);
    m_text->setPlainText(m_message);
    // The box is the inverse of the stored flag: stored 1 gives an unchecked box, and a new key
    // starts checked.
    m_displayEachTime = IsWarnOnlyOnce() ? 0 : 1;
    m_check->setChecked(m_displayEachTime != 0);
    QDialog::showEvent(event);
}

void DWarnOnce::accept()
{
    m_displayEachTime = m_check->isChecked() ? 1 : 0;
    // Inverts back for storage. Only accept gets here, so leaving the dialog with Escape keeps the
    // earlier setting.
    SetWarnOnceStatus(m_displayEachTime ? 0 : 1);
    QDialog::accept();
}

// ---- DirChooser ----

int DirChooser::DoModal(const QString* title, QWidget* owner)
{
    // Cleared before any early return, so a cancelled run cannot leave the path of an earlier one
    // behind.
    m_selected.clear();
    if (!title)
        return 2;
    // The toolkit's one folder dialog, which never opens where nobody could answer it. Only a folder of the file
    // system counts as a choice.
    QString folder;
    // A null title or a refused choice returns 2, and 1 is returned only with m_selected filled.
    // The folder is tested only after the chooser succeeded.
    if (!DirectoryChooser(owner, *title, folder) || !QFileInfo(folder).isDir())
        return 2;
    m_selected = folder;
    return 1;
}
