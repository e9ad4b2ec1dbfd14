#pragma once
// The contact dialog "Application Error": asks whether to submit the diagnostic file and, when the user says yes,
// for name, e-mail and a description, all three required.
#include <QDialog>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class DInfo : public QDialog
{
    Q_OBJECT
public:
    explicit DInfo(const QString& applicationName, QWidget* parent = nullptr);

    QString ContactName() const { return m_contactName; }
    QString ContactEmail() const { return m_contactEmail; }
    QString AdditionalInfo() const { return m_additionalInfo; }

public slots:
    void OnYes();
    void OnNo();
    void OnOk();
    void OnCancel();
    // Escape does not close the dialog: only its buttons do.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The constructor's parts, top to bottom.
    QHBoxLayout* createApplicationRow(const QString& applicationName);
    QHBoxLayout* createYesNoRow();
    QGroupBox* createContactGroup();
    QGroupBox* createAdditionalGroup();
    QWidget* createOkCancelRow();
    void ShowContactFields(bool show);

    QLabel* m_question;
    QPushButton* m_yes;
    QPushButton* m_no;
    QGroupBox* m_contact;
    QLineEdit* m_name;
    QLineEdit* m_email;
    QGroupBox* m_additional;
    QPlainTextEdit* m_info;
    QWidget* m_okCancel;
    QString m_contactName;
    QString m_contactEmail;
    QString m_additionalInfo;
};
