// Point and target names of the form "collection::group::point".
#include "qorcore/foundation/StringHelper.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelperChars.h"

int StringHelper::DissectPointName(const QString& name, QString& collection, QString& group, QString& point)
{
    // The splits are at the first two "::", so "A::B::C::D" gives the point "C::D". The outputs
    // are filled step by step: after a result of 0 some may already hold new text.
    QString rest;
    if (!SplitString(name, QStringLiteral("::"), collection, rest))
        return 0;
    // A collection of blanks is emptied but does not make the name invalid; a blank group or point
    // does.
    if (IsBlank(collection))
        collection.clear();
    if (!SplitString(rest, QStringLiteral("::"), group, point))
        return 0;
    return !textchars::WithoutSpaces(group).isEmpty() && !textchars::WithoutSpaces(point).isEmpty() ? 1 : 0;
}

int StringHelper::DissectPointName(const QString& name, QString& group, QString& point)
{
    if (!SplitString(name, QStringLiteral("::"), group, point))
        return 0;
    return !textchars::WithoutSpaces(group).isEmpty() && !textchars::WithoutSpaces(point).isEmpty() ? 1 : 0;
}

int StringHelper::DissectOptionalCollectionAndGroupName(const QString& name, QString& collection, QString& group)
{
    collection.clear();
    group.clear();
    if (name.isNull())
        return 0;
    // The group starts after the last ':', which skips both colons of the separator: "A::B" gives
    // "A" and "B". Without a colon the whole name is the group.
    const qsizetype first = name.indexOf(QLatin1Char(':'));
    if (first >= 0) {
        collection = name.left(first);
        group = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    } else {
        group = name;
    }
    return 1;
}

void StringHelper::AssembleFullTargetName(const QString& collection, const QString& group, const QString& point,
                                          QString& name)
{
    if (IsBlank(collection))
        name = QorFormat(QStringLiteral("%s::%s"), group, point);
    else
        name = QorFormat(QStringLiteral("%s::%s::%s"), collection, group, point);
}

int StringHelper::IncrementTargetName(QString& name, int step)
{
    if (step == 0)
        return 1;
    QString base;
    QString rest;
    if (SplitString(name, QStringLiteral("$"), base, rest)) {
        // SplitString leaves its outputs alone when there is no "_", so middle must start out as
        // the whole rest.
        QString middle = rest;
        QString suffix;
        SplitString(rest, QStringLiteral("_"), middle, suffix);
        // The suffix alternates between 0 and 1, and base moves by step when the suffix goes back
        // to 0. "P1$M_0" becomes "P1$M_1"; the next call sets "_0" again and steps "P1". A missing
        // suffix counts as not "0".
        if (suffix != QLatin1String("0")) {
            suffix = QStringLiteral("0");
            IncrementName(base, step);
        } else {
            suffix = QStringLiteral("1");
        }
        name = QorFormat(QStringLiteral("%s$%s_%s"), base, middle, suffix);
        return 1;
    }
    return IncrementName(name, step);
}
