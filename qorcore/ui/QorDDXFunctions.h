#pragma once
// Data exchange between a dialog's edit or static controls and variables. Floating-point values are shown with
// editBoxDigits decimals and trailing zeros removed ("2.5", "12.0"), or with exactly the digit count an overload
// is given; other types are exchanged as the class library does. A text that is not a number shows the class
// library's invalid-number message and fails the exchange; the variable keeps its value.
#include <QString>

class QorDataExchange;

class QorDDXFunctions
{
public:
    QorDDXFunctions() = default;
    virtual ~QorDDXFunctions() = default;

    // Decimals shown for floating-point values.
    static int editBoxDigits;

    // value points at a float when precision is 6, else at a double; number is its current value.
    static void AfxTextFloatFormatQor(QorDataExchange& dx, int controlId, void* value, double number, int precision);

    static void DDX_TextQor(QorDataExchange& dx, int controlId, float& value);
    static void DDX_TextQor(QorDataExchange& dx, int controlId, double& value);
    // Shown with exactly that many decimals ("%.*f"); read as any double.
    static void DDX_TextQor(QorDataExchange& dx, int controlId, double& value, int digits);
    static void DDX_TextQor(QorDataExchange& dx, int controlId, int& value);
    static void DDX_TextQor(QorDataExchange& dx, int controlId, unsigned int& value);
    static void DDX_TextQor(QorDataExchange& dx, int controlId, QString& value);

    // The text a floating-point value is shown as.
    static QString FormatDouble(double value);
    // Reads the leading number of the text as "%lf" does (leading blanks skipped, anything after the number
    // ignored, C locale); false when the text does not start with a number.
    static bool ScanDouble(const QString& text, double& value);
    // The class library's integer rules: blanks around one number only, in range; unsigned refuses a sign.
    static bool ScanInt(const QString& text, int& value);
    static bool ScanUnsigned(const QString& text, unsigned int& value);

    static constexpr const char* kParseRealText = "Please enter a number.";
    static constexpr const char* kParseIntText = "Please enter an integer.";
    static constexpr const char* kParseUnsignedText = "Please enter a positive integer.";
};
