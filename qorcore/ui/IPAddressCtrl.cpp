/*
 * A line edit for dotted IPv4 addresses that reads partly typed text leniently, plus a strict
 * parser for complete ones.
 */
#include "qorcore/ui/IPAddressCtrl.h"

#include "qorcore/link/transport/IPv4Adapter.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

#include <algorithm>

IPAddressCtrl::IPAddressCtrl(QWidget* parent) : QLineEdit(parent)
{
    // Up to four fields of up to three digits; the value of each is checked when it is read.
    static const QRegularExpression dotted(QStringLiteral("^(\\d{0,3})(\\.\\d{0,3}){0,3}$"));
    setValidator(new QRegularExpressionValidator(dotted, this));
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 16);
}

void IPAddressCtrl::SetAddress(quint32 address)
{
    setText(DottedAddress(address));
}

quint32 IPAddressCtrl::GetAddress() const
{
    quint32 address = 0;
    const QStringList fields = text().split(QLatin1Char('.'));
    // Missing or empty fields read as 0 and large ones as 255: "10.300" gives 10, 255, 0, 0, that
    // is 0x0AFF0000.
    for (int i = 0; i < 4; ++i)
        address = (address << 8) | std::min(fields.value(i).toUInt(), 255u);
    return address;
}

bool IPAddressCtrl::ParseDotted(const QString& text, quint32& address)
{
    const QStringList fields = text.trimmed().split(QLatin1Char('.'));
    if (fields.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString& field : fields) {
        bool ok = false;
        const uint octet = field.toUInt(&ok);
        // toUInt also takes a leading sign or space, so the first character must be a digit: "+5"
        // is refused.
        if (!ok || octet > 255 || field.isEmpty() || !field.front().isDigit())
            return false;
        value = (value << 8) | octet;
    }
    // Written only after all four fields passed, so a refused text leaves it unchanged.
    address = value;
    return true;
}
