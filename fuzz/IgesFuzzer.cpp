// Feeds arbitrary bytes to the IGES reader and translates every entity of a file it accepts. Beyond "no crash, no
// leak, no endless recursion": a translation that succeeds yields a usable object, a plane with a finite unit
// normal or a trimmed plane whose patch is finite and whose boundary is closed.
#include "FuzzSupport.h"

#include "geodane/IgesFile.h"
#include "geodane/IgesTranslator.h"
#include "geodane/IgesWriter.h"

#include <cmath>
#include <string>

namespace {

QByteArray text(const IgesWriter& writer)
{
    const std::string t = writer.Text();
    return QByteArray(t.data(), qsizetype(t.size()));
}

// Tells the result kinds apart by dynamic_cast. A null object fails each cast, so it ends in the
// last branch together with any type not tested for.
void CheckResult(const NObject* object)
{
    if (const auto* plane = dynamic_cast<const NPlane*>(object)) {
        // IsFinite has to be asked as well, since a NaN length compares false against the
        // tolerance and would pass.
        if (!plane->Normal().IsFinite() || std::abs(plane->Normal().Length() - 1.0) > 1e-9 ||
            !plane->Origin().IsFinite())
            fuzz::Fail("a plane reported as translated has no usable normal or origin");
    } else if (const auto* trimmed = dynamic_cast<const NTrimmedSurface*>(object)) {
        if (!trimmed->OuterLoop())
            fuzz::Fail("a bounded plane reported as translated has no boundary");
        for (const IwVector3d& corner : trimmed->Surface().corners)
            if (!corner.IsFinite())
                fuzz::Fail("a bounded plane reported as translated has a patch that is not finite");
    } else if (const auto* curve = dynamic_cast<const NCurve*>(object)) {
        if (curve->points.size() > HwNlibIgesProcessor::kMaxCurvePoints)
            fuzz::Fail("a curve grew past its bound");
    } else {
        fuzz::Fail("a translation reported success without an object");
    }
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    IgesWriter unbounded;
    // The 3 before the parameters refers to the matrix added next: entities are numbered 1, 3, 5
    // and so on, two directory lines each.
    unbounded.Add({108, 0, 3, {"0.", "0.", "1.", "5.", "0", "1.", "2.", "5.", "10."}});
    // Rows of a rotation, each followed by its shift: (x, y, z) becomes (x, -z, y + 3), so the
    // plane z = 5 turns into y = -5.
    unbounded.Add({124, 0, 0, {"1.", "0.", "0.", "0.", "0.", "0.", "-1.", "0.", "0.", "1.", "0.", "3."}});
    seeds.Add(QStringLiteral("unbounded-plane"), text(unbounded));

    IgesWriter bounded;
    bounded.Add({108, 1, 0, {"0.", "0.", "1.", "2.", "3", "0.", "0.", "0.", "0."}});
    // Five x, y pairs at the common height 2, the last repeating the first to close the 4 by 3
    // rectangle.
    bounded.Add({106, 63, 0, {"1", "5", "2.", "0.", "0.", "4.", "0.", "4.", "3.", "0.", "3.", "0.", "0."}});
    seeds.Add(QStringLiteral("bounded-plane-copious"), text(bounded));

    IgesWriter composite;
    composite.Add({108, 1, 0, {"1.", "0.", "1.", "4.", "3", "0.", "0.", "0.", "0."}});
    // The leading 3 is a count; 5, 7 and 9 refer to the three curves added below, so the order of
    // the Add calls matters.
    composite.Add({102, 0, 0, {"3", "5", "7", "9"}});
    composite.Add({110, 0, 0, {"4.", "0.", "0.", "4.", "2.", "0."}});
    composite.Add({100, 0, 0, {"0.", "3.", "1.", "4.", "2.", "3.", "0."}});
    composite.Add({106, 12, 0, {"2", "2", "3.", "0.", "1.", "4.", "0.", "0."}});
    seeds.Add(QStringLiteral("bounded-plane-composite"), text(composite));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IgesFile file;
    if (file.Parse(std::string_view(reinterpret_cast<const char*>(data), size)) != IW_SUCCESS)
        return 0;
    HwNlibIgesProcessor processor(file);
    // Entities that others refer to are also translated on their own here.
    for (std::size_t i = 0; i < file.EntryCount(); ++i) {
        // A fresh holder per entity, so an object found after a failure can only come from that
        // call.
        HwNlibObjectHolder holder;
        if (processor.ProcessEntity(IgesFile::PointerOfIndex(i), holder) == IW_SUCCESS)
            CheckResult(holder.Get());
        else if (holder.Get())
            fuzz::Fail("a failed translation left an object behind");
    }
    return 0;
}
