#pragma once
// Settings read from an INI file through a process-wide cache: the first access to a file loads all its sections
// and keys, later accesses are answered from memory, and the file is loaded again whenever its modification time
// or size changes. Registered defaults answer for keys the file lacks. Nothing is ever written to the file.
//
// Sections and keys ignore case; values keep theirs. Lines starting with ';' are comments; a line without "="
// is a key with an empty value; a later line, or a later section of the same name, overrides an earlier one.
#include "qorcore/foundation/CriticalSectionWrapper.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

class INIFile
{
public:
    // A name without a folder is taken from the running program's folder.
    explicit INIFile(const QString& fileName);
    virtual ~INIFile() = default;
    INIFile(const INIFile&) = default;
    INIFile& operator=(const INIFile&) = default;

    // The value, else the registered default, else the empty string.
    QString GetINIString(const QString& section, const QString& key);
    // 1 for "TRUE", "YES", "1" or "ON" in any case, else 0.
    int GetINIBool(const QString& section, const QString& key);
    // Leading blanks, a sign and decimal digits; 0 when there are none; clamped to the 32-bit range.
    std::int32_t GetINILong(const QString& section, const QString& key);
    // A decimal number in the C locale; 0 when the value does not start with one.
    float GetINIFloat(const QString& section, const QString& key);
    void SetINIDefaultValue(const QString& section, const QString& key, const QString& value);

    const QString& Path() const { return m_path; }

    // What tells a changed file: its modification time in nanoseconds and its size.
    struct FileStamp
    {
        std::int64_t modified = 0;
        std::int64_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // Splits a list of zero-terminated strings, ended by an empty one, skipping empty strings.
    static void ExtractStringsFromBuffer(const QString& buffer, QStringList& strings);

private:
    using Entries = std::map<std::pair<QString, QString>, QString>;

    void LoadFileIfNecessary();
    static std::optional<Entries> ParseFile(const QString& path);

    // The cleaned absolute path: the key of the shared cache. Paths keep their case, as the file system does.
    QString m_path;

    static std::map<QString, Entries> m_data;
    static std::map<QString, Entries> m_defaultData;
    // The file's stamp at the last load; absent until the file was loaded.
    static std::map<QString, std::optional<FileStamp>> m_fileModTimes;
    static CriticalSectionWrapper m_lock;
};
