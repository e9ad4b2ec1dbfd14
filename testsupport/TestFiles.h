#pragma once
// Whole-file reads and writes for tests that check what a component left on disk.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTextStream>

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

// The lines of a text file that contain the text (every line for an empty text); -1 when it cannot be opened.
inline int CountLinesContaining(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    QTextStream lines(&f);
    while (!lines.atEnd())
        if (lines.readLine().contains(text))
            ++count;
    return count;
}

} // namespace TestFiles
