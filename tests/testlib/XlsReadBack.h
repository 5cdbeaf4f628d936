#pragma once
// Workbooks read back by two independent readers, python3-xlrd and libfreexl, for the tests of the .xls
// writer: what each reader sees, plus a walk of the raw records (row blocks, shared strings and their index,
// the offsets Excel follows but lenient readers ignore).
#include "export/core/XlsWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <dlfcn.h>
#include <freexl.h>

namespace kel::test
{

// xlrd cell types
enum { XlEmpty = 0, XlText = 1, XlNumber = 2, XlDate = 3, XlBool = 4, XlError = 5, XlBlank = 6 };

// What xlrd saw, plus the structure check.
struct XlrdBook {
    QJsonObject json;
    QString error;
    QJsonObject sheet(int i) const { return json[u"sheets"].toArray().at(i).toObject(); }
    int sheetCount() const { return int(json[u"sheets"].toArray().size()); }
    QJsonObject cell(int sheetIndex, int row, int col) const
    {
        return sheet(sheetIndex)[u"cells"].toObject()[QString::number(row)].toArray().at(col).toObject();
    }
    QJsonObject structure() const { return json[u"structure"].toObject(); }
    QStringList problems() const
    {
        QStringList out;
        for (const QJsonValue& v : structure()[u"problems"].toArray())
            out << v.toString();
        return out;
    }
};

// Reads a workbook with xlrd (every sheet's first `head` and last `tail` rows) and walks its records.
XlrdBook readWithXlrd(const QString& path, int head = 1000, int tail = 0);

// libfreexl, loaded at run time.
class FreeXl
{
public:
    FreeXl()
    {
        m_lib = dlopen("libfreexl.so.1", RTLD_NOW);
        if (!m_lib) return;
        load(m_open, "freexl_open");
        load(m_close, "freexl_close");
        load(m_info, "freexl_get_info");
        load(m_name, "freexl_get_worksheet_name");
        load(m_select, "freexl_select_active_worksheet");
        load(m_dimensions, "freexl_worksheet_dimensions");
        load(m_value, "freexl_get_cell_value");
    }
    ~FreeXl()
    {
        if (m_lib) dlclose(m_lib);
    }
    bool ok() const
    {
        return m_lib && m_open && m_close && m_info && m_name && m_select && m_dimensions && m_value;
    }

    struct Cell {
        int type = FREEXL_CELL_NULL;
        QString text;
        double number = 0;
    };
    struct Sheet {
        QString name;
        unsigned rows = 0;
        unsigned short cols = 0;
        QList<QList<Cell>> cells;
    };
    struct Book {
        int status = FREEXL_OK;
        unsigned strings = 0;
        QList<Sheet> sheets;
    };

    // Reads every cell of the first `maxRows` rows of each sheet.
    Book read(const QString& path, unsigned maxRows = 0xFFFFFFFF) const
    {
        Book book;
        const void* h = nullptr;
        book.status = m_open(QFile::encodeName(path).constData(), &h);
        if (book.status != FREEXL_OK) return book;
        unsigned count = 0;
        m_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
        m_info(h, FREEXL_BIFF_STRING_COUNT, &book.strings);
        for (unsigned s = 0; s < count; ++s) {
            Sheet sheet;
            const char* name = nullptr;
            m_name(h, static_cast<unsigned short>(s), &name);
            sheet.name = QString::fromUtf8(name);
            m_select(h, static_cast<unsigned short>(s));
            m_dimensions(h, &sheet.rows, &sheet.cols);
            for (unsigned r = 0; r < std::min(sheet.rows, maxRows); ++r) {
                QList<Cell> row;
                for (unsigned short c = 0; c < sheet.cols; ++c) {
                    FreeXL_CellValue v;
                    Cell cell;
                    if (m_value(h, r, c, &v) == FREEXL_OK) {
                        cell.type = v.type;
                        if (v.type == FREEXL_CELL_INT)
                            cell.number = v.value.int_value;
                        else if (v.type == FREEXL_CELL_DOUBLE)
                            cell.number = v.value.double_value;
                        else if (v.type != FREEXL_CELL_NULL)
                            cell.text = QString::fromUtf8(v.value.text_value);
                    } else {
                        cell.type = -1;
                    }
                    row << cell;
                }
                sheet.cells << row;
            }
            book.sheets << sheet;
        }
        m_close(h);
        return book;
    }

private:
    template <typename F> void load(F& f, const char* name) { f = reinterpret_cast<F>(dlsym(m_lib, name)); }
    void* m_lib = nullptr;
    decltype(&freexl_open) m_open = nullptr;
    decltype(&freexl_close) m_close = nullptr;
    decltype(&freexl_get_info) m_info = nullptr;
    decltype(&freexl_get_worksheet_name) m_name = nullptr;
    decltype(&freexl_select_active_worksheet) m_select = nullptr;
    decltype(&freexl_worksheet_dimensions) m_dimensions = nullptr;
    decltype(&freexl_get_cell_value) m_value = nullptr;
};

XlsColumn column(const QString& caption, XlsColumnKind kind, int decimals = 2, int width = 0,
                 const QString& format = QString());

// The names in a folder, hidden ones included.
QStringList entries(const QString& dir);

// A text of `n` characters mixing plain and Serbian letters, different for every seed.
QString mixedText(int seed, int n);

// The base of the writer's test cases: checks that both readers are at hand, gives every test a fresh folder.
class XlsTestCase : public QObject
{
    Q_OBJECT

protected:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    FreeXl m_freexl;

private slots:
    void initTestCase();
    void init();
};

} // namespace kel::test
