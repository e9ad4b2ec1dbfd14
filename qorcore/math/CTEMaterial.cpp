/*
 * Keeps a material's name and expansion coefficient, archives them, and turns a temperature change
 * into a length factor.
 */
#include "qorcore/math/CTEMaterial.h"

#include "platform/CArchive.h"

#include <cmath>

IMPLEMENT_SERIAL(CTEMaterial, CObject, 1)

CTEMaterial::CTEMaterial(const wchar_t* name, double coefficient)
    : m_name(name ? QString::fromWCharArray(name) : QString()), m_cte(coefficient)
{
}

CTEMaterial::CTEMaterial(const QString& name, double coefficient) : m_name(name), m_cte(coefficient)
{
}

CTEMaterial::CTEMaterial(const CTEMaterial& other) : CObject(), m_name(other.m_name), m_cte(other.m_cte)
{
}

CTEMaterial& CTEMaterial::operator=(const CTEMaterial& other)
{
    m_name = other.m_name;
    m_cte = other.m_cte;
    return *this;
}

void CTEMaterial::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << qint32(0) << m_name << m_cte;
        return;
    }
    // The version is read and not examined: there has only ever been one.
    qint32 version = 0;
    ar >> version >> m_name >> m_cte;
}

double CTEMaterial::CalculateScaleFactor(const double& fromTemperature, const double& toTemperature,
                                         const double& cte, const bool& fahrenheit)
{
    double d = toTemperature - fromTemperature;
    // From 20 to 30 degrees Celsius d becomes 18, so a coefficient of 0.00001 gives the factor
    // 1.00018.
    if (!fahrenheit)
        d *= 1.8;
    if (d > 0)
        return 1.0 + d * cte;
    // Dividing makes a fall the reciprocal of the equal rise, so a length carried there and back
    // returns to its value, apart from rounding. An unchanged temperature also ends here and gives
    // 1.
    return 1.0 / (1.0 + std::abs(d) * cte);
}
