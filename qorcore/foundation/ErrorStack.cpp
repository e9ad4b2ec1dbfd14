/*
 * Collects messages in one array that grows by appending until Reset clears it. Showing them
 * builds a single text and hands it to QorError, leaving the array unchanged.
 */
#include "qorcore/foundation/ErrorStack.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/QorError.h"
#include "qorcore/foundation/StringHelper.h"

IMPLEMENT_SERIAL(ErrorStack, CObject, 0)

ErrorStack::ErrorStack(const ErrorStack& other) : CObject(other)
{
    m_messages.Copy(other.m_messages);
}

ErrorStack& ErrorStack::operator=(const ErrorStack& other)
{
    if (this != &other)
        m_messages.Copy(other.m_messages);
    return *this;
}

void ErrorStack::Add(const QString& message)
{
    m_messages.Add(message);
}

void ErrorStack::Add(const CStringArray& messages)
{
    m_messages.Append(messages);
}

void ErrorStack::Reset()
{
    m_messages.RemoveAll();
}

bool ErrorStack::IsEmpty() const
{
    return m_messages.IsEmpty();
}

void ErrorStack::GetErrorStack(CStringArray& messages) const
{
    messages.Copy(m_messages);
}

QString ErrorStack::MessageText(const QString& heading) const
{
    QString text;
    // Every part ends in its own newline, so heading "Errors" with messages "a" and "b" gives
    // three ended lines; a blank heading adds no empty line.
    if (!StringHelper::IsBlank(heading))
        text = heading + QLatin1Char('\n');
    for (const QString& m : m_messages.values())
        text += m + QLatin1Char('\n');
    return text;
}

bool ErrorStack::PopMessage(const QString& heading)
{
    if (IsEmpty())
        return false;
    QorError(MessageText(heading));
    return true;
}

bool ErrorStack::PopMessage()
{
    return PopMessage(QString());
}

void ErrorStack::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A version byte precedes the messages. Loading must take it off the archive although its
        // value is not used, or the array would be read from the wrong position.
        ar << quint8(0);
    } else {
        quint8 version = 0;
        ar >> version;
    }
    m_messages.Serialize(ar);
}
