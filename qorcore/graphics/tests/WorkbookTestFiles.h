#pragma once
// The workbook tests' fixture files, and whole files read back.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace WorkbookTestFiles {

inline QString Fixture(const char* name)
{
    return QStringLiteral(QOR_TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace WorkbookTestFiles
