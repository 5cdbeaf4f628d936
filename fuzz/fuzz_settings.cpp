// The settings store: any file contents read without a crash (every value the program reads, and every
// stored grid layout through its decoder); any value written reads back as written, text and bytes.
#include "FuzzText.h"

#include "kernel/core/SettingsStore.h"
#include "workbench/core/GridLayoutData.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kel;

namespace
{

const char* const kNames[] = {
    "SeverName",     "DatabasePath",     "DatabaseUser",     "DatabasePasswordFile",   "btnBrojSlogova",
    "btnShowFilter", "btnRemeberFilter", "btnRemeberKolone", "btnShowColored",         "btnShowFooterBar",
    "Placement",     "PixelsPerInch",    "ShowState",        "mnuInverznoObelezavanje"};
const char* const kViews[] = {"DBTableView", "cxGridDBEvidVremena", "cxGridDBEvidOperacija",
                              "cxGridDBOperacjie", "cxGridDBTableView4"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static int round = 0;
    // A new file name every time: the settings layer keeps parsed files by name and time stamp.
    const QString ini = dir.filePath(QStringLiteral("DE%1.ini").arg(++round));
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        // A file as a person or another program left it.
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        const std::string bytes = in.ConsumeRemainingBytesAsString();
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        const SettingsStore store(ini);
        for (const char* name : kNames) {
            (void)store.ReadSetting(QLatin1String(name), QStringLiteral("a"));
            (void)store.hasSetting(QLatin1String(name));
        }
        for (const char* view : kViews)
            (void)decodeLayout(
                store.readBlob(QLatin1String(SettingsStore::LayoutGroup), QLatin1String(view)));
        (void)store.readBlob(QLatin1String(SettingsStore::ToolbarGroup), QStringLiteral("Layout"));
    } else {
        // Values as the program writes them: any text, any bytes.
        SettingsStore store(ini);
        const QString name =
            QLatin1String(kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)]);
        const QString value = fuzz::text(in, 200, QStringLiteral("-1a0 ,;=\"'\\[]@#%/\n\r\t\u0161"), false);
        store.WriteSetting(name, value);
        const QString back = SettingsStore(ini).ReadSetting(name, QStringLiteral("\u0001missing"));
        if (back != value)
            fuzz::mismatch("setting", fuzz::show(value) + QLatin1String(" read back as ") + fuzz::show(back));
        const std::string blob = in.ConsumeRemainingBytesAsString();
        const QByteArray bytes(blob.data(), qsizetype(blob.size()));
        const QString view = QLatin1String(kViews[bytes.size() % std::size(kViews)]);
        store.writeBlob(QLatin1String(SettingsStore::LayoutGroup), view, bytes);
        const QByteArray backBytes =
            SettingsStore(ini).readBlob(QLatin1String(SettingsStore::LayoutGroup), view);
        if (backBytes != bytes) fuzz::mismatch("blob", QString::fromLatin1(bytes.toHex()));
    }
    QFile::remove(ini);
    return 0;
}
