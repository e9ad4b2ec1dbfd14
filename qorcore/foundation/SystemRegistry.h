#pragma once
// The system's key-and-value store: each root is an INI file of its own in the user's settings folder
// (organisation "Quorvane", files "Registry-HKCR", "Registry-HKCU", "Registry-HKLM"). Keys are paths of
// backslash-separated names; a key's unnamed value is its default value. Key and value names ignore case, as the
// store they stand for does, so "Settings" and "settings" name one section.
#include <QString>

enum HKEY { HKEY_CLASSES_ROOT = 0, HKEY_CURRENT_USER = 1, HKEY_LOCAL_MACHINE = 2 };

namespace SystemRegistry {

// Result codes with the system's numbers: 0 success, 2 no such key or value, 87 an invalid argument.
enum : long { kSuccess = 0, kNotFound = 2, kInvalidArgument = 87, kWriteFailed = 5 };

// value := the string under root\key, value name (empty for the default value). kNotFound when missing.
long Read(HKEY root, const QString& key, const QString& valueName, QString& value);
// Writes the string and flushes it to the file; kWriteFailed when the file cannot be written.
long Write(HKEY root, const QString& key, const QString& valueName, const QString& value);
// Whether the key holds any value or sub-key.
bool KeyExists(HKEY root, const QString& key);

} // namespace SystemRegistry
