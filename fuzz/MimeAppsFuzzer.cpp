// Feeds arbitrary text as the user's mimeapps.list to the update that sets a type's default program. Beyond "no
// crash, no leak": the result names the entry as the type's default, ends with a line end, keeps every line of
// another group, and a second update changes nothing.
#include "FuzzSupport.h"

#include "qorcore/foundation/DesktopFileTypes.h"

namespace {

const QString kType = QStringLiteral("application/x-qcal");
const QString kEntry = QStringLiteral("quorvane-application.x-qcal.desktop");

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    // Other programs write this file; the seeds are its form, one of them as the project's update leaves it.
    seeds.Add(QStringLiteral("groups"), "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n"
                                        "text/html=web.desktop\nAPPLICATION/X-QCAL=old.desktop\n\n"
                                        "[Removed Associations]\napplication/x-qcal=a.desktop\n");
    seeds.Add(QStringLiteral("updated"),
              DesktopFileTypes::UpdatedMimeApps("# kept\r\n[Default Applications]\r\n", kType, kEntry));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzz::Bytes(data, size);
    const QByteArray updated = DesktopFileTypes::UpdatedMimeApps(text, kType, kEntry);
    if (!updated.endsWith('\n'))
        fuzz::Fail("the file does not end with a line end");
    if (!updated.split('\n').contains(kType.toUtf8() + '=' + kEntry.toUtf8()))
        fuzz::Fail("the type's default line is missing");
    if (DesktopFileTypes::UpdatedMimeApps(updated, kType, kEntry) != updated)
        fuzz::Fail("a second update changed the file");
    // Outside "[Default Applications]" nothing is touched: every such line of the input is still there.
    bool inDefaults = false;
    const QList<QByteArray> after = updated.split('\n');
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().startsWith('['))
            inDefaults = line.trimmed() == "[Default Applications]";
        else if (!inDefaults && !line.isEmpty() && !after.contains(line))
            fuzz::Fail("a line of another group was lost");
    }
    return 0;
}
