#include "qorcore/foundation/QorUserPrompter.h"

#include "qorcore/foundation/QorFormat.h"

#include "platform/Prompts.h"

#include <QApplication>
#include <QFont>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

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

void ToStandardError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace

QorUserPrompter& QorUserPrompter::Instance()
{
    std::lock_guard<std::mutex> guard(instanceLock());
    if (!installed()) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            installed() = std::make_unique<WidgetUserPrompter>();
        else
            installed() = std::make_unique<HeadlessUserPrompter>();
    }
    return *installed();
}

std::unique_ptr<QorUserPrompter> QorUserPrompter::Install(std::unique_ptr<QorUserPrompter> prompter)
{
    std::lock_guard<std::mutex> guard(instanceLock());
    std::unique_ptr<QorUserPrompter> previous = std::move(installed());
    installed() = std::move(prompter);
    return previous;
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

bool WidgetUserPrompter::Ask(const UserQuestion& question, QString& answer)
{
    Qt::WindowFlags flags = Qt::Dialog;
    if (question.mustAnswer)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    bool ok = false;
    switch (question.kind) {
    case UserQuestion::SevereWarning:
        return QorPrompts::Instance().MessageBox(question.prompt, QString(),
                                                 Prompt::MB_OKCANCEL | Prompt::MB_ICONWARNING) == Prompt::IDOK;
    case UserQuestion::PullDown: {
        const int current = std::max<qsizetype>(0, question.choices.indexOf(question.initialAnswer));
        answer = QInputDialog::getItem(nullptr, QString(), question.prompt, question.choices, current, false, &ok,
                                       flags);
        return ok;
    }
    case UserQuestion::Integer:
        if (question.limitsOn) {
            // The dialog itself keeps the answer within the limits.
            const int value = QInputDialog::getInt(nullptr, QString(), question.prompt, question.initialAnswer.toInt(),
                                                   int(question.minimum), int(question.maximum), 1, &ok, flags);
            answer = QString::number(value);
            return ok;
        }
        break;
    case UserQuestion::FloatingPoint:
        if (question.limitsOn) {
            double initial = 0;
            QorReadDouble(question.initialAnswer, initial);
            const double value = QInputDialog::getDouble(nullptr, QString(), question.prompt, initial, question.minimum,
                                                         question.maximum, 6, &ok, flags);
            answer = QorFormat(QStringLiteral("%.17g"), value);
            return ok;
        }
        break;
    default:
        break;
    }
    answer = QInputDialog::getText(nullptr, QString(), question.prompt, QLineEdit::Normal, question.initialAnswer, &ok,
                                   flags);
    return ok;
}

void WidgetUserPrompter::ShowTimedNotice(const TimedNotice& notice)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), notice.lines.join(QLatin1Char('\n')),
                                notice.duration == 0 ? QMessageBox::Ok : QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QFont font(notice.font.faceName);
    if (notice.font.height != 0)
        font.setPixelSize(std::abs(notice.font.height));
    font.setWeight(QFont::Weight(std::clamp(notice.font.weight, 1, 1000)));
    font.setItalic(notice.font.italic);
    box->setFont(font);
    box->setStyleSheet(QStringLiteral("QLabel { color: #%1%2%3; }")
                           .arg(notice.colour & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((notice.colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((notice.colour >> 16) & 0xFF, 2, 16, QLatin1Char('0')));
    box->show();
    // The duration is in seconds; a notice of 0 seconds stays until OK is pressed.
    if (notice.duration > 0)
        QTimer::singleShot(int(std::min<unsigned>(notice.duration, 86400u)) * 1000, box, &QWidget::close);
}

void ScriptedUserPrompter::QueueAnswer(bool ok, const QString& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.emplace_back(ok, text);
}

bool ScriptedUserPrompter::Ask(const UserQuestion& question, QString& answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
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
