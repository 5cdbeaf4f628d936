#pragma once
// The prepared half of a statement (data layer only): the server's statement handle and what the layer
// learned of its parameters and columns when it was prepared. A statement prepared once lives as long as
// its Statement; a kept one lives in its Database until the attachment ends, and is used by one Statement
// at a time.
#include "data/core/Firebird.h"

#include <firebird/Interface.h>

namespace kel
{

struct PreparedStatement {
    Firebird::IStatement* stmt = nullptr;
    Firebird::IMessageMetadata* inMeta = nullptr;  // as the server described the parameters
    Firebird::IMessageMetadata* outMeta = nullptr; // the columns as the layer reads them
    QStringList paramNames;
    std::vector<int> positionToName; // parameter position -> index in paramNames
    std::vector<ColumnInfo> columns;
    std::vector<unsigned> offsets, nullOffsets;
    unsigned outLength = 0;
    bool busy = false;           // a Statement is using it
    bool discard = false;        // not to be used again (it met an error)
    bool attachmentGone = false; // the connection was lost: the handle is released, never freed

    PreparedStatement() = default;
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    ~PreparedStatement();
};

} // namespace kel
