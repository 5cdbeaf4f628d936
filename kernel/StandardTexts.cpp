/*
 * Answers Qt's own translation lookups for its standard dialogs from a fixed table.
 * installStandardTexts puts one StandardTexts object into the application; from then on Qt calls
 * translate for its texts, which checks the class name against kContexts and then looks the source
 * text up in a hash built from kTexts. A miss in either gives a null string, and Qt goes on to the
 * next translator or to the source text itself.
 */
#include "kernel/StandardTexts.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace kel
{

namespace
{

// A pair of Qt's source text and what is shown instead. The source is matched byte for byte, so
// "&Yes" and "Yes", or "Page setup" and "Page Setup", need entries of their own; a placeholder
// such as %1 has to survive in the shown text because it is filled in after the translation.
struct Text {
    const char* source;
    const char* shown;
};

// The standard buttons, wherever a dialog takes them from (the platform theme, a button box, a box of
// its own) and the texts of the standard dialogs the program opens. A mnemonic marked in the original
// stays a mnemonic.
const Text kTexts[] = {
    // Buttons.
    {"OK", "U redu"},
    {"&OK", "&U redu"},
    {"Cancel", "Otkazi"},
    {"&Cancel", "&Otkazi"},
    {"&Yes", "&Da"},
    {"Yes", "Da"},
    {"&No", "&Ne"},
    {"No", "Ne"},
    {"Yes to &All", "Da za &sve"},
    {"N&o to All", "N&e za sve"},
    {"Save", "Snimi"},
    {"Save All", "Snimi sve"},
    {"Open", "Otvori"},
    {"Close", "Zatvori"},
    {"Apply", "Primeni"},
    {"Reset", "Vrati"},
    {"Help", "Pomoc"},
    {"Don't Save", "Ne snimaj"},
    {"Discard", "Odbaci"},
    {"Abort", "Prekini"},
    {"Retry", "Pokusaj ponovo"},
    {"Ignore", "Zanemari"},
    {"Restore Defaults", "Podrazumevano"},
    // Message box.
    {"Show Details...", "Prikazi detalje..."},
    {"Hide Details...", "Sakrij detalje..."},
    // File dialog and its list.
    {"&Save", "&Snimi"},
    {"&Open", "&Otvori"},
    {"&Choose", "&Izaberi"},
    {"Save As", "Snimi kao"},
    {"Look in:", "Trazi u:"},
    {"File &name:", "&Naziv fajla:"},
    {"Files of type:", "Vrsta fajlova:"},
    {"Directory:", "Folder:"},
    {"Back", "Nazad"},
    {"Forward", "Napred"},
    {"Parent Directory", "Nadredjeni folder"},
    {"Create New Folder", "Novi folder"},
    {"New Folder", "Novi folder"},
    {"&New Folder", "&Novi folder"},
    {"List View", "Spisak"},
    {"Detail View", "Detalji"},
    {"&Rename", "&Preimenuj"},
    {"&Delete", "O&brisi"},
    {"Show &hidden files", "Prikazi &skrivene fajlove"},
    {"Recent Places", "Nedavno korisceno"},
    {"All Files (*)", "Svi fajlovi (*)"},
    {"%1 already exists.\nDo you want to replace it?", "%1 vec postoji.\nZameniti ga?"},
    {"Are you sure you want to delete '%1'?", "Sigurno zelite brisanje '%1'?"},
    {"Name", "Naziv"},
    {"Size", "Velicina"},
    {"Type", "Vrsta"},
    {"Date Modified", "Izmenjen"},
    // Print preview and print dialog.
    {"Print Preview", "Pregled pre stampe"},
    {"Next page", "Sledeca strana"},
    {"Previous page", "Prethodna strana"},
    {"First page", "Prva strana"},
    {"Last page", "Poslednja strana"},
    {"Fit width", "Cela sirina"},
    {"Fit page", "Cela strana"},
    {"Zoom in", "Uvecaj"},
    {"Zoom out", "Umanji"},
    {"Portrait", "Uspravno"},
    {"Landscape", "Polozeno"},
    {"Show single page", "Jedna strana"},
    {"Show facing pages", "Dve strane"},
    {"Show overview of all pages", "Sve strane"},
    {"Print", "Stampaj"},
    {"&Print", "&Stampaj"},
    {"Page setup", "Podesavanje strane"},
    {"Page Setup", "Podesavanje strane"},
    {"&Options >>", "&Opcije >>"},
    {"&Options <<", "&Opcije <<"},
    {"Print to File (PDF)", "Stampa u fajl (PDF)"},
};

// The dialogs whose texts are taken from the table; other classes' texts stay as they are.
const char* const kContexts[] = {
    "QPlatformTheme",  "QDialogButtonBox",     "QMessageBox",      "QInputDialog",
    "QProgressDialog", "QFileDialog",          "QFileSystemModel", "QPrintPreviewDialog",
    "QPrintDialog",    "QAbstractPrintDialog", "QPageSetupDialog", "QUnixPrintWidget",
};

// Built on the first call and only read after that. The shown texts are decoded as UTF-8; should a
// source appear twice, the later entry wins.
const QHash<QByteArray, QString>& table()
{
    static const QHash<QByteArray, QString> t = [] {
        QHash<QByteArray, QString> h;
        for (const Text& x : kTexts)
            h.insert(QByteArray(x.source), QString::fromUtf8(x.shown));
        return h;
    }();
    return t;
}

bool known(const char* context)
{
    if (!context) return false;
    // Compared by content, not by pointer, because the name comes from the caller's own string,
    // not from this table.
    for (const char* c : kContexts)
        if (qstrcmp(c, context) == 0) return true;
    return false;
}

} // namespace

QString StandardTexts::translate(const char* context, const char* sourceText, const char* disambiguation,
                                 int n) const
{
    Q_UNUSED(disambiguation)
    Q_UNUSED(n)
    if (!sourceText || !known(context)) return {};
    // The context only decides whether to look: "Cancel" gives the same text in a QMessageBox as
    // in a QFileDialog.
    return table().value(QByteArray(sourceText));
}

void installStandardTexts()
{
    // The application owns the translator and deletes it at its end; the QPointer then turns null,
    // so a later application gets a new one.
    static QPointer<StandardTexts> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed) return;
    installed = new StandardTexts(app);
    QCoreApplication::installTranslator(installed);
}

} // namespace kel
