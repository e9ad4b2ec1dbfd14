/*
 * Packs each request into a UserQuestion or a TimedNotice and passes it to the process's current
 * prompter. Answers come back as text in a local variable, are parsed and checked there, and reach
 * the caller's variable only when everything succeeded. A null target returns 0 before anything is
 * asked.
 */
#include "qorcore/foundation/QorUserMessages.h"

#include "qorcore/foundation/QorFormat.h"

namespace {

QStringList ToList(const CStringArray& array)
{
    QStringList list;
    for (const QString& s : array.values())
        list.append(s);
    return list;
}

// Fills the fields common to the kinds of question and leaves limits and choices at their defaults
// for the caller to set. The callback, colour and font are kept as plain pointers, so they must
// live as long as the question is used.
UserQuestion Question(UserQuestion::Kind kind, const QString& prompt, const QString& initial, int mustAnswer,
                      AskUserCallback* callback, const COLORREF* colour, const QorFontDescription* font)
{
    UserQuestion q;
    q.kind = kind;
    q.prompt = prompt;
    q.initialAnswer = initial;
    q.mustAnswer = mustAnswer != 0;
    q.callback = callback;
    q.colour = colour;
    q.font = font;
    return q;
}

} // namespace

int AskUser(const QString& prompt, double* value, const int& mustAnswer, AskUserCallback* callback, COLORREF* colour,
            const QorFontDescription* font, int limitsOn, double minimum, double maximum)
{
    if (!value)
        return 0;
    UserQuestion q = Question(UserQuestion::FloatingPoint, prompt, QorFormat(QStringLiteral("%f"), *value), mustAnswer,
                              callback, colour, font);
    q.limitsOn = limitsOn != 0;
    q.minimum = minimum;
    q.maximum = maximum;
    QString answer;
    double read = 0;
    // The answer is parsed only after OK; text that does not read as a number ends like a Cancel.
    if (!QorUserPrompter::Instance().Ask(q, answer) || !QorReadDouble(answer, read))
        return 0;
    // Checked here as well because a prompter need not enforce the limits; the scripted one
    // ignores them. Both ends are included: with 0 to 10, an answer of 10 is stored and 10.5 is
    // refused.
    if (limitsOn && (read < minimum || read > maximum))
        return 0;
    *value = read;
    return 1;
}

int AskUser(const QString& prompt, int* value, const int& mustAnswer, AskUserCallback* callback, COLORREF* colour,
            const QorFontDescription* font, int limitsOn, int minimum, int maximum)
{
    if (!value)
        return 0;
    UserQuestion q = Question(UserQuestion::Integer, prompt, QorFormat(QStringLiteral("%d"), *value), mustAnswer,
                              callback, colour, font);
    q.limitsOn = limitsOn != 0;
    // The question holds its limits as double, which represents 32-bit integers exactly, so
    // nothing is lost.
    q.minimum = minimum;
    q.maximum = maximum;
    QString answer;
    int read = 0;
    if (!QorUserPrompter::Instance().Ask(q, answer) || !QorReadInt(answer, read))
        return 0;
    if (limitsOn && (read < minimum || read > maximum))
        return 0;
    *value = read;
    return 1;
}

int AskUser(const QString& prompt, QString* text, const int& mustAnswer, AskUserCallback* callback, COLORREF* colour,
            const QorFontDescription* font)
{
    if (!text)
        return 0;
    const UserQuestion q = Question(UserQuestion::Text, prompt, *text, mustAnswer, callback, colour, font);
    QString answer;
    // OK with an empty text counts as an answer and empties the caller's string.
    if (!QorUserPrompter::Instance().Ask(q, answer))
        return 0;
    *text = answer;
    return 1;
}

int AskUserPullDown(const QString& prompt, const CStringArray& choices, QString* selection, const int&)
{
    if (!selection)
        return 0;
    UserQuestion q = Question(UserQuestion::PullDown, prompt, *selection, 0, nullptr, nullptr, nullptr);
    q.choices = ToList(choices);
    QString answer;
    // The answer is stored as it comes, without a comparison with the choices.
    if (!QorUserPrompter::Instance().Ask(q, answer))
        return 0;
    *selection = answer;
    return 1;
}

int DoSevereWarningConfirmationDlg(const QString& text)
{
    const UserQuestion q = Question(UserQuestion::SevereWarning, text, QString(), 0, nullptr, nullptr, nullptr);
    QString answer;
    // Only the OK matters and the answer text is dropped. The headless prompter cancels, so
    // without a display the step stays unconfirmed.
    return QorUserPrompter::Instance().Ask(q, answer) ? 1 : 0;
}

bool QorShowTimedNotice(const CStringArray& lines, const unsigned& duration)
{
    QorFontDescription font;
    font.faceName = QStringLiteral("Arial Unicode MS");
    font.height = -36;
    font.weight = 700;
    return QorShowTimedNotice(lines, duration, 0, font);
}

bool QorShowTimedNotice(const CStringArray& lines, const unsigned& duration, const COLORREF& colour,
                        const QorFontDescription& font)
{
    TimedNotice notice;
    notice.lines = ToList(lines);
    notice.duration = duration;
    notice.colour = colour;
    notice.font = font;
    QorUserPrompter::Instance().ShowTimedNotice(notice);
    // ShowTimedNotice reports nothing back, so true does not tell whether anyone saw the notice.
    return true;
}
