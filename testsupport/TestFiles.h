#pragma once
// Whole-file reads and writes for tests that check what a component left on disk.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestFiles {

// The file's bytes; empty when it cannot be opened.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when every byte was written.
inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace TestFiles
