// The main dialog's Diagnostics command that shows what the deflection service answers a controller.
#include "qorcore/ui/DialogKit.h"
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
    dialogkit::UseLanguageFont(dialog, DTestJointMoments::IDD);
    dialog.exec();
}
