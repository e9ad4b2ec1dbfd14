/*
 * Finds a dialog's controls by a number stored on each widget as a dynamic property, and reads or
 * writes their text whatever their kind. SetControlId must have tagged a control before
 * PrepareCtrl can find it. PrepareCtrl also remembers the control, so that Fail can lead the user
 * back to it.
 */
#include "qorcore/ui/QorDataExchange.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

namespace {
constexpr const char* kControlIdProperty = "qorControlId";
}

QWidget* QorDataExchange::PrepareCtrl(int controlId)
{
    m_lastControl = FindControl(m_dialog, controlId);
    return m_lastControl;
}

// Selecting the whole text of a line edit lets the user type over the bad entry. When the last
// search found nothing, only the flag is set.
void QorDataExchange::Fail()
{
    m_failed = true;
    if (m_lastControl) {
        m_lastControl->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl))
            edit->selectAll();
    }
}

void QorDataExchange::SetControlId(QWidget& control, int controlId)
{
    control.setProperty(kControlIdProperty, controlId);
}

// Gives 0 for a widget without a number, which looks the same as a stored 0.
int QorDataExchange::ControlId(const QWidget& control)
{
    bool ok = false;
    const int id = control.property(kControlIdProperty).toInt(&ok);
    return ok ? id : 0;
}

QWidget* QorDataExchange::FindControl(const QWidget& dialog, int controlId)
{
    const auto children = dialog.findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant id = child->property(kControlIdProperty);
        // A widget without the property converts to 0 as well, so isValid keeps a search for 0
        // from matching it.
        if (id.isValid() && id.toInt() == controlId)
            return child;
    }
    return nullptr;
}

QString QorDataExchange::ControlText(const QWidget& control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(&control))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(&control))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(&control))
        return rich->toPlainText();
    return QString();
}

void QorDataExchange::SetControlText(QWidget& control, const QString& text)
{
    // Setting equal text again would move a line edit's cursor and clear its selection and undo
    // history.
    if (ControlText(control) == text)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(&control))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(&control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(&control))
        button->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&control))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(&control))
        rich->setPlainText(text);
}
