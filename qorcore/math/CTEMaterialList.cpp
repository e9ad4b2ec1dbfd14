/*
 * Keeps a list of materials and moves it between memory, an archive and a two-column CSV file.
 * Loading collects the accepted rows apart and replaces the list only when there is at least one;
 * saving builds the whole text before it touches the file. Both use only the folder part of the
 * path they are given. AddMaterial refuses a name that FindMaterial already finds, whereas loading
 * takes repeated names as they come.
 */
#include "qorcore/math/CTEMaterialList.h"

#include "platform/CArchive.h"
#include "qorcore/foundation/CStdioFileEx.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <memory>

IMPLEMENT_SERIAL(CTEMaterialList, CObject, 1)

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

// The material file is 8-bit text in the ANSI code page, as every program that shares it writes it. A name that
// the code page cannot hold would come back altered, so such a file is written as UTF-8 with its mark instead.
QByteArray EncodeFileText(const QString& text)
{
    const QByteArray ansi = CStdioFileEx::EncodeText(text, CStdioFileEx::kAnsiCodePage);
    if (CStdioFileEx::DecodeBytes(ansi, CStdioFileEx::kAnsiCodePage) == text)
        return ansi;
    return kUtf8Mark + text.toUtf8();
}

QString DecodeFileText(const QByteArray& bytes)
{
    // The mark alone decides the encoding: text without it is read in the ANSI code page even when
    // its bytes are UTF-8.
    if (bytes.startsWith(kUtf8Mark))
        return QString::fromUtf8(bytes.constData() + kUtf8Mark.size(), bytes.size() - kUtf8Mark.size());
    return CStdioFileEx::DecodeBytes(bytes, CStdioFileEx::kAnsiCodePage);
}

QString CsvRow(const QString& first, const QString& second)
{
    CStringArray items;
    items.Add(first);
    items.Add(second);
    QString row;
    StringHelper::SetCSVItemsIntoRow(items, row);
    return row;
}

} // namespace

CTEMaterialList::CTEMaterialList(const CTEMaterialList& other) : CObject(), m_materials(other.m_materials)
{
}

CTEMaterialList& CTEMaterialList::operator=(const CTEMaterialList& other)
{
    m_materials = other.m_materials;
    return *this;
}

void CTEMaterialList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << qint32(0);
    } else {
        qint32 version = 0;
        ar >> version;
    }
    // This call serves both directions, so only the version in front of it needs the branch.
    m_materials.SerializeObArray(ar);
}

QString CTEMaterialList::GetMaterialsFileName() const
{
    return QStringLiteral("CTEMaterialList.csv");
}

QString CTEMaterialList::GetMaterialsFilePath(const QString& path) const
{
    // The path "data/job.txt" gives "data/CTEMaterialList.csv", and "job.txt" gives the bare file
    // name. A folder must end in a slash, or its last part is dropped as if it were a file name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return (slash >= 0 ? path.left(slash + 1) : QString()) + GetMaterialsFileName();
}

bool CTEMaterialList::LoadMaterialsFromFile(const QString& path)
{
    QFile file(GetMaterialsFilePath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read file
    // could replace the list.
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();

    // Read into a list of its own, so that a file without materials leaves the list in use as it was.
    QorObArray<CTEMaterial> loaded;
    // Lines are split before the CSV fields are parsed, so even a quoted name cannot span two
    // lines; saving refuses names with line breaks for that reason.
    const QStringList lines = DecodeFileText(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Otherwise the carriage return of a Windows line ending would stay attached to the
        // coefficient text.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        CStringArray items;
        StringHelper::GetCSVItems(line, items);
        // A row with any other number of fields is skipped without failing the whole load.
        if (items.GetSize() != 2)
            continue;
        double coefficient = 0.0;
        if (!QorReadDouble(items[1], coefficient))
            coefficient = 0.0;
        // Zero marks the header and any text that is no number; a coefficient that is not finite would turn
        // every scale factor into nonsense.
        if (coefficient == 0.0 || !std::isfinite(coefficient))
            continue;
        loaded.Add(std::make_unique<CTEMaterial>(items[0], coefficient));
    }
    if (loaded.GetSize() == 0)
        return false;
    // The old materials are deleted only now, when the file is known to hold a replacement.
    m_materials.DeleteAll();
    loaded.HandOffElements(m_materials);
    return true;
}

bool CTEMaterialList::SaveMaterialsToFile(const QString& path) const
{
    QString text = CsvRow(QStringLiteral("Material Name"),
                          QStringLiteral("Coefficient of Thermal Expansion (CTE) 1/degF")) +
                   QStringLiteral("\r\n");
    for (const CObject* element : m_materials) {
        const auto* material = static_cast<const CTEMaterial*>(element);
        // One such name refuses the whole save, and does so before the file is opened, so an
        // existing file keeps its content.
        if (material->GetName().contains(QLatin1Char('\n')) || material->GetName().contains(QLatin1Char('\r')))
            return false;
        // Sixteen decimals in exponent form are 17 significant digits, enough to tell any two
        // doubles apart.
        text += CsvRow(material->GetName(), QorFormat(QStringLiteral("%.16E"), material->GetCTE())) +
                QStringLiteral("\r\n");
    }
    const QByteArray bytes = EncodeFileText(text);

    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves the previous file in place.
    QSaveFile file(GetMaterialsFilePath(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void CTEMaterialList::InitToDefaultMaterials()
{
    m_materials.DeleteAll();
    // The placeholder is an ordinary element: it is found by name, written by a save and, since
    // its coefficient is not zero, accepted again by a load.
    m_materials.Add(std::make_unique<CTEMaterial>(QStringLiteral("No Materials Loaded"), 1.0));
}

bool CTEMaterialList::FindMaterial(const QString& name, size_t& index) const
{
    for (size_t i = 0; i < GetSize(); ++i) {
        // The first match wins, and index stays untouched when there is none.
        if (StringHelper::NameCompare(m_materials.Get(i).GetName(), name)) {
            index = i;
            return true;
        }
    }
    return false;
}

bool CTEMaterialList::AddMaterial(const CTEMaterial& material)
{
    size_t existing = 0;
    if (FindMaterial(material.GetName(), existing))
        return false;
    m_materials.AddCopy(material);
    return true;
}

bool CTEMaterialList::RemoveMaterial(const size_t& index)
{
    // The index is unsigned, so this one comparison covers every bad value, and an empty list
    // refuses them all.
    if (index >= GetSize())
        return false;
    m_materials.DeleteAndRemoveAt(index);
    return true;
}
