#pragma once
// The dialog data exchange context: which way the values go (controls to variables when saving and validating,
// variables to controls otherwise), the dialog whose controls take part, and whether the exchange has failed.
// Controls are found by their control identifier (SetControlId). A failed exchange puts the focus back on the
// control that failed and every later exchange call of the same pass does nothing, as the class library's
// exchange stops at the first failure.
#include <QString>

class QWidget;

class QorDataExchange
{
public:
    QorDataExchange(QWidget& dialog, bool saveAndValidate) : m_dialog(dialog), m_bSaveAndValidate(saveAndValidate) {}

    // The control with that identifier among the dialog's descendants (null when there is none); it becomes the
    // control a failure refers to.
    QWidget* PrepareCtrl(int controlId);
    // Marks the exchange failed and gives the focus back to the last prepared control.
    void Fail();
    bool Failed() const { return m_failed; }
    QWidget& Dialog() const { return m_dialog; }

    static void SetControlId(QWidget& control, int controlId);
    static int ControlId(const QWidget& control);
    static QWidget* FindControl(const QWidget& dialog, int controlId);
    // The text of an edit field, label, button or text box; empty for other widgets.
    static QString ControlText(const QWidget& control);
    // Sets it only when it differs from the present text.
    static void SetControlText(QWidget& control, const QString& text);

private:
    QWidget& m_dialog;
    QWidget* m_lastControl = nullptr;
    bool m_failed = false;

public:
    const bool m_bSaveAndValidate;
};
