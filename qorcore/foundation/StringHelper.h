#pragma once
// The library's text functions: names of the form "collection::group::point", numbered names, CSV rows, text
// tests and edits, paths, times and formatted values. Every function is static.
//
// Where a C caller would pass a null pointer, a null QString (QString()) stands for it; an empty but not null
// QString ("") is an empty text. Paths use '/' as their separator.
//
// Each group of functions below is written in its own file, StringHelper<Group>.cpp.
#include "platform/Arrays.h"
#include "platform/CTime.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>

class CArchive;
class QIODevice;

// Wide to multi-byte in the current C locale: dst is cleared (size bytes) and receives at most size - 1 bytes.
void string_convert_TCHAR_to_ANSI(const wchar_t* src, char* dst, size_t size);
// Multi-byte to wide in the current C locale: dst is cleared (count characters) and receives at most count - 1.
void string_convert_ANSI_to_TCHAR(const char* src, wchar_t* dst, size_t count);

class StringHelper
{
public:
    StringHelper() = default;
    virtual ~StringHelper() = default;
    StringHelper& operator=(const StringHelper&) { return *this; }

    // Character sets. The 8-bit "ANSI" form is Windows-1252, with '?' for characters it lacks.
    static QByteArray ConvertToANSI(const QString& text);
    static int StringConvertUCS2toUTF8(const QString& text, QByteArray& out);
    static int StringConvertUTF8toUCS2(const char* text, QString& out);
    static QString MakeStringFromChar(QChar c);

    // Substrings and splitting.
    static int SplitString(const QString& s, const QString& separator, QString& left, QString& right);
    static int GetStringBetween(const QString& s, const QString& start, const QString& end, QString& between,
                                int lastStart = 0, int* endIndex = nullptr);
    static int RemoveStringBetweenIncludingBounds(const QString& s, const QString& start, const QString& end,
                                                  QString& result, int& startIndex);
    static QString ExtractInclusiveSubstring(const QString& s, const QString& begin, const QString& end);
    static void Tokenize(const QString& s, const QString& delimiters, CStringArray& tokens);
    static void MultiLineStringToArray(const QString& text, CStringArray& lines);
    static void ArrayToMultiLineString(const CStringArray& lines, QString& text);
    static void ArrayToSingleString(const CStringArray& items, QString& text, const QString& separator = QString());

    // Point and target names.
    static int DissectPointName(const QString& name, QString& collection, QString& group, QString& point);
    static int DissectPointName(const QString& name, QString& group, QString& point);
    static int DissectOptionalCollectionAndGroupName(const QString& name, QString& collection, QString& group);
    static void AssembleFullTargetName(const QString& collection, const QString& group, const QString& point,
                                       QString& name);
    static int IncrementTargetName(QString& name, int step);

    // Name comparison and numbered names.
    static void MakeUpperAndRemoveSpaces(QString& text);
    static QString StripSpaces(const QString& text);
    static int NameCompare(const QString& a, const QString& b);
    static int Compare(const QString& a, const int& lastA, const QString& b, const int& lastB);
    static int NumberedNameCompare(const QString& a, const QString& b);
    static int DivideNumberedName(const QString& name, QString& text, std::int64_t& number);
    static int DivideNumberedName(const QString& name, QString& text, std::int64_t& number, int& digits);
    static int DivideNumberedName(const QString& name, int& lastTextIndex, double& value);
    static int IncrementName(QString& name, int step);
    static void IncrementAlpha(QString& name);

    // CSV rows.
    static int GetCSVItems(const QString& row, CStringArray& items);
    static int GetCSVItem(const QString& row, int index, QString& item);
    static int GetCSVItemsEx(const QString& row, CStringArray& items);
    static void SetCSVItemsIntoRow(const CStringArray& items, QString& row);

    // Tests, edits and appending.
    static bool IsBlank(const QString& text);
    static bool IsBlank(const CStringArray& texts);
    static int isPrintableString(const QString& text);
    static int IsValidNumString(const QString& text);
    static int RemoveCharacters(const QString& chars, QString& text);
    static int RemoveCharacters(const QString& chars, CStringArray& texts);
    static int ReplaceCharacters(const QString& chars, const QString& replacement, QString& text);
    static void AppendString(QString& text, unsigned long long value);
    static void AppendString(QString& text, unsigned short value);
    static void AppendString(QString& text, int value);
    static void AppendString(QString& text, double value);

    // String arrays and maps.
    static void SortStringArray(CStringArray& texts, int descending);
    static int CStringCompareAscending(const void* a, const void* b);
    static int CStringCompareDescending(const void* a, const void* b);
    static void RemoveDuplicateStrings(CStringArray& texts, int caseSensitive);
    static int CompareStringArrays(const CStringArray& a, const CStringArray& b, int caseSensitive);
    static void AddToStringArrayIfNotAlreadyPresent(CStringArray& texts, const QString& text, int caseSensitive);
    static void CopyCMapStringToString(const QMap<QString, QString>& from, QMap<QString, QString>& to);

    // Other.
    static QString PurifyXMLString(const QString& text);
    static bool WildCardTest(const QString& pattern, const QString& text, bool ignoreCase, bool anywhere);
    // The wildcard matcher: '*' any run, '?' one character, "[abc]" or "[a-z]" a set, "[!...]" its complement.
    static bool WildCardMatch(const QString& pattern, const QString& text);
    // The compact stored string: a 1-byte length (0-253), 254 + 16 bits, or 255 + 32 bits, then UTF-16 units.
    static void Serialize(CArchive& ar, QString& text);

    // Paths and file names ('/' separates folders).
    static QString ExtractFilenameFromPathname(const QString& path);
    static int ExtractDirectoryAndFilenameFromPath(const QString& path, QString& directory, QString& file);
    static bool ExtractExtensionFromPathname(const QString& path, QString& extension);
    static QString ExtractBasenameFromPath(const QString& path);
    static void EnsureTrailingBS(QString& path);
    static void EnsureNoTrailingBS(QString& path);
    static QString EnsureLongPath(const QString& path);
    static int ComparePaths(const QString& a, const QString& b);
    static QString GetLocalPathAsUNCPath(const QString& path);
    static bool PurifyPathname(QString& path);
    static bool PurifyFilename(QString& name);

    // Times.
    static void GetCurrentTimeString(QString& text);
    static QString GetStringFromCTime(const CTime& time);
    static bool GetCTimeFromString(const QString& text, CTime& time);
    static QString GetFilenameCompatibleDateAndTime(const CTime& time);
    static void GetTimeIntervalString(double seconds, QString& text);

    // Formats and other.
    static QString FormatNumBytes(unsigned long long bytes);
    static QString LimitStringLengthUsingEllipsesInTheMiddle(const QString& text, unsigned long maximum);
    static void MakeStringValidCFunctionName(QString& text, QChar replacement);
    static int WriteHTMLTable(const CStringArray& lines, QIODevice& file);
    // The text of the calling thread's last system error (errno); 0 and text unchanged when there is none.
    static int GetLastErrorString(QString& text);
};
