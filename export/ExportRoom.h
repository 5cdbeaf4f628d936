#pragma once
// The spreadsheet export of the grids: "Export u XLS" writes every row of the overview, "Prebaci u
// Excel" its selected rows; the workbook is named after the window caption and opened in the desktop's
// spreadsheet program. A supervisor's command.
#include "kernel/DesktopOpener.h"
#include "kernel/core/Employee.h"
#include "kernel/core/Shell.h"

#include <QObject>
#include <optional>

namespace kel
{

class GridView;

class ExportRoom : public QObject
{
    Q_OBJECT
public:
    explicit ExportRoom(Shell& shell, QObject* parent = nullptr);

    void loggedIn(const Employee& employee);
    void loggedOut();

    void dxBarButton8Click();
    void btnToExcelSelectedClick();
    // The overview grid; true once the file has been written.
    bool ExportGridToXls(bool AllRows);
    // Any grid of the window.
    bool exportGrid(GridView* grid, bool AllRows);
    // Asks the spreadsheet program to open `Path` (made absolute first). False when the file does not
    // exist (after its message) or when no program could be asked: then `error` gets the reason, or,
    // without `error`, the failure is shown here with the file's full path, so the user knows where the
    // written file is.
    bool OpenInSpreadsheet(const QString& Path, QString* error = nullptr);

    // The folder written to; empty (the default): the program's current directory.
    void setDirectory(const QString& dir) { m_directory = dir; }
    QString directory() const;
    // Offered when the folder refuses the file; empty (the default): the user's documents folder.
    void setDocumentsDirectory(const QString& dir) { m_documents = dir; }
    QString documentsDirectory() const;

    // The path of the last file written (absolute).
    QString lastPath() const { return m_lastPath; }

private:
    struct Written;
    bool write(GridView* grid, const QString& path, bool AllRows, Written& out);

    Shell& m_shell;
    std::optional<Employee> m_employee;
    DesktopOpener m_desktop;
    QString m_directory;
    QString m_documents;
    QString m_lastPath;
};

} // namespace kel
