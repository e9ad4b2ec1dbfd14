/*
 * Moves an object between a file and its Serialize by way of a CArchive, and finds free file
 * names. Reading and writing both turn a std::exception into the result 2. Writing goes through a
 * QSaveFile, so the target changes only at the commit.
 */
#include "qorcore/foundation/QorSerialize.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

int QorSerialize::ReadUsingSerialize(const QString& path, CObject* object)
{
    if (!object)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    CArchive ar(&file, CArchive::load, path);
    try {
        // An exception part way can leave the object partly read; nothing here restores it.
        object->Serialize(ar);
    } catch (const std::exception&) {
        return 2;
    }
    ar.Close();
    return 1;
}

int QorSerialize::WriteUsingSerialize(const QString& path, CObject& object)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    CArchive ar(&file, CArchive::store, path);
    try {
        object.Serialize(ar);
        // Closing inside the try lets an exception from Close cancel the write too, before the
        // commit is reached.
        ar.Close();
    } catch (const std::exception&) {
        file.cancelWriting();
        return 2;
    }
    // A commit that fails without an exception also gives 2.
    return file.commit() ? 1 : 2;
}

namespace {

// The trailing decimal number of a stem counted up by one, keeping its digit count as the least width; a stem
// without one (or an empty stem) gets "1".
QString nextStem(const QString& stem)
{
    qsizetype start = stem.size();
    // isDigit also accepts digits of other scripts; the limit of 128 keeps to ASCII, which the
    // test for '9' and the increment below rely on.
    while (start > 0 && stem.at(start - 1).isDigit() && stem.at(start - 1).unicode() < 128)
        --start;
    if (start == stem.size())
        return stem + QLatin1Char('1');
    const QString digits = stem.mid(start);
    QString number = digits;
    // Decimal increment on the text itself, so that numbers of any length work.
    qsizetype i = number.size() - 1;
    // A 9 becomes 0 and carries left: "09" gives "10", while "99" becomes "00", runs off the front
    // and gets a 1 to make "100".
    while (i >= 0) {
        if (number[i] == QLatin1Char('9')) {
            number[i] = QLatin1Char('0');
            --i;
        } else {
            number[i] = QChar(number[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        number.prepend(QLatin1Char('1'));
    return stem.left(start) + number;
}

} // namespace

int QorSerialize::MakeUniquePath(const QString& path, QString& unique)
{
    if (!QFileInfo::exists(path)) {
        unique = path;
        return 1;
    }
    // Without a slash the index is -1, so the directory is empty and the name is the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString directory = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    // The last point splits the name: "a.b.txt" continues as "a.b1.txt", and ".cfg", whose stem is
    // empty, as "1.cfg".
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    QString stem = point < 0 ? name : name.left(point);
    const QString extension = point < 0 ? QString() : name.mid(point);
    QString candidate;
    do {
        stem = nextStem(stem);
        candidate = directory + stem + extension;
    } while (QFileInfo::exists(candidate));
    unique = candidate;
    return 1;
}

void QorSerialize::SerializeboolAsBYTE(CArchive& ar, bool& value)
{
    if (ar.IsStoring()) {
        ar << quint8(value ? 1 : 0);
    } else {
        quint8 b = 0;
        ar >> b;
        value = b != 0;
    }
}
