#include "qorcore/foundation/CadFileTypes.h"

#include "qorcore/foundation/StringHelper.h"

#include <QSet>
#include <QStringList>

namespace {

QSet<QString> SetOf(std::initializer_list<const char*> extensions)
{
    QSet<QString> set;
    for (const char* extension : extensions)
        set.insert(QString::fromLatin1(extension));
    return set;
}

// Built on first use and kept; function-local statics are initialised once even with several threads.
const QSet<QString>& ImportExtensions()
{
    static const QSet<QString> set = SetOf(
        {".SAT",  ".SAB",  ".IPT",     ".IAM", ".MODEL", ".SESSION", ".DLV",    ".EXP",    ".CATDRAWING", ".CATPART",
         ".CATPRODUCT",    ".CATSHAPE", ".CGR", ".3DXML", ".ASM",    ".NEU",    ".PRT",    ".XAS",        ".XPR",
         ".MF1",  ".ARC",  ".UNV",     ".PKG", ".IFC",   ".IFCZIP",  ".IGS",    ".IGES",   ".JT",         ".X_B",
         ".X_T",  ".XMT",  ".XMT_TXT", ".PRC", ".3DM",   ".PAR",     ".PWD",    ".PSM",    ".SLDASM",     ".SLDPRT",
         ".STP",  ".STEP", ".STP.Z",   ".STL", ".U3D",   ".VDA",     ".WRL",    ".VRML"});
    return set;
}

// Kinds whose files may carry a numeric version after the extension.
const QSet<QString>& VersionedExtensions()
{
    static const QSet<QString> set = SetOf({".PRT", ".ASM"});
    return set;
}

const QSet<QString>& NeutralExtensions()
{
    static const QSet<QString> set = SetOf({".STE", ".STP", ".STEP", ".IGS", ".IGES", ".VDA"});
    return set;
}

// The text from the last point on, or a null text when there is no point.
QString LastExtension(const QString& upper)
{
    const qsizetype point = upper.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : upper.mid(point);
}

}

int IsHWFileMP(const QString& path)
{
    const QString extension = LastExtension(path.toUpper());
    return !extension.isNull() && NeutralExtensions().contains(extension) ? 1 : 0;
}

int IsHOOPS3DXFile(const QString& path)
{
    const QString upper = path.toUpper();
    const QString extension = LastExtension(upper);
    if (extension.isNull())
        return 0;
    const QSet<QString>& known = ImportExtensions();
    if (known.contains(extension))
        return 1;
    // Entries made of two extensions, as ".STP.Z", cannot be found by the last point alone.
    for (const QString& entry : known)
        if (entry.indexOf(QLatin1Char('.'), 1) > 0 && upper.endsWith(entry))
            return 1;
    if (StringHelper::IsValidNumString(extension)) {
        const QString stem = upper.left(upper.size() - extension.size());
        const QString versioned = LastExtension(stem);
        return !versioned.isNull() && VersionedExtensions().contains(versioned) ? 1 : 0;
    }
    return 0;
}
