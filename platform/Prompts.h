#pragma once
// One interface for everything that asks the user: message boxes, yes/no questions and file choices. Programs
// with windows answer through Qt dialogs; tests and headless runs through scripted answers.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Prompt {
// Button sets, icons and default buttons of a message box, and the answers, with the class library's numbers.
enum Type : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
};
enum Answer : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// The answer of the default button of a box of that type.
int DefaultAnswer(unsigned type);
} // namespace Prompt

struct FileChoice
{
    bool open = true;              // open (true) or save as (false)
    QString title;
    QString filter;                // "Text files (*.txt);;All files (*)"
    QString initialPath;
    bool multiple = false;
};

class QorPrompts
{
public:
    virtual ~QorPrompts() = default;
    // Shows a message box and returns the button pressed (Prompt::Answer).
    virtual int MessageBox(const QString& text, const QString& caption, unsigned type) = 0;
    // Asks for one or more files; false when the user cancelled.
    virtual bool ChooseFile(const FileChoice& choice, QStringList& chosen) = 0;

    bool AskYesNo(const QString& question, const QString& caption = {})
    {
        return MessageBox(question, caption, Prompt::MB_YESNO | Prompt::MB_ICONQUESTION) == Prompt::IDYES;
    }

    // The process's prompts: the one installed, else Qt dialogs when a widget application runs, else the
    // headless form that answers every box with its default button and chooses no file.
    static QorPrompts& Instance();
    // Installs prompts for the process and returns the previous ones (null when none was installed).
    static std::unique_ptr<QorPrompts> Install(std::unique_ptr<QorPrompts> prompts);
};

// Headless prompts: each box is written to standard error and answered by its default button; no file is chosen.
class HeadlessPrompts : public QorPrompts
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    bool ChooseFile(const FileChoice& choice, QStringList& chosen) override;
};

// Prompts answered from a script, for tests: answers are taken in order; when none is left the default button is
// pressed and no file is chosen. Every box shown is recorded.
class ScriptedPrompts : public QorPrompts
{
public:
    struct Shown
    {
        QString text;
        QString caption;
        unsigned type;
    };

    void QueueAnswer(int answer);
    void QueueFiles(QStringList files);     // an empty list means "cancelled"
    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    bool ChooseFile(const FileChoice& choice, QStringList& chosen) override;
    std::vector<Shown> shown() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::deque<int> m_answers;
    std::deque<QStringList> m_files;
    std::vector<Shown> m_shown;
};

// Qt message boxes and file dialogs, for programs with a widget application.
class WidgetPrompts : public QorPrompts
{
public:
    int MessageBox(const QString& text, const QString& caption, unsigned type) override;
    bool ChooseFile(const FileChoice& choice, QStringList& chosen) override;
};
