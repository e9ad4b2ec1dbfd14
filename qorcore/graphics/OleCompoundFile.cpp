/*
 * Packs one block of bytes as a single named stream into an OLE compound file and returns the
 * finished file in memory, using libgsf. Three outputs are stacked: the child stream writes into
 * the storage, and the storage into a memory output. They are closed from the inside out, because
 * the storage writes its directory and tables on closing, and only then are the memory's bytes
 * complete.
 */
#include "qorcore/graphics/OleCompoundFile.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>

namespace Excel {

namespace {

// Releases the GObject reference, so the early returns below need no clean-up of their own.
struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using OutputPtr = std::unique_ptr<GsfOutput, Unref>;

QString Failed(GsfOutput* output)
{
    const GError* error = output ? gsf_output_error(output) : nullptr;
    return QorFormat(QorLang[QStringLiteral("the compound file could not be made: %s")],
                     error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("libgsf failed"));
}

} // namespace

bool OleCompoundFile::SingleStream(const QString& streamName, const QByteArray& stream, QByteArray& file,
                                   QString& message)
{
    // Concurrent first callers wait here until the library is initialised.
    static std::once_flag initialised;
    std::call_once(initialised, [] { gsf_init(); });
    // Emptied first, so a failure leaves no old content behind.
    file.clear();

    const OutputPtr memory(gsf_output_memory_new());
    if (!memory) {
        message = Failed(nullptr);
        return false;
    }
    // The storage takes its own reference on the memory it writes into.
    const OutputPtr storage(GSF_OUTPUT(gsf_outfile_msole_new(memory.get())));
    if (!storage) {
        message = Failed(memory.get());
        return false;
    }
    const OutputPtr child(gsf_outfile_new_child(GSF_OUTFILE(storage.get()), streamName.toUtf8().constData(), FALSE));
    if (!child) {
        message = Failed(storage.get());
        return false;
    }
    const bool written = gsf_output_write(child.get(), std::size_t(stream.size()),
                                          reinterpret_cast<const guint8*>(stream.constData()));
    // Both are closed whatever happened, so the storage lets go of its child and of the memory.
    const bool childClosed = gsf_output_close(child.get());
    if (!written || !childClosed) {
        gsf_output_close(storage.get());
        // The child's error is reported; the result of closing the storage is ignored here.
        message = Failed(child.get());
        return false;
    }
    if (!gsf_output_close(storage.get())) {
        message = Failed(storage.get());
        return false;
    }
    if (!gsf_output_is_closed(memory.get()))
        gsf_output_close(memory.get());
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    const gsf_off_t size = gsf_output_size(memory.get());
    if (!bytes || size <= 0) {
        message = Failed(memory.get());
        return false;
    }
    // The bytes belong to the memory output, which is released on return, so they are copied.
    file = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size));
    return true;
}

} // namespace Excel
