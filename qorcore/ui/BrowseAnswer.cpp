/*
 * Turns a received datagram into an answer fit for display: Read unpacks the packet, and Accept
 * checks its type and then its texts.
 */
#include "qorcore/ui/BrowseAnswer.h"

#include "qorcore/link/services/BroadcastTools.h"

namespace BrowseAnswer {

bool IsPlainText(const QString& text)
{
    // Refuses surrogates without a partner.
    if (!text.isValidUtf16())
        return false;
    // The line and paragraph separators are not in the control category, so they are named
    // separately.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

Check Accept(const CBTPacket& packet, CIDResponse& answer, QString& why)
{
    // This check is what makes the cast below valid.
    if (!packet.IsKindOf(RUNTIME_CLASS(CIDResponse)))
        return Check::Other;
    const auto& received = static_cast<const CIDResponse&>(packet);
    const struct
    {
        const char* field;
        const QString& text;
    } texts[] = { { "computer name", received.m_computer },
                  { "job name", received.m_extra },
                  { "item name", received.m_name } };
    for (const auto& t : texts)
        if (!IsPlainText(t.text)) {
            why = QStringLiteral("the %1 is not plain text").arg(QLatin1String(t.field));
            return Check::Malformed;
        }
    // Copied only after every text has passed, so a refused packet leaves answer unchanged.
    answer = received;
    return Check::Answer;
}

Check Read(const QByteArray& datagram, CIDResponse& answer, QString& why)
{
    const std::unique_ptr<CBTPacket> packet = CBTReceiver::ReadDatagram(datagram, why);
    if (!packet)
        return Check::Malformed;
    return Accept(*packet, answer, why);
}

} // namespace BrowseAnswer
