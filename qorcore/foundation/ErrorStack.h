#pragma once
// A list of messages collected while work goes on, shown to the user at the end in one error box.
#include "platform/Arrays.h"
#include "platform/CObject.h"

#include <QString>

class ErrorStack : public CObject
{
    DECLARE_SERIAL(ErrorStack)

public:
    ErrorStack() = default;
    ErrorStack(const ErrorStack& other);
    ErrorStack& operator=(const ErrorStack& other);
    ~ErrorStack() override = default;

    void Add(const QString& message);
    void Add(const CStringArray& messages);
    void Reset();
    bool IsEmpty() const;
    void GetErrorStack(CStringArray& messages) const;
    // Shows every message in one error box, after the heading unless it is blank; false when there is none.
    // The messages stay in the stack.
    bool PopMessage(const QString& heading);
    bool PopMessage();
    // The text PopMessage shows.
    QString MessageText(const QString& heading) const;

    void Serialize(CArchive& ar) override;

private:
    CStringArray m_messages;
};
