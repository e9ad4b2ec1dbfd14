#pragma once
// The capabilities that arms and probing devices share: a scanner, whether it needs a measure button, the active
// measuring mode, the functions of the device's buttons and the probe's diameter in inches. Each device class
// writes them in its own order, so this part offers its fields to the device's Serialize instead of a stored form.
#include "platform/CArchive.h"

#include <QString>

class KVIRCScannerAttributes
{
public:
    bool GetHasScanner() const { return m_hasScanner; }
    void SetHasScanner(const bool& has) { m_hasScanner = has; }
    bool GetNeedsScannerMeasButton() const { return m_needsScannerMeasButton; }
    void SetNeedsScannerMeasButton(const bool& needs) { m_needsScannerMeasButton = needs; }
    qint32 GetActiveMeasMode() const { return m_activeMeasMode; }
    void SetActiveMeasMode(const qint32& mode) { m_activeMeasMode = mode; }
    double GetProbeDiaInches() const { return m_probeDiaInches; }
    void SetProbeDiaInches(const double& inches) { m_probeDiaInches = inches; }

protected:
    // The two scanner flags, then (after whatever the device puts between) the mode, the button functions and the
    // probe's diameter.
    void SerializeScanner(CArchive& ar);
    void SerializeModeButtonsAndProbe(CArchive& ar);

    bool m_hasScanner = true;
    bool m_needsScannerMeasButton = true;
    qint32 m_activeMeasMode = 0;
    QString m_buttonFunctions;
    double m_probeDiaInches = 0.0;
};
