#include "reports/FixedPart.h"

#include "data/core/RowLock.h"

#include "data/core/DataModule.h"
#include "data/core/TransactionScope.h"
#include "kernel/core/Guard.h"
#include "kernel/core/Prompt.h"
#include "recording/core/ClosedMonths.h"
#include "reports/core/FixedPartRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace kel
{

namespace
{

// The booked fixed parts of an employee on a day, lowest key first.
QList<qint64> bookedKeys(Database& db, Transaction& tra, int zapid, const QDate& day)
{
    Statement st(db, tra, fixedPartBookedSql(zapid, day));
    st.open();
    QList<qint64> keys;
    while (st.fetch())
        keys << st.value(0).toInt();
    st.closeCursor();
    return keys;
}

bool isZero(const Value& v)
{
    return v.isNull() || v.toDouble() == 0.0;
}

} // namespace

FixedPart::FixedPart(DataModule& dm, Prompt& prompt, QObject* parent)
    : QObject(parent), m_dm(dm), m_prompt(prompt)
{
}

void FixedPart::createControls(QWidget* page)
{
    chkFixDeo = new QCheckBox(QStringLiteral("Dodaj fiskni deo za mesec:"), page);
    chkFixDeo->setObjectName(QStringLiteral("chkFixDeo"));
    cobMesec = new QComboBox(page);
    cobMesec->setObjectName(QStringLiteral("cobMesec"));
    cobMesec->setEditable(false);
    cobMesec->addItems(fixedPartMonths());
    cobMesec->setCurrentIndex(11);
    btnFixDeo = new QPushButton(QStringLiteral("Dodaj"), page);
    btnFixDeo->setObjectName(QStringLiteral("btnFixDeo"));
    connect(chkFixDeo, &QCheckBox::clicked, this, [this] { chkFixDeoClick(); });
    connect(btnFixDeo, &QPushButton::clicked, this, [this] { btnFixDeoClick(); });
    reset();
}

void FixedPart::reset()
{
    chkFixDeo->setChecked(false);
    cobMesec->hide();
    btnFixDeo->hide();
}

void FixedPart::chkFixDeoClick()
{
    const bool shown = chkFixDeo->isChecked();
    cobMesec->setVisible(shown);
    btnFixDeo->setVisible(!cobMesec->isHidden());
    if (shown) {
        const QDate to = dateTo ? dateTo() : QDate();
        if (to.isValid()) cobMesec->setCurrentIndex(to.month() - 1);
    }
}

void FixedPart::btnFixDeoClick()
{
    if (!mayRun || !mayRun()) return;
    const QDate to = dateTo ? dateTo() : QDate();
    if (!to.isValid() || cobMesec->currentIndex() < 0) return;
    // The year always comes from the period's last day; the question shows the date it gives.
    const QDateTime instant = fixedPartInstant(cobMesec->currentIndex() + 1, to.year());
    const QString monthText = cobMesec->currentText();
    // A paid month stays as it was paid: read afresh, since another workstation may have closed it.
    if (closedMonths) {
        if (!guarded(&m_prompt, [this] { closedMonths->reload(); })) return;
        if (closedMonths->isClosed(instant.date())) {
            m_prompt.error(closedMonthsText({ClosedMonths::monthOf(instant.date())}));
            return;
        }
    }
    if (!m_prompt.askYesNo(fixedPartConfirmText(monthText, instant.date()))) return;

    m_booked.clear();
    DataSet& time = m_dm.qryEvidVremena;
    DataSet& employees = m_dm.qryKorisnici;
    QString current;
    QString failure;
    bool stopped = false;
    try {
        // The window: the whole month's last day, so a fixed part stamped at another time of it is there too.
        if (openDay) openDay(instant.date());
        // A supervisor who does not maintain the employees still needs the list (read only).
        if (!employees.isOpen()) employees.open();
        const int fZapid = employees.fieldIndex(QStringLiteral("ZAPID"));
        const int fName = employees.fieldIndex(QStringLiteral("NAZIV"));
        for (int row = 0; row < employees.rowCount(); ++row) {
            const int zapid = int(employees.cell(row, fZapid).toInt());
            current = employees.cell(row, fName).toString();
            if (book(zapid, current, instant, monthText)) m_booked << current;
        }
    } catch (const SilentAbort&) {
        stopped = true; // the refusing handler has shown its message
    } catch (const DbError& e) {
        stopped = true;
        failure = errorText(e);
    } catch (const std::exception& e) {
        stopped = true;
        failure = QString::fromUtf8(e.what());
    }
    if (stopped) {
        // The record that could not be written is dropped: the run can be repeated, and no half-made
        // record waits in the grid.
        try {
            if (time.isEditing()) time.cancel();
        } catch (...) {
        }
        m_prompt.error(fixedPartStoppedText(failure, current, m_booked));
    }
    try {
        if (OpenDayView) OpenDayView();
    } catch (const DbError& e) {
        m_prompt.error(errorText(e));
        return;
    }
    if (!stopped) m_prompt.information(QStringLiteral("Doadavanje fiksnog dela zarade je zavrseno!"));
}

bool FixedPart::book(int zapid, const QString& name, const QDateTime& instant, const QString& monthText)
{
    Database& db = m_dm.FIBDatabase;
    const QDate day = instant.date();
    const QString partSql = QStringLiteral("SELECT FIKSNI_DEO FROM ZAPOSLENI WHERE ZAPID = :ZAPID");

    // 1. Without holding anything: the employee's fixed part now, and what is booked for that day. The
    //    question about rewriting is asked here, so that no lock waits for the user's answer.
    QList<qint64> seen;
    {
        Transaction look(db, Transaction::Mode::ReadOnly);
        look.start();
        Statement st(db, look, partSql);
        st.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
        st.open();
        const Value part = st.fetch() ? st.value(0) : Value();
        st.closeCursor();
        if (isZero(part)) {
            look.commit();
            return false;
        }
        seen = bookedKeys(db, look, zapid, day);
        look.commit();
    }
    if (!seen.isEmpty() && !m_prompt.askYesNo(fixedPartOverwriteText(name, monthText))) return false;

    // 2. The employee's row is locked while the check is made again and the record written, so that a run
    //    on another workstation cannot book the same month at the same time: it waits for nothing and
    //    fails at the lock, or comes after the commit and finds this record.
    TransactionScope lock(db);
    if (!lockRow(db, lock.transaction(), QStringLiteral("ZAPOSLENI"), zapid))
        return false; // deleted meanwhile
    Statement st(db, lock.transaction(), partSql);
    st.setParam(QStringLiteral("ZAPID"), Value::fromInt(zapid));
    st.open();
    if (!st.fetch()) return false; // deleted in the meantime
    const Value part = st.value(0);
    st.closeCursor();
    if (isZero(part)) return false;
    const QList<qint64> keys = bookedKeys(db, lock.transaction(), zapid, day);
    if (seen.isEmpty() && !keys.isEmpty()) return false; // booked meanwhile on another workstation
    const qint64 evid = keys.isEmpty() ? 0 : keys.first();
    if (!write(zapid, evid, instant, part)) return false;
    lock.commit();

    if (keys.size() > 1) m_prompt.warning(fixedPartExtraText(name, monthText, keys.first(), keys.mid(1)));
    return true;
}

bool FixedPart::write(int zapid, qint64 evid, const QDateTime& instant, const Value& part)
{
    DataSet& time = m_dm.qryEvidVremena;
    const QString fEvid = QStringLiteral("EVID");
    if (evid > 0) {
        // The record found, wherever its time of day; the window may predate another workstation's commit.
        if (!time.isOpen() || !time.locate(fEvid, Value::fromInt(evid))) {
            if (openDay) openDay(instant.date());
            if (!time.locate(fEvid, Value::fromInt(evid))) return false;
        }
        time.edit();
        time.setValue(QStringLiteral("FIKSNI_DEO"), part);
        time.post(); // the hours are divided again on the way
        return true;
    }
    time.append();
    time.setValue(QStringLiteral("ZAPID"), Value::fromInt(zapid));
    time.setValue(QStringLiteral("VREME"), Value::fromDateTime(instant));
    time.setValue(QStringLiteral("RADIO_SATI"), Value::fromInt(0));
    time.setValue(QStringLiteral("FIKSNI_DEO"), part);
    time.post();
    return true;
}

} // namespace kel
