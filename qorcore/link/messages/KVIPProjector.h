#pragma once
// The messages that drive a laser projector behind an instrument interface: its command items, its tool
// calibration file, and an alignment request whose two texts the host defines.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/link/messages/ProjectorPlyFileComponent.h"
#include "qorcore/link/messages/ProjectorToolCal.h"

#include <QString>
#include <memory>

class KVIPProjector : public CObject
{
    DECLARE_SERIAL(KVIPProjector)
public:
    static constexpr quint8 kVersion = 0;

    KVIPProjector() = default;
    KVIPProjector(const KVIPProjector&) = delete;
    KVIPProjector& operator=(const KVIPProjector&) = delete;

    // Version, then the command items of any projector item class, each with its class tag.
    void Serialize(CArchive& ar) override;

    QorObArray<ProjectorCommandItem> m_items;
};

class KVIPProjectorCAL : public CObject
{
    DECLARE_SERIAL(KVIPProjectorCAL)
public:
    static constexpr quint8 kVersion = 0;

    KVIPProjectorCAL() : m_toolCalFile(std::make_unique<ProjectorToolCalFile>()) {}
    KVIPProjectorCAL(const KVIPProjectorCAL&) = delete;
    KVIPProjectorCAL& operator=(const KVIPProjectorCAL&) = delete;

    // Version, then the tool calibration file's own stored form (no class tag).
    void Serialize(CArchive& ar) override;

    ProjectorToolCalFile& ToolCalFile() { return *m_toolCalFile; }
    const ProjectorToolCalFile& ToolCalFile() const { return *m_toolCalFile; }

private:
    std::unique_ptr<ProjectorToolCalFile> m_toolCalFile;
};

class KVIPAlignmentProjector : public CObject
{
    DECLARE_SERIAL(KVIPAlignmentProjector)
public:
    static constexpr quint8 kVersion = 0;

    KVIPAlignmentProjector() = default;
    KVIPAlignmentProjector(const KVIPAlignmentProjector&) = delete;
    KVIPAlignmentProjector& operator=(const KVIPAlignmentProjector&) = delete;

    void Serialize(CArchive& ar) override;

    // Set by the host; carried only.
    QString m_text1;
    QString m_text2;
};
