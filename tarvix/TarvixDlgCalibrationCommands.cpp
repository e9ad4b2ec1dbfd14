// The main dialog's Calibration menu commands that open dialogs of their own.
#include "tarvix/DCalSel.h"
#include "tarvix/DVXLCalibration.h"
#include "tarvix/TarvixDlg.h"
#include "tarvix/TarvixDlgServices.h"
#include "tarvix/ZKCalDataMap.h"

#include "qorcore/foundation/CriticalSectionWrapper.h"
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

void CTarvixDlg::OnCalibrationCalibrate()
{
    m_calDialogResult = false;
    ZKCalDataMap* calDataMap = m_services.CalDataMap();
    if (!calDataMap)
        return;
    ZKCalibration* cal = nullptr;
    {
        // Making the default's copy active is a change of the map a solve may race with.
        const CriticalSectionLock lock(m_services.CalLock());
        cal = &calDataMap->ActiveCal();
    }
    DVXLCalibration dialog(*cal, m_services.CalLock(), m_showHiddenFeatures, m_services.DataFolder(),
                           [this](const QString& path) { m_services.OpenDocument(path); }, this);
    DlgFontCode::PreModalWithFont(dialog, DVXLCalibration::IDD, QorLang.dlgFontSize, QorLang.dlgFontName);
    m_calDialogResult = dialog.DoModal() == QDialog::Accepted;
    if (m_calDialogResult)
        m_services.SaveContext();
}
