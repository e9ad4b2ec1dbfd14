// The application's link to the robot interface's construction, in a file of its own: only programs that call
// CreateRobInterface need the drivers and the instrument link.
#include "tarvix/RobInterface.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKCalDataMap.h"

void CTarvixApp::CreateRobInterface()
{
    if (!m_pRobInterface && m_pCalDataMap)
        m_pRobInterface = std::make_unique<RobInterface>(*m_pCalDataMap, m_calLock, m_dataFolder);
}
