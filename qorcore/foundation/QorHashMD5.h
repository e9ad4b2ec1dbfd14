/*
 * Feeds bytes to an OpenSSL context owned from constructor to destructor; End puts 16 bytes into
 * digest.
 */
#pragma once
// MD5 digests (OpenSSL).
#include "qorcore/foundation/QorHash.h"

struct evp_md_ctx_st;

class QorHashMD5 : public QorHash
{
public:
    QorHashMD5();
    ~QorHashMD5() override;
    void Begin() override;
    void Update(const void* data, std::uint64_t length) override;
    void End() override;

private:
    evp_md_ctx_st* m_context;
};
