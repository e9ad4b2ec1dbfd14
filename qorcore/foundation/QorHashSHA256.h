/*
 * Feeds bytes to an OpenSSL context owned from constructor to destructor; End puts 32 bytes into
 * digest.
 */
#pragma once
// SHA-256 digests (OpenSSL).
#include "qorcore/foundation/QorHash.h"

struct evp_md_ctx_st;

class QorHashSHA256 : public QorHash
{
public:
    QorHashSHA256();
    ~QorHashSHA256() override;
    void Begin() override;
    void Update(const void* data, std::uint64_t length) override;
    void End() override;

private:
    evp_md_ctx_st* m_context;
};
