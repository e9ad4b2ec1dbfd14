#pragma once
// Digest objects (Begin, Update, End) and the digest of a text or of a file's content as upper-case hexadecimal.
#include <QByteArray>
#include <QString>
#include <cstdint>

class QorHash
{
public:
    virtual ~QorHash() = default;
    virtual void Begin() = 0;
    virtual void Update(const void* data, std::uint64_t length) = 0;
    virtual void End() = 0;

    // The digest bytes, empty until End.
    QByteArray digest;

protected:
    QorHash() = default;
    QorHash(const QorHash&) = delete;
    QorHash& operator=(const QorHash&) = delete;
};

// The digest of the text's UTF-16 characters (two bytes each, low byte first), as "%02X" per byte; empty for a
// null text, the digest of no bytes for an empty one.
QString HashString(const QString& text, QorHash& hash);
// The digest of a file's content as upper-case hexadecimal; empty for an empty path or a file that cannot be opened.
QString HashFileContentsToString(const QString& path, QorHash& hash);
// The digest bytes as upper-case hexadecimal, two characters per byte.
QString HashDigestToString(const QByteArray& digest);
