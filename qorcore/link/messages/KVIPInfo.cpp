/*
 * Streams the host's packet, reading layouts back to version 0 but writing just the newest, and
 * converts lengths and temperatures by fixed factors. Loading branches on the stored version; the
 * conversions are static and touch no packet state.
 */
#include "qorcore/link/messages/KVIPInfo.h"

#include "platform/CArchive.h"

IMPLEMENT_SERIAL(KVIPInfo, CObject, 1)

KVIPInfo::KVIPInfo(const KVIPInfo& other)
    : CObject(), m_firstSetting(other.m_firstSetting), m_secondSetting(other.m_secondSetting), m_digits(other.m_digits),
      m_materials(other.m_materials)
{}

KVIPInfo& KVIPInfo::operator=(const KVIPInfo& other)
{
    m_firstSetting = other.m_firstSetting;
    m_secondSetting = other.m_secondSetting;
    m_digits = other.m_digits;
    m_materials = other.m_materials;
    return *this;
}

void KVIPInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_firstSetting << m_secondSetting;
        m_digits.Serialize(ar);
        m_materials.Serialize(ar);
        return;
    }
    qint32 version = 0;
    ar >> version;
    if (version >= 1)
        ar >> m_firstSetting;
    else
        m_firstSetting = 0;
    // The single count sits between the two settings: a version-3 stream holds version, first
    // setting, digits, second setting, materials. Version 4 drops it and puts the full digits
    // after the second setting.
    if (version == 2 || version == 3) {
        qint32 digits = 0;
        ar >> digits;
        m_digits.SetLengthDigits(digits);
        m_digits.SetAngleDigits(digits);
    }
    // A setting the stream lacks goes back to its default, so that an object loaded before does
    // not keep its old value.
    if (version >= 3)
        ar >> m_secondSetting;
    else
        m_secondSetting = 1;
    if (version >= 4)
        m_digits.Serialize(ar);
    m_materials.Serialize(ar);
}

namespace {

// The feet and inches factors are the reciprocals of the rounded ones in FromMetersFactor, so a
// length converted there and back returns up to floating-point rounding. A plain 0.3048 here would
// leave an error of about 4 parts in 10^12, so change the two tables together.
double ToMetersFactor(int type)
{
    switch (type) {
    case KVIPInfo::Centimeters: return 0.01;
    case KVIPInfo::Millimeters: return 0.001;
    case KVIPInfo::Feet: return 0.3048000000012192;
    case KVIPInfo::Inches: return 0.0254000000001016;
    default: return 1.0;
    }
}

double FromMetersFactor(int type)
{
    switch (type) {
    case KVIPInfo::Centimeters: return 100.0;
    case KVIPInfo::Millimeters: return 1000.0;
    case KVIPInfo::Feet: return 3.280839895;
    case KVIPInfo::Inches: return 39.37007874;
    default: return 1.0;
    }
}

} // namespace

// For example, 250 in Millimeters gives 250 * 0.001 = 0.25.
double KVIPInfo::ConvertLengthToMeters(int type, double value)
{
    return value * ToMetersFactor(type);
}

double KVIPInfo::ConvertLengthFromMeters(int type, double value)
{
    return value * FromMetersFactor(type);
}

QString KVIPInfo::GetUnitsLabel(int type)
{
    switch (type) {
    case Meters: return QStringLiteral("m");
    case Centimeters: return QStringLiteral("cm");
    case Millimeters: return QStringLiteral("mm");
    case Feet: return QStringLiteral("ft");
    case Inches: return QStringLiteral("in");
    default: return {};
    }
}

double KVIPInfo::ConvertTempToDegsF(double celsius)
{
    return celsius * 1.8 + 32.0;
}

double KVIPInfo::ConvertTempToDegsC(double fahrenheit)
{
    // The offset comes off before the scaling, the reverse of ConvertTempToDegsF: 212 gives 180 /
    // 1.8 = 100.
    return (fahrenheit - 32.0) / 1.8;
}
