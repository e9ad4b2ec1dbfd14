#pragma once
// The reporter's main dialog "Application Error - Collecting diagnostic info...": animates a progress bar while a
// worker thread writes the dump and releases the failed process, then shows the result and, unless silent, asks
// the user for contact details through the contact dialog.
#include <QDialog>
#include <thread>

class OstrelReport;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class COstrelDlg : public QDialog
{
    Q_OBJECT
public:
    COstrelDlg(OstrelReport& report, bool silent, const QString& processName, QWidget* parent = nullptr);
    ~COstrelDlg() override;

    // Shows the dialog and returns when a button has ended it, with its result. Not exec(): the dialog hides
    // itself while the contact dialog runs, which would end exec()'s loop.
    int Run();

    // The page the "Send to Support" button opens: the setting "SupportUploadPage" of the program.
    static QString SupportUploadPage();

public slots:
    void OnClose();
    void OnOpenDiagnosticDirectory();
    void OnSendToSupport();
    // The window's close box and Escape do nothing: only the buttons end the program.
    void reject() override;

private slots:
    void OnBringToFront();
    void OnWorkerDone(bool written);
    void OnDumpWritten();

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Worker();
    void JoinWorker();

    OstrelReport& m_report;
    bool m_silent;
    QString m_processName;
    QProgressBar* m_progress;
    QPlainTextEdit* m_log;
    QPushButton* m_abort;
    QPushButton* m_openDirectory;
    QPushButton* m_close;
    QPushButton* m_sendToSupport;
    QLabel* m_status;
    int m_animation = 0;
    int m_timer = 0;
    std::thread m_worker;
};
