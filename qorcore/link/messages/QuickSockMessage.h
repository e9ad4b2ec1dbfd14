#pragma once
// A message of one text line carried by the packet link.
#include "platform/CArchive.h"

#include <QString>

class QuickSockMessage : public CObject
{
    DECLARE_SERIAL(QuickSockMessage)
public:
    QuickSockMessage() = default;
    explicit QuickSockMessage(const QString& text) : m_text(text) {}

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }

    void Serialize(CArchive& ar) override;

private:
    QString m_text;
};
