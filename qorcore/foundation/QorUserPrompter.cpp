/*
 * Holds the process's single prompter behind one lock and implements the headless and scripted
 * forms. The first call of Instance settles the choice and keeps it, so a widget factory set later
 * takes effect only after Install has emptied the slot. The scripted form guards its queue and
 * records with its own lock.
 */
#include "qorcore/foundation/QorUserPrompter.h"

#include <cstdio>

namespace {

// The shared state sits in function-local statics, built on first call, so static initialisers
// elsewhere can use it in any order.
std::mutex& instanceLock()
{
    static std::mutex m;
    return m;
}

std::unique_ptr<QorUserPrompter>& installed()
{
    static std::unique_ptr<QorUserPrompter> p;
    return p;
}

QorUserPrompter::WidgetFactory& widgetFactory()
{
    static QorUserPrompter::WidgetFactory factory = nullptr;
    return factory;
}

void ToStandardError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace

// The lock covers the choice, not the use of the returned reference, which stays valid only while
// that prompter lives. The factory runs under the lock and must not call back into Instance,
// Install or SetWidgetFactory.
QorUserPrompter& QorUserPrompter::Instance()
{
    std::lock_guard<std::mutex> guard(instanceLock());
    if (!installed()) {
        if (widgetFactory())
            installed() = widgetFactory()();
        // Tested again because the factory may return null.
        if (!installed())
            installed() = std::make_unique<HeadlessUserPrompter>();
    }
    return *installed();
}

// Installing null makes the next Instance choose afresh. The caller owns the previous prompter,
// and dropping it ends references handed out earlier.
std::unique_ptr<QorUserPrompter> QorUserPrompter::Install(std::unique_ptr<QorUserPrompter> prompter)
{
    std::lock_guard<std::mutex> guard(instanceLock());
    std::unique_ptr<QorUserPrompter> previous = std::move(installed());
    installed() = std::move(prompter);
    return previous;
}

void QorUserPrompter::SetWidgetFactory(WidgetFactory factory)
{
    std::lock_guard<std::mutex> guard(instanceLock());
    widgetFactory() = factory;
}

bool HeadlessUserPrompter::Ask(const UserQuestion& question, QString&)
{
    ToStandardError(question.prompt);
    return false;
}

void HeadlessUserPrompter::ShowTimedNotice(const TimedNotice& notice)
{
    ToStandardError(notice.lines.join(QLatin1Char('\n')));
}

void ScriptedUserPrompter::QueueAnswer(bool ok, const QString& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.emplace_back(ok, text);
}

bool ScriptedUserPrompter::Ask(const UserQuestion& question, QString& answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Recorded before the script is consulted, so cancelled questions are listed too.
    m_questions.push_back(question);
    if (m_answers.empty())
        return false;
    const auto next = m_answers.front();
    m_answers.pop_front();
    if (next.first)
        answer = next.second;
    return next.first;
}

void ScriptedUserPrompter::ShowTimedNotice(const TimedNotice& notice)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_notices.push_back(notice);
}

// Returns a copy, but its callback, colour and font pointers still refer to the asker's objects.
std::vector<UserQuestion> ScriptedUserPrompter::questions() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_questions;
}

std::vector<TimedNotice> ScriptedUserPrompter::notices() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notices;
}
