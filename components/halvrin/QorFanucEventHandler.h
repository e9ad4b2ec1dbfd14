#pragma once
// The handler base of the FANUC link component's events. Its maker ships it apart from the component itself, so it
// lives in a namespace of its own. The component calls these on its own connection thread, one at a time.
#include <QString>

namespace Tessomar {

class QorFanucEventHandler
{
public:
    QorFanucEventHandler() = default;
    QorFanucEventHandler(const QorFanucEventHandler&) = default;
    QorFanucEventHandler& operator=(const QorFanucEventHandler&) = default;
    virtual ~QorFanucEventHandler() = default;

    // The link to the controller is up.
    virtual void Connect() {}
    // The link dropped, or Disconnect ended it.
    virtual void Disconnect() {}
    // The component is trying to reach the controller (again).
    virtual void Connecting() {}
    // A request arrived in m_rxMsg; m_txMsg is sent as its reply when this returns.
    virtual void PacketEvent() {}
    // The controller raised an alarm.
    virtual void AlarmEvent(const QString& text) { (void)text; }
};

} // namespace Tessomar
