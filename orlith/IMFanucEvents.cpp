/*
 * Calls the sink's method of the same name within each event, or drops the event when the sink is
 * null.
 */
#include "orlith/IMFanucEvents.h"

#include "orlith/MarshalString.h"

void IMFanucEvents::Connect()
{
    if (m_fanucEvents)
        m_fanucEvents->Connect();
}

void IMFanucEvents::Disconnect()
{
    if (m_fanucEvents)
        m_fanucEvents->Disconnect();
}

void IMFanucEvents::Connecting()
{
    if (m_fanucEvents)
        m_fanucEvents->Connecting();
}

void IMFanucEvents::PacketEvent()
{
    if (m_fanucEvents)
        m_fanucEvents->PacketEvent();
}

void IMFanucEvents::AlarmEvent(const QString& text)
{
    if (!m_fanucEvents)
        return;
    QString copy;
    // The sink sees '?' for characters outside the code page.
    MarshalString(text, copy);
    m_fanucEvents->AlarmEvent(copy);
}
