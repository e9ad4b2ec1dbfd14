#pragma once
// Reads the measurement files of Leica total stations (GSI words, 8 or 16 data digits a word) and turns each
// point line into a named measurement: angles, slope distance and coordinates, whichever the line carries.
// Lengths are stored in inches, angles in degrees.
#include "platform/CObject.h"
#include "qorcore/foundation/QorObArray.h"

#include <QString>

class LeicaGSIProcessor : public CObject
{
public:
    class GSINameVector : public CObject
    {
    public:
        double m_horizontalAngle = 0.0;
        double m_verticalAngle = 0.0;
        double m_slopeDistance = 0.0;
        double m_easting = 0.0;
        double m_northing = 0.0;
        double m_height = 0.0;
        QString m_name;
        bool m_hasAngles = false;
        bool m_hasCoordinates = false;
        // The last word of the line is a length typed in by hand rather than measured (input mode "1").
        bool m_enteredByHand = false;

        void Clear() { *this = GSINameVector(); }
    };
    using GSINamedVectorArray = QorObArray<GSINameVector>;

    // Replaces points with the point lines of the file. 0 when the file cannot be loaded or holds no point line;
    // points is then left as it was and error says why.
    int Import(const QString& path, GSINamedVectorArray& points);
    int Import(const QString& path, GSINamedVectorArray& points, QString& error);
    // One line; 1 when it is a point line. An empty line leaves point unchanged, any other failure clears it.
    int ProcessGSI(const QString& line, GSINameVector& point);

    // "DDDMMSSs" with a sign and any leading zeros: degrees, minutes, seconds and tenths of seconds.
    double SexagesimalToDecimal(const QString& text);
    QString RemoveLeadingZeros(const QString& text) const;

protected:
    // 1 when the word's unit is known and its data a signed number; the output is 0 otherwise.
    int ParseAngle(const QString& word, const int& dataWidth, double& degrees);
    int ParseValue(const QString& word, const int& dataWidth, double& metres, bool& flag);
};
