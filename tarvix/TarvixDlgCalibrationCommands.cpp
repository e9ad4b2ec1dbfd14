// The main dialog's Calibration menu commands that open dialogs of their own.
#include "tarvix/DCalSel.h"
#include "tarvix/TarvixDlg.h"
#include "tarvix/TarvixDlgServices.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DlgFontCode.h"

void CTarvixDlg::OnCalibrationSelectcalibration()
{
    ZKCalDataMap* calDataMap = m_services.CalDataMap();
    if (!calDataMap)
        return;
    DCalSel dialog(*calDataMap, m_services.CalLock(), this);
    DlgFontCode::PreModalWithFont(dialog, DCalSel::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    dialog.DoModal();
}
