#pragma once
// The user's list of thermal-expansion materials, kept in memory as an owning array and on disk as the material
// file "CTEMaterialList.csv" beside the caller's file: a header row, then one row per material with its name and
// its coefficient per degree Fahrenheit.
#include "platform/CObject.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/CTEMaterial.h"

#include <QString>

#include <cstddef>

class CTEMaterialList : public CObject
{
    DECLARE_SERIAL(CTEMaterialList)

public:
    CTEMaterialList() = default;
    CTEMaterialList(const CTEMaterialList& other);
    CTEMaterialList& operator=(const CTEMaterialList& other);
    ~CTEMaterialList() override = default;

    // Stored as a 32-bit version 0 followed by the array of materials, each with its class tag.
    void Serialize(CArchive& ar) override;

    size_t GetSize() const { return size_t(m_materials.GetSize()); }
    // Out-of-range indexes raise the invalid-argument exception.
    CTEMaterial& Get(size_t index) const { return m_materials.Get(index); }
    CTEMaterial& operator[](size_t index) const { return m_materials.Get(index); }

    // "CTEMaterialList.csv".
    QString GetMaterialsFileName() const;
    // The material file in the folder of path (everything up to and including its last '/'); the file name part
    // of path is ignored.
    QString GetMaterialsFilePath(const QString& path) const;

    // Reads the material file; rows other than a name and a non-zero coefficient are skipped. True when at least
    // one material was read; otherwise the list keeps what it held.
    bool LoadMaterialsFromFile(const QString& path);
    // Writes the material file, replacing an earlier one only once the new one is complete. False when the file
    // cannot be written, or when a name holds a line break (it could not be read back as one row).
    bool SaveMaterialsToFile(const QString& path) const;

    // The list becomes the single material "No Materials Loaded" with coefficient 1.
    void InitToDefaultMaterials();
    // The first material whose name matches, blanks and letter case ignored.
    bool FindMaterial(const QString& name, size_t& index) const;
    // Appends a copy unless a material of that name exists.
    bool AddMaterial(const CTEMaterial& material);
    // Deletes the material at index; false when there is none.
    bool RemoveMaterial(const size_t& index);

private:
    QorObArray<CTEMaterial> m_materials;
};
