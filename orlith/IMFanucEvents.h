#pragma once
// The bridge's handler handed to the link component: it passes each of the component's events at once, on the
// component's thread, to the application's sink. The sink is not owned.
#include "components/halvrin/QorFanucEventHandler.h"
#include "orlith/IOrlith.h"

class IMFanucEvents : public Tessomar::QorFanucEventHandler
{
public:
    explicit IMFanucEvents(IQorFanucEvents* fanucEvents) : m_fanucEvents(fanucEvents) {}

    void Connect() override;
    void Disconnect() override;
    void Connecting() override;
    void PacketEvent() override;
    void AlarmEvent(const QString& text) override;

    IQorFanucEvents* m_fanucEvents;
};
