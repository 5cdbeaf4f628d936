/*
 * Wraps a list of memory blocks in an OLE2 container and writes it through an already open
 * descriptor. Three libgsf outputs are stacked: the "Workbook" stream inside the compound file
 * inside a stdio sink. They are closed from the inside out, since closing one can still write to
 * the one beneath it, and the first error text found becomes the message.
 */
#include "export/core/XlsCompoundFile.h"

#include <QFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace kel::xls
{

namespace
{

// GObject handles released on scope exit.
template <typename T> struct GRef {
    T* p = nullptr;
    GRef() = default;
    explicit GRef(T* o) : p(o) {}
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    ~GRef()
    {
        if (p) g_object_unref(p);
    }
};

QString gsfError(GsfOutput* o)
{
    const GError* e = o ? gsf_output_error(o) : nullptr;
    return e && e->message ? QString::fromUtf8(e->message) : QString();
}

} // namespace

QString writeCompoundFile(int fd, const QString& path, const StreamParts& parts)
{
    static std::once_flag gsfReady;
    std::call_once(gsfReady, [] { gsf_init(); });

    const QByteArray name = QFile::encodeName(path);
    // Closing the sink also closes its descriptor, so it gets a duplicate and the caller's stays
    // open.
    const int own = ::dup(fd);
    FILE* file = own >= 0 ? ::fdopen(own, "wb") : nullptr;
    if (!file) {
        // errno is read before close(), which may overwrite it.
        const int err = errno;
        if (own >= 0) ::close(own);
        return QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err)));
    }
    // The stdio output owns `file` from here on and closes it.
    GRef<GsfOutput> sink(gsf_output_stdio_new_FILE(name.constData(), file, FALSE));
    if (!sink.p) {
        std::fclose(file);
        return QStringLiteral("Cannot write %1.").arg(path);
    }
    bool ok = true;
    QString why;
    {
        // Handles are released in reverse order of declaration: the stream, then the container,
        // and the sink after both.
        GRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
        GRef<GsfOutput> stream(ole.p ? gsf_outfile_new_child(ole.p, "Workbook", FALSE) : nullptr);
        if (!stream.p) {
            ok = false;
        } else {
            for (const auto& [data, size] : parts) {
                if (size && !gsf_output_write(stream.p, size, data)) {
                    ok = false;
                    break;
                }
            }
            if (!gsf_output_close(stream.p)) ok = false;
            if (ok && !gsf_output_close(GSF_OUTPUT(ole.p))) ok = false;
            if (!ok) why = gsfError(stream.p);
            if (!ok && why.isEmpty()) why = gsfError(GSF_OUTPUT(ole.p));
        }
    }
    // A full disk may show up only here, when buffered data is flushed, so this close counts
    // towards the result too.
    if (!gsf_output_is_closed(sink.p) && !gsf_output_close(sink.p)) ok = false;
    if (!ok && why.isEmpty()) why = gsfError(sink.p);
    if (ok) return QString();
    if (why.isEmpty()) why = QStringLiteral("write error");
    return QStringLiteral("Cannot write %1: %2").arg(path, why);
}

} // namespace kel::xls
