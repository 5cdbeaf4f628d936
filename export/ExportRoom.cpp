/*
 * Exports a grid to an .xls file and then has it opened in a spreadsheet program. The toolbar
 * actions and the shell's hook end in one routine, which checks the logged-in employee, builds a
 * name from the window titles, and repeats choosing and writing until a file exists or the attempt
 * is given up. Each attempt uses a new writer and a new result record, and its outcome decides
 * between another folder, another number and an error message. An employee must have been passed
 * in at login, since nothing is exported without one.
 */
#include "export/ExportRoom.h"

#include "export/core/ExportName.h"
#include "export/core/GridXls.h"
#include "kernel/core/Prompt.h"
#include "workbench/GridView.h"
#include "workbench/Toolbars.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kel
{

namespace
{

// Tests the folder by really creating a file in it; the temporary file is removed again when the
// probe goes out of scope.
bool folderTakesFiles(const QDir& dir)
{
    QTemporaryFile probe(dir.filePath(QStringLiteral("kelmora-XXXXXX.tmp")));
    return probe.open();
}

} // namespace

// The outcome of one writing attempt, copied out of the writer because that is gone once the
// attempt returns.
struct ExportRoom::Written {
    bool ok = false;
    bool folderRefused = false;
    QString error;
    int sheets = 0;
    qint64 rows = 0;
};

ExportRoom::ExportRoom(Shell& shell, QObject* parent) : QObject(parent), m_shell(shell)
{
    // The toolbars and either button may be absent; the export then stays reachable through the
    // hook set below.
    if (const Toolbars* bars = shell.toolbars) {
        if (QAction* a = bars->item(QStringLiteral("dxBarButton8")))
            connect(a, &QAction::triggered, this, &ExportRoom::dxBarButton8Click);
        if (QAction* a = bars->item(QStringLiteral("btnToExcelSelected")))
            connect(a, &QAction::triggered, this, &ExportRoom::btnToExcelSelectedClick);
    }
    // The hook keeps a plain pointer to this room, so it may be called only while the room exists.
    shell.ExportGridToXls = [this](GridView* grid, bool AllRows) { return exportGrid(grid, AllRows); };
}

void ExportRoom::loggedIn(const Employee& employee)
{
    // The room keeps its own copy of the employee, and the supervisor check of each export reads
    // it.
    m_employee = employee;
}

void ExportRoom::loggedOut()
{
    m_employee.reset();
}

void ExportRoom::dxBarButton8Click()
{
    ExportGridToXls(true);
}

void ExportRoom::btnToExcelSelectedClick()
{
    ExportGridToXls(false);
}

bool ExportRoom::ExportGridToXls(bool AllRows)
{
    // The grid is taken from the shell at the moment of the call, not at construction; a null one
    // is turned down by the shared routine.
    return exportGrid(m_shell.cxGrid, AllRows);
}

QString ExportRoom::directory() const
{
    // With no folder set, the current directory is asked for on each call, so a change of it while
    // the program runs moves the exports too.
    return QDir(m_directory.isEmpty() ? QDir::currentPath() : m_directory).absolutePath();
}

QString ExportRoom::documentsDirectory() const
{
    // Falls back in steps: the folder that was set, the system's documents folder, then the home
    // folder when the system names none.
    if (!m_documents.isEmpty()) return QDir(m_documents).absolutePath();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

bool ExportRoom::write(GridView* grid, const QString& path, bool AllRows, Written& out)
{
    GridXls sink(path, QStringLiteral("Kelmora"));
    // A large grid shows its progress and keeps the window painted while it is written.
    QProgressDialog* progress = nullptr;
    // Counted before the walk, because the progress bar needs its upper end in advance. 50,000
    // records still go without a bar, 50,001 get one.
    const qint64 total = qint64(grid->recordsInViewOrder().size());
    if (total > 50000 && m_shell.window) {
        // The empty button text leaves the dialog without a Cancel button, so the walk has no
        // abort to handle.
        progress = new QProgressDialog(QStringLiteral("Formiranje excel fajla..."), QString(), 0, int(total),
                                       m_shell.window);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(1000);
        sink.progress = [progress](qint64 rows) {
            progress->setValue(int(rows));
            // Repaints are let through but keyboard and mouse input is held back, so the user
            // cannot change the grid while its rows are being walked.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }
    grid->walk(sink, true, !AllRows);
    out.folderRefused = sink.openFailed();
    // When the file could not be opened, finishing is skipped and the attempt counts as failed.
    out.ok = !sink.openFailed() && sink.finish();
    // The rows may hold pay: the workbook is its owner's only, also where it replaced an older file.
    if (!sink.openFailed()) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.error = sink.errorString();
    out.sheets = sink.sheetCount();
    out.rows = sink.rowCount();
    // The progress callback holds this pointer, so the dialog may go only after the walk and the
    // finish are over. Deleting null is harmless for small grids.
    delete progress;
    return out.ok;
}

bool ExportRoom::exportGrid(GridView* grid, bool AllRows)
{
    // A supervisor's command, whatever raised it.
    if (!grid || !m_employee || !m_employee->supervisor()) return false;
    Prompt& prompt = *m_shell.prompt;
    grid->closeEditor();

    QString caption = m_shell.window ? m_shell.window->windowTitle() : QStringLiteral("Kelmora");
    // A grid of a window of its own (a row's history) adds that window's title, so that its file never
    // takes the name of the overview's.
    if (QWidget* own = grid->window(); own && own != m_shell.window && !own->windowTitle().isEmpty())
        caption += QLatin1Char(' ') + own->windowTitle();
    // The name is built once, before the loop, so that later tries number the same base instead of
    // adding to an already numbered name.
    const QString base = exportBaseName(caption, AllRows);
    QDir dir(directory());
    const QString docs = documentsDirectory();
    int start = 0;
    Written w;
    QString path;
    for (;;) {
        // The existence test looks into the folder by reference, so after a switch to the
        // documents folder it checks the names there.
        const ExportNameChoice choice = chooseExportName(
            base, start, [&](const QString& file) { return QFileInfo::exists(dir.filePath(file)); },
            [&](const QString& name) { return prompt.askYesNo(overwriteQuestion(name)); });
        path = dir.absoluteFilePath(xlsFileName(choice.name));
        w = Written();
        // The new file is written first (next to the target) and replaces the old one only at the end.
        if (write(grid, path, AllRows, w)) break;
        // A failed write has several causes, so the folder is probed on its own. The documents
        // folder is offered only if it is not already the target, which keeps the same question
        // from coming round again.
        if (!folderTakesFiles(dir) && QDir::cleanPath(dir.absolutePath()) != QDir::cleanPath(docs)) {
            const bool other = prompt.askYesNo(
                QStringLiteral("U folder ") + QDir::toNativeSeparators(dir.absolutePath()) +
                QStringLiteral(" ne moze da se snimi fajl:\r\n") + w.error +
                QStringLiteral("\r\nSnimiti ga u ") + QDir::toNativeSeparators(docs) + QStringLiteral("?"));
            if (!other) return false;
            QDir().mkpath(docs);
            dir = QDir(docs);
            // Names taken in the first folder say nothing about the second, so the search starts
            // again at the base name.
            start = 0;
            continue;
        }
        if (choice.replaces) {
            // The old file stays as it was; the data goes to a numbered file.
            prompt.error(cannotReplaceMessage(choice.name));
            // Starts past the name that failed: if the base name (0) could not be replaced, the
            // next try is number 1; after number 3 it is 4.
            start = choice.number + 1;
            continue;
        }
        prompt.error(exportErrorMessage(false, w.error));
        return false;
    }
    // Set before the file is opened, and the result is true from here on: a spreadsheet program
    // that does not start does not undo the export.
    m_lastPath = path;
    if (w.sheets > 1)
        prompt.information(QStringLiteral("Redova upisano: ") + QString::number(w.rows) +
                           QStringLiteral(". Tabela je nastavljena na sledecim listovima (ukupno ") +
                           QString::number(w.sheets) + QStringLiteral("); nijedan red nije izostavljen."));
    OpenInSpreadsheet(path);
    return true;
}

bool ExportRoom::OpenInSpreadsheet(const QString& Path, QString* error)
{
    const QFileInfo file(Path);
    if (!file.isFile()) {
        // This message appears even when the caller passed an error pointer, and the pointer's
        // text is then left untouched.
        m_shell.prompt->information(QStringLiteral("Trazeni Excel dokument ne postoji."));
        return false;
    }
    // An opener supplied by the shell takes precedence over the room's own desktop opener.
    SpreadsheetOpener* opener = m_shell.opener ? m_shell.opener : &m_desktop;
    QString reason;
    if (opener->open(file.absoluteFilePath(), &reason)) return true;
    if (reason.isEmpty()) reason = QStringLiteral("Excel nije moguce pokrenuti.");
    if (error)
        *error = reason;
    else
        // The file is written: only showing it failed, which is a warning, not an error.
        m_shell.prompt->warning(exportErrorMessage(true, reason) + savedFileNote(file.absoluteFilePath()));
    return false;
}

} // namespace kel
