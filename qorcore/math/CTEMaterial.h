#pragma once
// A named material with its coefficient of thermal expansion, and the scale factor that carries a length measured
// at one temperature to another. The coefficient is always kept per degree Fahrenheit.
#include "platform/CObject.h"

#include <QString>

class CTEMaterial : public CObject
{
    DECLARE_SERIAL(CTEMaterial)

public:
    CTEMaterial() = default;
    CTEMaterial(const wchar_t* name, double coefficient);
    CTEMaterial(const QString& name, double coefficient);
    CTEMaterial(const CTEMaterial& other);
    CTEMaterial& operator=(const CTEMaterial& other);
    ~CTEMaterial() override = default;

    // Stored as a 32-bit version 0, the name and the coefficient.
    void Serialize(CArchive& ar) override;

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // Per degree Fahrenheit.
    double GetCTE() const { return m_cte; }
    void SetCTE(double coefficient) { m_cte = coefficient; }

    // The factor for a length measured at fromTemperature to be seen at toTemperature: a rise multiplies by
    // 1 + d·cte, a fall divides by 1 + |d|·cte, d in degrees Fahrenheit (a Celsius difference times 1.8).
    static double CalculateScaleFactor(const double& fromTemperature, const double& toTemperature, const double& cte,
                                       const bool& fahrenheit);

private:
    QString m_name;
    double m_cte = 1.0;
};
