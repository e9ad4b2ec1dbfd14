/*
 * Computes MD5 and SHA-256 digests through OpenSSL's EVP interface. Both classes share the helpers
 * below and differ only in the algorithm and the digest size. HashString and
 * HashFileContentsToString run Begin, Update and End on the caller's object, which keeps the raw
 * bytes in digest while the text form is returned.
 */
#include "qorcore/foundation/QorHash.h"
#include "qorcore/foundation/QorHashMD5.h"
#include "qorcore/foundation/QorHashSHA256.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <openssl/evp.h>

namespace {

evp_md_ctx_st* NewContext()
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        AfxThrowMemoryException();
    return context;
}

void BeginDigest(EVP_MD_CTX* context, const EVP_MD* type)
{
    // Starting again discards what the context held, so one object can digest several inputs in
    // turn.
    if (EVP_DigestInit_ex(context, type, nullptr) != 1)
        AfxThrowMemoryException();
}

void UpdateDigest(EVP_MD_CTX* context, const void* data, std::uint64_t length)
{
    // With no bytes there is nothing to add, and data may then be null.
    if (length != 0)
        EVP_DigestUpdate(context, data, size_t(length));
}

QByteArray EndDigest(EVP_MD_CTX* context, int size)
{
    // The size must match the algorithm, 16 for MD5 and 32 for SHA-256: EVP_DigestFinal_ex writes
    // that many bytes without knowing how long the buffer is.
    QByteArray digest(size, '\0');
    unsigned int written = 0;
    EVP_DigestFinal_ex(context, reinterpret_cast<unsigned char*>(digest.data()), &written);
    return digest;
}

} // namespace

QorHashMD5::QorHashMD5() : m_context(NewContext()) {}
QorHashMD5::~QorHashMD5() { EVP_MD_CTX_free(m_context); }
void QorHashMD5::Begin() { BeginDigest(m_context, EVP_md5()); }
void QorHashMD5::Update(const void* data, std::uint64_t length) { UpdateDigest(m_context, data, length); }
void QorHashMD5::End() { digest = EndDigest(m_context, 16); }

QorHashSHA256::QorHashSHA256() : m_context(NewContext()) {}
QorHashSHA256::~QorHashSHA256() { EVP_MD_CTX_free(m_context); }
void QorHashSHA256::Begin() { BeginDigest(m_context, EVP_sha256()); }
void QorHashSHA256::Update(const void* data, std::uint64_t length) { UpdateDigest(m_context, data, length); }
void QorHashSHA256::End() { digest = EndDigest(m_context, 32); }

QString HashDigestToString(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex().toUpper());
}

QString HashString(const QString& text, QorHash& hash)
{
    if (text.isNull())
        return QString();
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Splitting by value gives the same bytes on any machine: "A" becomes 41 00.
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    hash.Begin();
    hash.Update(bytes.constData(), std::uint64_t(bytes.size()));
    hash.End();
    return HashDigestToString(hash.digest);
}

QString HashFileContentsToString(const QString& path, QorHash& hash)
{
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Begun only once the file is open, so a failed open leaves the object's earlier digest as it
    // was.
    hash.Begin();
    char block[1024];
    for (;;) {
        const qint64 got = file.read(block, sizeof block);
        if (got <= 0)
            break;
        hash.Update(block, std::uint64_t(got));
    }
    hash.End();
    return HashDigestToString(hash.digest);
}
