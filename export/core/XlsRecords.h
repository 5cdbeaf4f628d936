#pragma once
// BIFF8 record types and the fixed numbers the .xls writer's parts share.
#include "export/core/XlsBytes.h"

#include <cstddef>
#include <cstdint>

namespace kel::xls
{

// Record types.
enum : uint16_t {
    rBof = 0x0809,
    rEof = 0x000A,
    rInterfaceHdr = 0x00E1,
    rMms = 0x00C1,
    rInterfaceEnd = 0x00E2,
    rWriteAccess = 0x005C,
    rCodePage = 0x0042,
    rDsf = 0x0161,
    rRRTabId = 0x013D,
    rWinProtect = 0x0019,
    rProtect = 0x0012,
    rPassword = 0x0013,
    rProt4Rev = 0x01AF,
    rProt4RevPass = 0x01BC,
    rWindow1 = 0x003D,
    rBackup = 0x0040,
    rHideObj = 0x008D,
    rDate1904 = 0x0022,
    rCalcPrecision = 0x000E,
    rRefreshAll = 0x01B7,
    rBookBool = 0x00DA,
    rFont = 0x0031,
    rFormat = 0x041E,
    rXf = 0x00E0,
    rStyle = 0x0293,
    rBoundSheet = 0x0085,
    rCountry = 0x008C,
    rIndex = 0x020B,
    rCalcMode = 0x000D,
    rCalcCount = 0x000C,
    rCalcRefMode = 0x000F,
    rCalcIter = 0x0011,
    rCalcDelta = 0x0010,
    rCalcSaveRecalc = 0x005F,
    rPrintRowCol = 0x002A,
    rPrintGrid = 0x002B,
    rGridSet = 0x0082,
    rGuts = 0x0080,
    rDefaultRowHeight = 0x0225,
    rWsBool = 0x0081,
    rHeader = 0x0014,
    rFooter = 0x0015,
    rHCenter = 0x0083,
    rVCenter = 0x0084,
    rSetup = 0x00A1,
    rDefColWidth = 0x0055,
    rColInfo = 0x007D,
    rDimensions = 0x0200,
    rRow = 0x0208,
    rDbCell = 0x00D7,
    rLabelSst = 0x00FD,
    rNumber = 0x0203,
    rRk = 0x027E,
    rMulRk = 0x00BD,
    rBlank = 0x0201,
    rMulBlank = 0x00BE,
    rBoolErr = 0x0205,
    rWindow2 = 0x023E,
    rPane = 0x0041,
    rSelection = 0x001D,
};

constexpr uint16_t kDefaultCellXf = 15;

// How a row looks: plain data, the bold caption row, a group caption band, a footer band.
enum Style { Plain, Caption, Group, Footer, StyleCount };
// What a cell holds, which picks the number format of its column.
enum ValueClass { TextValue, NumberValue, DateValue, DateTimeValue, ClassCount };

// BOF of the workbook globals (0x0005) or of a worksheet (0x0010).
inline void putBof(Bytes& out, unsigned kind)
{
    uint8_t* p = out.record(rBof, 16);
    put16(p, 0x0600);     // BIFF8
    put16(p + 2, kind);   // 0x0005 workbook globals, 0x0010 worksheet
    put16(p + 4, 0x0DBB); // build
    put16(p + 6, 0x07CC); // year
    put32(p + 8, 0x00000000);
    put32(p + 12, 0x00000006); // lowest BIFF version that can read it: 8
}

// A record holding one 16-bit value.
inline void putSimple(Bytes& out, uint16_t type, unsigned value)
{
    put16(out.record(type, 2), value);
}

} // namespace kel::xls
