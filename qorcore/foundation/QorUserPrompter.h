#pragma once
// What asks the user for a value, a text or a choice, asks to confirm a dangerous step, or shows a notice that
// disappears by itself. The user-interface toolkit registers its dialogs as the form to use when a widget
// application runs; without a widget application (or without the toolkit) every question is answered with Cancel,
// so a program without a display never waits on a window. Tests install the scripted form.
#include "platform/Types.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class AskUserCallback;

// A font as the dialogs take it: face name, height (negative: character height in pixels) and weight (400
// normal, 700 bold). Plain data, so headless programs can pass fonts without a graphical application.
struct QorFontDescription
{
    QString faceName;
    int height = 0;
    int weight = 400;
    bool italic = false;
};

struct UserQuestion
{
    enum Kind { Text = 0, Integer = 1, FloatingPoint = 2, PullDown = 3, SevereWarning = 4 };

    Kind kind = Text;
    QString prompt;
    QString initialAnswer;          // the current value as text, or the current selection
    bool mustAnswer = false;        // no Cancel button and no system menu
    bool limitsOn = false;
    double minimum = 0;
    double maximum = 0;
    QStringList choices;            // pull-down choices
    AskUserCallback* callback = nullptr;
    const COLORREF* colour = nullptr;
    const QorFontDescription* font = nullptr;
};

struct TimedNotice
{
    QStringList lines;
    unsigned duration = 0;          // seconds; 0: the notice stays until OK
    COLORREF colour = 0;
    QorFontDescription font;
};

class QorUserPrompter
{
public:
    virtual ~QorUserPrompter() = default;
    // Runs the question; true when the user closed it with OK, answer then holds the text entered or chosen.
    virtual bool Ask(const UserQuestion& question, QString& answer) = 0;
    virtual void ShowTimedNotice(const TimedNotice& notice) = 0;

    // The process's prompter: the one installed, else the one the widget factory makes (it makes none without a
    // widget application), else the headless one.
    static QorUserPrompter& Instance();
    // Installs a prompter and returns the previous one (null when none was installed).
    static std::unique_ptr<QorUserPrompter> Install(std::unique_ptr<QorUserPrompter> prompter);
    // What Instance falls back to before anything is installed; the toolkit registers its dialogs here.
    using WidgetFactory = std::unique_ptr<QorUserPrompter> (*)();
    static void SetWidgetFactory(WidgetFactory factory);
};

// Headless: every question is written to standard error and cancelled; notices are written to standard error.
class HeadlessUserPrompter : public QorUserPrompter
{
public:
    bool Ask(const UserQuestion& question, QString& answer) override;
    void ShowTimedNotice(const TimedNotice& notice) override;
};

// Answers from a script, for tests: each queued answer is (OK, text); with none left the question is cancelled.
// Every question and notice is recorded.
class ScriptedUserPrompter : public QorUserPrompter
{
public:
    void QueueAnswer(bool ok, const QString& text = QString());
    bool Ask(const UserQuestion& question, QString& answer) override;
    void ShowTimedNotice(const TimedNotice& notice) override;
    std::vector<UserQuestion> questions() const;
    std::vector<TimedNotice> notices() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::pair<bool, QString>> m_answers;
    std::vector<UserQuestion> m_questions;
    std::vector<TimedNotice> m_notices;
};
