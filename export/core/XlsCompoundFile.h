#pragma once
// The compound file (OLE2 structured storage) an .xls workbook lives in, written through libgsf.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kel::xls
{

using StreamParts = std::vector<std::pair<const uint8_t*, size_t>>;

// Writes `parts`, one after the other, as the "Workbook" stream of a compound file into the open file
// `fd` (written through a duplicate of it; the caller still closes its own). `path` names the file in
// messages. Returns an empty string when everything was written, else what went wrong.
QString writeCompoundFile(int fd, const QString& path, const StreamParts& parts);

} // namespace kel::xls
