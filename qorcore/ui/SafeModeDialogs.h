#pragma once
// The windows of text file safe mode: the modal "Please Wait..." display that runs an operation and can cancel
// it, and the File Recovery dialog that lists the recovery copies a session left behind.
#include "qorcore/foundation/SafeModeSession.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

class DTextFileContainerModalProgress : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21045, IDC_CANCEL = 2, IDC_PROGRESS = 8199, IDC_MESSAGE = 8200 };
    static constexpr int kBarTimerMs = 200;
    static constexpr int kPollMs = 100;

    // Starts the operation when shown and closes once it has ended; a cancel waits for that end too.
    explicit DTextFileContainerModalProgress(SafeModeOperation& operation, QWidget* parent = nullptr);

public slots:
    void reject() override;
    void OnCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnBarTimer();
    void OnPoll();

    SafeModeOperation& m_operation;
    QProgressBar* m_bar;
    QLabel* m_message;
    QPushButton* m_cancel;
    QTimer* m_barTimer;
    QTimer* m_pollTimer;
    int m_barCounter = 0;
    bool m_cancelled = false;
};

class DFileRecovery : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21044, IDOK = 1, IDC_FILES = 8196, IDC_VIEW_DIRECTORY = 8197, IDC_OPEN_FILE = 8198 };

    DFileRecovery(const QString& sessionFolder, const QStringList& files, bool allowOpening,
                  QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    void OnViewDirectory();
    // Opens a copy of the selected file, so the recovery copy itself is never changed.
    void OnOpenSelectedFile();
    // Copies the selected file into a fresh folder; the copy's path, or empty when none is selected or the copy
    // failed.
    QString MakeCopyOfSelectedFile() const;

private:
    QString m_sessionFolder;
    QListWidget* m_list;
    QPushButton* m_open;
};

// Makes safe-mode operations on the user-interface thread run behind the progress display, and the end of a
// session with copies left offer the File Recovery dialog.
void InstallSafeModeDialogs();
