#pragma once
// What every fuzz target shares: a quiet Qt process for the readers to run in, a scratch folder for the readers
// that take a path, and the seed mode.
//
// Seeds are written by the project's own writers, so they follow the formats as they are today: each target
// defines WriteSeeds(), and "<target> --write-seeds=<folder>" calls it and exits instead of fuzzing.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace fuzz {

// Where a target's seeds go: one file per seed.
class SeedFolder
{
public:
    explicit SeedFolder(QString folder) : m_folder(std::move(folder)) {}
    // Writes one seed; a seed that cannot be written ends the program with a message (the run would be blind).
    void Add(const QString& name, const QByteArray& bytes) const;
    const QString& Path() const { return m_folder; }

private:
    QString m_folder;
};

// A folder of the process's own, removed at exit, for the readers that take a file name.
QString ScratchFolder();
// Writes the bytes to a file of that name in the scratch folder and returns its path.
QString ScratchFile(const QString& name, const QByteArray& bytes);

// An archive of files with these names and contents, made by libzip directly: the project's writer only adds
// files under their own names, and a hostile archive names them as it likes. A failure ends the program.
QByteArray NamedZip(const QList<QPair<QString, QByteArray>>& entries);

// A file's bytes; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);

// The fuzzer's input as a byte array (copied: some readers keep what they are given).
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Ends the run as a finding: a property the reader promises does not hold for this input.
[[noreturn]] void Fail(const char* what);

} // namespace fuzz

// Defined by each target: writes its seeds with the project's writers.
void WriteSeeds(const fuzz::SeedFolder& seeds);
