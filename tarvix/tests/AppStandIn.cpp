// Stand-ins for the parts of the application these tests link against but that other work provides: the
// application object (posting to the main window and the robot status line, which the ABB driver uses) and the
// robot interface's own services (the tests derive a recording stand-in from it). They do only what the driver
// tests need. Remove this file once the application object and the robot interface are implemented.
#include "platform/MessageWindow.h"
#include "tarvix/RobInterface.h"
#include "tarvix/Robot.h"
#include "tarvix/TarvixApp.h"

class ZKCalDataMap
{
};
class ZKInstrument
{
};

namespace {
CTarvixApp* g_app = nullptr;
}

CTarvixApp::CTarvixApp()
{
    g_app = this;
}

CTarvixApp::~CTarvixApp()
{
    if (g_app == this)
        g_app = nullptr;
}

CTarvixApp& theApp()
{
    Q_ASSERT(g_app);
    return *g_app;
}

bool CTarvixApp::PostToMainWindow(unsigned message, quint64 wParam, qint64 lParam)
{
    return m_mainWindow && m_mainWindow->PostMessage(message, wParam, lParam);
}

void CTarvixApp::SetRobotStatusHandler(std::function<void(const QString&)> handler)
{
    m_robotStatusHandler = std::move(handler);
}

void CTarvixApp::SetRobotStatusText(const QString& text)
{
    if (m_robotStatusHandler)
        m_robotStatusHandler(text);
}

IMPLEMENT_DYNAMIC(RobInterface, CObject)

RobInterface::RobInterface() = default;
RobInterface::~RobInterface() = default;
void RobInterface::Serialize(CArchive&) {}
void RobInterface::OpenCalibration(int) {}
bool RobInterface::SelectCalibration(int, bool) { return false; }
void RobInterface::CloseCalibration(int, int) {}
void RobInterface::ClearCalibration(int) {}
bool RobInterface::AddToolData(int, int, double, double, double, double, double, double, double, double, double,
                               double, double, double, double)
{
    return false;
}
void RobInterface::SolveCalibration(int, int, double, double, double, double, double, double) {}
bool RobInterface::RequestMeasurement(int, int, int, double, double, double, double, double, double, double, double,
                                      double, double, double, double, int)
{
    return false;
}
void RobInterface::CalibrationMeasurementComplete(bool) {}
void RobInterface::SolutionComplete(bool) {}
bool RobInterface::GetToolFrame(int, int, ZKToolData&, SixDOFVector&) { return false; }
bool RobInterface::GetBaseFrame(int, SixDOFVector&) { return false; }
bool RobInterface::GetRefinedTcpFrame(int, int, double, double, double, double, double, double, Vector&, Vector&,
                                      int&)
{
    return false;
}
bool RobInterface::GetDeflectionData(int, int, double, double, double, double, double, double, Vector&, Vector&,
                                     int&)
{
    return false;
}
bool RobInterface::SetRefinedFlangeFrame(int, int, double, double, double, double, double, double, Vector&, Vector&)
{
    return false;
}
int RobInterface::RefineTargetPoint(int, int, double, double, double, double, double, double, GenVec&, int&)
{
    return kNotAvailable;
}
void RobInterface::SetJointRanges(double, double, double, double, double, double, double, double, double, double,
                                  double, double, double, double)
{
}
