/*
 * Asks in two steps within one window whether the diagnostic file may be submitted and who is
 * sending it. The constructor builds both steps, and ShowContactFields switches between the
 * question and the contact form. OnOk copies the entered texts into members, which the caller
 * reads after exec() has returned Accepted. No and Cancel both return Rejected, on which
 * COstrelDlg deletes the dump.
 */
#include "ostrel/DInfo.h"

#include "platform/Prompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// With autoDefault off, Enter in one of the line edits does not press a button of the dialog.
QPushButton* InfoButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}
} // namespace

DInfo::DInfo(const QString& applicationName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Application Error"));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    // The parts are added in their order on screen. They must all exist before ShowContactFields,
    // which uses the pointers they set.
    layout->addLayout(createApplicationRow(applicationName));
    m_question = new QLabel(QStringLiteral("Submit a Diagnostic File to Support?"), this);
    layout->addWidget(m_question);
    layout->addLayout(createYesNoRow());
    layout->addWidget(createContactGroup());
    layout->addWidget(createAdditionalGroup());
    layout->addWidget(createOkCancelRow());

    // Opens showing only the question: the dialog ends below the Yes/No row.
    ShowContactFields(false);
}

// Returns a bare layout, which belongs to the dialog once the constructor adds it; the labels get
// the dialog as parent at once.
QHBoxLayout* DInfo::createApplicationRow(const QString& applicationName)
{
    auto* application = new QHBoxLayout;
    application->addWidget(new QLabel(QStringLiteral("Application:"), this));
    auto* name = new QLabel(applicationName, this);
    name->setObjectName(QStringLiteral("application"));
    application->addWidget(name, 1);
    return application;
}

// The buttons are kept as members because a layout cannot be hidden as a whole: ShowContactFields
// hides them one by one.
QHBoxLayout* DInfo::createYesNoRow()
{
    auto* yesNo = new QHBoxLayout;
    m_yes = InfoButton(QStringLiteral("Yes"), "yes", this);
    m_no = InfoButton(QStringLiteral("No"), "no", this);
    yesNo->addStretch();
    yesNo->addWidget(m_yes);
    yesNo->addWidget(m_no);
    connect(m_yes, &QPushButton::clicked, this, &DInfo::OnYes);
    connect(m_no, &QPushButton::clicked, this, &DInfo::OnNo);
    return yesNo;
}

QGroupBox* DInfo::createContactGroup()
{
    // Hiding the group box hides the fields inside it, so the group is what ShowContactFields
    // needs.
    m_contact = new QGroupBox(QStringLiteral("Contact Info"), this);
    auto* contact = new QFormLayout(m_contact);
    m_name = new QLineEdit(m_contact);
    m_name->setObjectName(QStringLiteral("name"));
    m_email = new QLineEdit(m_contact);
    m_email->setObjectName(QStringLiteral("email"));
    contact->addRow(QStringLiteral("Name"), m_name);
    contact->addRow(QStringLiteral("Email"), m_email);
    return m_contact;
}

QGroupBox* DInfo::createAdditionalGroup()
{
    m_additional = new QGroupBox(QStringLiteral("Additional Info"), this);
    auto* additional = new QVBoxLayout(m_additional);
    auto* help = new QLabel(QStringLiteral("Please describe what you were doing when the problem occurred and provide "
                                           "hardware information if applicable (for example model/serial/firmware "
                                           "version)."),
                            m_additional);
    help->setWordWrap(true);
    additional->addWidget(help);
    m_info = new QPlainTextEdit(m_additional);
    m_info->setObjectName(QStringLiteral("info"));
    additional->addWidget(m_info);
    return m_additional;
}

QWidget* DInfo::createOkCancelRow()
{
    // A widget rather than a plain layout, so that the row can be hidden with one call.
    m_okCancel = new QWidget(this);
    auto* okCancel = new QHBoxLayout(m_okCancel);
    // Without this the nested layout's own margins would indent the row against the parts above.
    okCancel->setContentsMargins(0, 0, 0, 0);
    auto* ok = InfoButton(QStringLiteral("OK"), "ok", m_okCancel);
    auto* cancel = InfoButton(QStringLiteral("Cancel"), "cancel", m_okCancel);
    okCancel->addStretch();
    okCancel->addWidget(ok);
    okCancel->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &DInfo::OnOk);
    connect(cancel, &QPushButton::clicked, this, &DInfo::OnCancel);
    return m_okCancel;
}

// The question with its Yes/No row and the contact form are never visible together: show picks one
// of the two.
void DInfo::ShowContactFields(bool show)
{
    m_question->setVisible(!show);
    m_yes->setVisible(!show);
    m_no->setVisible(!show);
    m_contact->setVisible(show);
    m_additional->setVisible(show);
    m_okCancel->setVisible(show);
    // Refits the window to the widgets now visible; it grows when the form replaces the question.
    adjustSize();
}

void DInfo::OnYes()
{
    ShowContactFields(true);
    m_name->setFocus();
}

void DInfo::OnNo()
{
    done(QDialog::Rejected);
}

void DInfo::OnOk()
{
    // Copied before the check, so the accessors hold the texts of the last OK even if it was
    // turned down. They are meant to be read after Accepted.
    m_contactName = m_name->text();
    m_contactEmail = m_email->text();
    m_additionalInfo = m_info->toPlainText();
    // Tests for empty text and nothing more: a blank counts as content, and the form of the e-mail
    // address is not examined.
    if (!m_contactName.isEmpty() && !m_contactEmail.isEmpty() && !m_additionalInfo.isEmpty()) {
        done(QDialog::Accepted);
        return;
    }
    // The dialog stays open with its texts, so the user can complete them and press OK again.
    QorPrompts::Instance().MessageBox(QStringLiteral("Please provide the requested information."), windowTitle(),
                                      Prompt::MB_OK | Prompt::MB_ICONWARNING);
}

void DInfo::OnCancel()
{
    done(QDialog::Rejected);
}

// QDialog also calls reject() when the window is closed, so the close box does nothing either. For
// the same reason OnNo and OnCancel must call done() themselves.
void DInfo::reject() {}

void DInfo::keyPressEvent(QKeyEvent* event)
{
    // Enter starts a new line in the description (which takes it itself) and does nothing anywhere else.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
