#pragma once
// The process's error window: every text given to QorError is added to its list, newest last and selected, so a
// run of errors reads as one log instead of a stack of boxes. The list can be saved to a text file. The window
// exists from the first error until the user closes it (it then deletes itself); the next error opens a new one.
#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;

class DQorError : public QDialog
{
    Q_OBJECT
public:
    enum : int { IDD = 21017, IDC_CLOSE = 2, IDC_SAVE = 8022, IDC_LIST = 8028 };
    // More lines than this and the list starts over.
    static constexpr int kMaxLines = 2000;

    explicit DQorError(QWidget* parent = nullptr);
    ~DQorError() override;

    // Adds the text as the last line and selects it.
    void PostError(const QString& text);
    // Asks for a file and writes the list to it, one line each.
    void OnSaveToFile();
    // Writes the list to that file; false when it cannot be written.
    bool WriteToFile(const QString& path) const;

    QListWidget* List() const { return m_list; }

    // The open error window, or null.
    static DQorError* Current();
    // Makes QorError show its texts in the error window (in a widget application on its thread; elsewhere they go
    // to the prompts as before).
    static void InstallAsErrorHandler();

private:
    QListWidget* m_list;
    QPushButton* m_close;
    QPushButton* m_save;
};

// The one open error window (null when none).
extern QPointer<DQorError> pQorError;
