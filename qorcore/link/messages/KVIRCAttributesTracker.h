#pragma once
// The capabilities of a laser tracker: camera, home position, scanning, batteries, four attributes of its own and
// whether the active target measures six degrees of freedom.
#include "qorcore/link/messages/KVIRCAttributes.h"

#include <array>

class KVIRCAttributesTracker : public KVIRCAttributes
{
    DECLARE_SERIAL(KVIRCAttributesTracker)
public:
    static constexpr quint8 kVersion = 5;
    static constexpr int kItemCount = 4;

    KVIRCAttributesTracker() = default;
    KVIRCAttributesTracker(const KVIRCAttributesTracker& other) = default;
    KVIRCAttributesTracker& operator=(const KVIRCAttributesTracker& other) = default;
    // The whole object when other is a tracker's attributes, else the attribute lists alone.
    KVIRCAttributesTracker& operator=(const KVIRCAttributes& other);

    void Serialize(CArchive& ar) override;

    bool GetHasCamera() const { return m_hasCamera; }
    void SetHasCamera(const bool& has) { m_hasCamera = has; }
    bool GetHasHome() const { return m_hasHome; }
    void SetHasHome(const bool& has) { m_hasHome = has; }
    bool GetCanScan() const { return m_canScan; }
    void SetCanScan(const bool& can) { m_canScan = can; }
    bool GetHasSensorBattery() const { return m_hasSensorBattery; }
    void SetHasSensorBattery(const bool& has) { m_hasSensorBattery = has; }
    bool GetHasControllerBattery() const { return m_hasControllerBattery; }
    void SetHasControllerBattery(const bool& has) { m_hasControllerBattery = has; }
    bool GetActiveTargetIs6D() const { return m_activeTargetIs6D; }
    void SetActiveTargetIs6D(const bool& is6D) { m_activeTargetIs6D = is6D; }

    // The tracker's own attributes, 0 to kItemCount - 1 (another index throws std::out_of_range).
    KVIRCAttributeItem& GetItem(int index) { return m_items.at(size_t(index)); }
    const KVIRCAttributeItem& GetItem(int index) const { return m_items.at(size_t(index)); }

private:
    bool m_hasCamera = false;
    bool m_hasHome = false;                             // [since 1]
    bool m_canScan = false;                             // [since 2]
    bool m_hasSensorBattery = false;                    // [since 3]
    bool m_hasControllerBattery = false;                // [since 3]
    std::array<KVIRCAttributeItem, kItemCount> m_items; // [since 4]
    bool m_activeTargetIs6D = false;                    // [since 5]
};
