#pragma once
// Small ready-made dialogs: a severe warning to confirm, a high and low tolerance, a message the user can
// silence for good, and the folder picker.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QorDataExchange;
class Tolerance;

// A warning the user confirms with OK (modal result OK) or refuses with Cancel.
class DSevereWarning : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21022, IDC_TEXT = 8001 };
    explicit DSevereWarning(QWidget* parent = nullptr);
    QString m_message;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_text = nullptr;
};

// The high and low limits of a tolerance band, each switched on or off. OK refuses a low limit above the high one
// while both are on.
class DTolerance : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21038, IDC_HIGH_ON = 8135, IDC_LOW_ON = 8136, IDC_HIGH = 8045, IDC_LOW = 8046 };
    explicit DTolerance(QWidget* parent = nullptr);

    int m_highOn = 0;
    double m_high = 0;
    int m_lowOn = 0;
    double m_low = 0;

    // Edits the band's limits and flags; true (and the band changed) when the dialog closed with OK.
    static bool EditTolerance(Tolerance& tolerance, QWidget* parent = nullptr);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool UpdateData(bool save);
    void DoDataExchange(QorDataExchange& dx);
    QCheckBox* m_highCheck = nullptr;
    QCheckBox* m_lowCheck = nullptr;
};

// A message with a check box "Display this message each time"; once the user clears it and presses OK, the
// message is not shown again for that key (profile section "WarnOnce"). The owner asks IsWarnOnlyOnce first.
class DWarnOnce : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21020, IDC_MESSAGE = 8045, IDC_DISPLAY_EACH_TIME = 8066 };
    explicit DWarnOnce(const QString& key, QWidget* parent = nullptr);

    int IsWarnOnlyOnce() const;
    void SetWarnOnceStatus(int warnOnlyOnce);

    QString m_message;
    int m_displayEachTime = 1;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_key;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_check = nullptr;
};

// The folder picker.
class DirChooser
{
public:
    virtual ~DirChooser() = default;
    // 1 (OK) with the chosen folder, or 2 (cancel). A null title returns 2 without showing anything.
    int DoModal(const QString* title, QWidget* owner);
    QString GetSelectedDir() const { return m_selected; }

private:
    QString m_selected;
};
