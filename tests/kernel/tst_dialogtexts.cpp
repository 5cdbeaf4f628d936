// The boxes the program shows speak the workshop's language: the prompt's message and input boxes,
// and Qt's own standard dialogs (button boxes, the file dialog, the print preview), shown for real on
// the offscreen platform and read back from their widgets.
#include "TestDatabase.h"
#include "kernel/DialogPrompt.h"
#include "kernel/StandardTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace kel;

namespace
{

QString shown(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The texts of a dialog's buttons, in the order the dialog lays them out.
QStringList buttonTexts(QWidget* dialog)
{
    QStringList out;
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            out << shown(b->text());
    out.sort();
    return out;
}

// Runs `look` on the modal dialog once it is up, then `answer` to close it.
template <typename D> void whenShown(const std::function<void(D*)>& look)
{
    QTimer::singleShot(0, [look] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        QVERIFY(d);
        look(d);
    });
}

} // namespace

class TestDialogTexts : public QObject
{
    Q_OBJECT

private slots:
    // A long path in a message is never broken: the text is at least as wide as its longest word, while
    // the words of a long sentence still wrap.
    void longPathIsNotBroken()
    {
        DialogPrompt prompt;
        const QString path = "/home/radionica/Dokumenti/Izvestaji/Kelmora__Korisnik_Zoran_Stojanovic_"
                             "Selektovani_2026_12_14.xls";
        const QString text = "Greska prilikom prikazivanja excel fajla:\r\nExcel nije moguce pokrenuti.\r\n"
                             "Fajl je snimljen:\r\n" +
                             path;
        int labelWidth = 0, pathWidth = 0;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            QVERIFY(label);
            labelWidth = label->width();
            pathWidth = label->fontMetrics().horizontalAdvance(path);
            box->accept();
        });
        prompt.warning(text);
        QVERIFY(pathWidth > 0);
        QVERIFY2(labelWidth >= pathWidth, qPrintable(QString("%1 < %2").arg(labelWidth).arg(pathWidth)));
    }

    // Each set of buttons the prompt offers, with the answer the clicked button gives.
    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("answer");
        QTest::addRow("ok") << int(ButtonOk) << QStringList{"U redu"} << "U redu" << int(PromptAnswer::Ok);
        QTest::addRow("yes, no: yes")
            << int(ButtonYes | ButtonNo) << QStringList{"Da", "Ne"} << "Da" << int(PromptAnswer::Yes);
        QTest::addRow("yes, no: no") << int(ButtonYes | ButtonNo) << QStringList{"Da", "Ne"} << "Ne"
                                     << int(PromptAnswer::No);
        QTest::addRow("yes, no, cancel: cancel")
            << int(ButtonYes | ButtonNo | ButtonCancel) << QStringList{"Da", "Ne", "Otkazi"} << "Otkazi"
            << int(PromptAnswer::Cancel);
    }
    void messageBoxButtons()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, texts);
        QFETCH(QString, click);
        QFETCH(int, answer);
        DialogPrompt prompt;
        QStringList seen;
        QString text;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                seen << shown(b->text());
            for (QAbstractButton* b : box->buttons())
                if (shown(b->text()) == click) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            box->reject();
        });
        const PromptAnswer got = prompt.message(PromptIcon::Question, "Sigurno?", buttons);
        seen.sort();
        QCOMPARE(seen, texts);
        QCOMPARE(text, QString("Sigurno?"));
        QCOMPARE(int(got), answer);
    }

    // The input box: its two buttons, the typed text taken with "U redu", nothing with "Otkazi".
    void inputBox()
    {
        DialogPrompt prompt;
        QStringList seen;
        whenShown<QInputDialog>([&](QInputDialog* d) {
            seen = buttonTexts(d);
            auto* edit = d->findChild<QLineEdit*>();
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(edit, "server2");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(prompt.input("Server", "Naziv servera:", "localhost"), std::optional<QString>("server2"));
        QCOMPARE(seen, (QStringList{"Otkazi", "U redu"}));

        whenShown<QInputDialog>([&](QInputDialog* d) {
            for (QAbstractButton* b : d->findChild<QDialogButtonBox*>()->buttons())
                if (shown(b->text()) == "Otkazi") QTest::mouseClick(b, Qt::LeftButton);
        });
        QVERIFY(!prompt.input("Server", "Naziv servera:", "localhost"));
    }

    // Qt's own dialogs take their standard texts from the installed translation.
    void standardDialogs()
    {
        installStandardTexts();
        installStandardTexts(); // once is enough; a second call changes nothing

        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
        QStringList texts;
        for (QAbstractButton* b : box.buttons())
            texts << shown(b->text());
        texts.sort();
        QCOMPARE(texts, (QStringList{"Otkazi", "U redu", "Zatvori"}));

        // The file dialog the prompt's save box uses (Qt's own, as on a desktop without a native one).
        QFileDialog files(nullptr, "Rezervna kopija baze", QDir::tempPath(), "Rezervna kopija (*.fbk)");
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        files.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        QCOMPARE(buttonTexts(&files), (QStringList{"Otkazi", "Snimi"}));
        QStringList labels;
        for (QLabel* l : files.findChildren<QLabel*>())
            labels << shown(l->text());
        QVERIFY2(labels.contains("Naziv fajla:") && labels.contains("Vrsta fajlova:"),
                 qPrintable(labels.join('|')));
        files.close();

        // The report preview's commands.
        QPrinter printer;
        QPrintPreviewDialog preview(&printer);
        QStringList actions;
        for (QAction* a : preview.findChildren<QAction*>())
            actions << shown(a->text());
        for (const char* t :
             {"Sledeca strana", "Prethodna strana", "Cela strana", "Stampaj", "Podesavanje strane"})
            QVERIFY2(actions.contains(t), qPrintable(QString(t) + " in " + actions.join('|')));
    }
};

KEL_TEST_MAIN(TestDialogTexts)
#include "tst_dialogtexts.moc"
