/*
 * Answers message boxes and file choices in one of three ways: by rule with a line on standard
 * error, from queued script entries, or with Qt dialogs. Instance() picks a form when none is
 * installed and keeps it until Install replaces it. DefaultAnswer is the fallback that all three
 * share for message boxes. The Qt form runs its dialogs on the application's thread and blocks the
 * caller until they end.
 */
#include "platform/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <cstdio>

// The button set is in the low four bits and the default button in bits 8 to 11: MB_YESNO |
// MB_DEFBUTTON2 is 0x104, so row 4, column 1, which is IDNO.
int Prompt::DefaultAnswer(unsigned type)
{
    // One row for each button set, in the order of the MB_ numbers. Sets with fewer than three
    // buttons repeat their last one, so every column holds an answer.
    static const int buttons[6][3] = {
        { IDOK, IDOK, IDOK },      { IDOK, IDCANCEL, IDCANCEL }, { IDABORT, IDRETRY, IDIGNORE },
        { IDYES, IDNO, IDCANCEL }, { IDYES, IDNO, IDNO },        { IDRETRY, IDCANCEL, IDCANCEL },
    };
    const unsigned set = type & MB_TYPEMASK;
    const unsigned def = (type & MB_DEFMASK) >> 8;
    if (set > 5)
        return IDOK;
    return buttons[set][def > 2 ? 0 : def];
}

namespace {

std::mutex& instanceLock()
{
    static std::mutex m;
    return m;
}

// Only to be touched with instanceLock() held.
std::unique_ptr<QorPrompts>& installed()
{
    static std::unique_ptr<QorPrompts> p;
    return p;
}

} // namespace

// The kind of application is looked at only when nothing is installed, so a first call made before
// the QApplication exists settles on the headless form until Install is called.
QorPrompts& QorPrompts::Instance()
{
    std::lock_guard<std::mutex> guard(instanceLock());
    if (!installed()) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            installed() = std::make_unique<WidgetPrompts>();
        else
            installed() = std::make_unique<HeadlessPrompts>();
    }
    return *installed();
}

// Installing null makes the next Instance() choose again. References handed out earlier still
// point to the previous object, so the returned pointer must be kept while they are in use.
std::unique_ptr<QorPrompts> QorPrompts::Install(std::unique_ptr<QorPrompts> prompts)
{
    std::lock_guard<std::mutex> guard(instanceLock());
    std::unique_ptr<QorPrompts> previous = std::move(installed());
    installed() = std::move(prompts);
    return previous;
}

int HeadlessPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    const QByteArray line = (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    return Prompt::DefaultAnswer(type);
}

bool HeadlessPrompts::ChooseFile(const FileChoice&, QStringList& chosen)
{
    chosen.clear();
    return false;
}

void ScriptedPrompts::QueueAnswer(int answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.push_back(answer);
}

void ScriptedPrompts::QueueFiles(QStringList files)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_files.push_back(std::move(files));
}

// The box is recorded and its answer taken under one lock, so boxes from several threads get their
// answers in the order they are recorded. AskYesNo comes through here too and uses up an answer.
int ScriptedPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_shown.push_back({ text, caption, type });
    if (m_answers.empty())
        return Prompt::DefaultAnswer(type);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

bool ScriptedPrompts::ChooseFile(const FileChoice&, QStringList& chosen)
{
    std::lock_guard<std::mutex> guard(m_lock);
    chosen.clear();
    if (m_files.empty())
        return false;
    chosen = m_files.front();
    m_files.pop_front();
    // The entry is used up even when it is an empty list, which then reports a cancelled choice.
    return !chosen.isEmpty();
}

std::vector<ScriptedPrompts::Shown> ScriptedPrompts::shown() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_shown;
}

void ScriptedPrompts::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.clear();
    m_files.clear();
    m_shown.clear();
}

namespace {

// Runs f on the thread of the application object, waiting for it, so that dialogs open on the GUI thread.
template <class F>
void onGuiThread(F&& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking call queued to the current thread would deadlock, so f runs directly there, as it
    // does when no application object exists. A caller on another thread waits, so it must hold no
    // lock the GUI thread may need.
    if (!app || QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

} // namespace

int WidgetPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    using namespace Prompt;
    int result = DefaultAnswer(type);
    onGuiThread([&] {
        QMessageBox box;
        box.setText(text);
        box.setWindowTitle(caption.isEmpty() ? QCoreApplication::applicationName() : caption);
        switch (type & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct B
        {
            QMessageBox::StandardButton button;
            int answer;
        };
        // Pairs each Qt button with its answer, in the order that the default button's number
        // counts them.
        std::vector<B> buttons;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = { { QMessageBox::Ok, IDOK }, { QMessageBox::Cancel, IDCANCEL } }; break;
        case MB_ABORTRETRYIGNORE:
            buttons = { { QMessageBox::Abort, IDABORT },
                        { QMessageBox::Retry, IDRETRY },
                        { QMessageBox::Ignore, IDIGNORE } };
            break;
        case MB_YESNOCANCEL:
            buttons = { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO }, { QMessageBox::Cancel, IDCANCEL } };
            break;
        case MB_YESNO: buttons = { { QMessageBox::Yes, IDYES }, { QMessageBox::No, IDNO } }; break;
        case MB_RETRYCANCEL: buttons = { { QMessageBox::Retry, IDRETRY }, { QMessageBox::Cancel, IDCANCEL } }; break;
        default: buttons = { { QMessageBox::Ok, IDOK } }; break;
        }
        QMessageBox::StandardButtons set;
        for (const B& b : buttons)
            set |= b.button;
        box.setStandardButtons(set);
        // A default beyond the last button is held to the last: MB_YESNO with MB_DEFBUTTON3 gives
        // 2, cut to 1, so No.
        const size_t def = qMin<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
        box.setDefaultButton(buttons[def].button);
        const int pressed = box.exec();
        for (const B& b : buttons)
            if (b.button == pressed)
                result = b.answer;
        // With 0 or Escape in place of a listed button, MB_OK answers IDOK and any other set
        // IDCANCEL, even MB_YESNO, which has no cancel button; AskYesNo then returns false.
        if (pressed == QMessageBox::Escape || pressed == 0)
            result = (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    });
    return result;
}

bool WidgetPrompts::ChooseFile(const FileChoice& choice, QStringList& chosen)
{
    chosen.clear();
    onGuiThread([&] {
        if (!choice.open)
            chosen =
                QStringList{ QFileDialog::getSaveFileName(nullptr, choice.title, choice.initialPath, choice.filter) };
        else if (choice.multiple)
            chosen = QFileDialog::getOpenFileNames(nullptr, choice.title, choice.initialPath, choice.filter);
        else
            chosen =
                QStringList{ QFileDialog::getOpenFileName(nullptr, choice.title, choice.initialPath, choice.filter) };
        // A cancelled single-file dialog returns a null string, which would otherwise count as one
        // chosen file.
        chosen.removeAll(QString());
    });
    return !chosen.isEmpty();
}
