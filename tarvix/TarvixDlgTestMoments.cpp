// The main dialog's Diagnostics command that shows what the deflection service answers a controller.
#include "tarvix/DTestJointMoments.h"
#include "tarvix/TarvixDlg.h"
#include "tarvix/TarvixDlgServices.h"

void CTarvixDlg::OnDiagnosticsTestmoments()
{
    RobInterface* ri = m_services.RobotInterface();
    if (!ri)
        return;
    DTestJointMoments dialog(*ri, [this](const std::function<void(ZKCalibration&)>& body) {
        return m_services.WithActiveCal(body);
    }, this);
    // A developer's diagnostic: it keeps the program's own font, not the language's dialog font.
    dialog.exec();
}
