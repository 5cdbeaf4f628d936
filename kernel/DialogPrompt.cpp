/*
 * Turns the prompt's questions into modal Qt dialogs over one parent widget, and their outcome
 * into a PromptAnswer or an optional value. Each method opens its dialog on the spot, blocks until
 * the user is done with it and keeps nothing afterwards; the parent pointer is the only state they
 * share. A cancelled input, save or folder dialog comes back as nullopt, so callers can tell it
 * from a value.
 */
#include "kernel/DialogPrompt.h"

#include "kernel/StandardTexts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace kel
{

namespace
{

// The buttons in the workshop's language, whatever the platform theme would put on them.
const struct {
    QMessageBox::StandardButton button;
    const char* text;
} kButtonTexts[] = {{QMessageBox::Ok, "U redu"},
                    {QMessageBox::Yes, "&Da"},
                    {QMessageBox::No, "&Ne"},
                    {QMessageBox::Cancel, "Otkazi"}};

} // namespace

// The parent is borrowed, not owned: setParent has to replace it before that widget is destroyed.
// Null is allowed and gives dialogs without an owner window.
DialogPrompt::DialogPrompt(QWidget* parent) : m_parent(parent)
{
    installStandardTexts();
}

PromptAnswer DialogPrompt::showMessage(PromptIcon icon, const QString& text, int buttons)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(QApplication::applicationDisplayName());
    switch (icon) {
    case PromptIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case PromptIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case PromptIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case PromptIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setText(text);
    // The box wraps its text at spaces; a word longer than the box is wide (a file's path) would be cut
    // somewhere in the middle: the text is made as wide as its longest word, up to most of the screen.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        // Measured in the label's own font, or the width would not match what is drawn. On a
        // screen 1920 wide the limit is 1800: a longest word of 400 with an average character of 7
        // gives a minimum of 407, while a path of 2500 stays at 1800.
        const QFontMetrics fm(label->font());
        int longest = 0;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
            longest = std::max(longest, fm.horizontalAdvance(word));
        const QScreen* screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen();
        const int limit = screen ? screen->availableGeometry().width() - 120 : 1200;
        label->setMinimumWidth(std::min(longest + fm.averageCharWidth(), limit));
    }
    QMessageBox::StandardButtons b;
    if (buttons & ButtonOk) b |= QMessageBox::Ok;
    if (buttons & ButtonYes) b |= QMessageBox::Yes;
    if (buttons & ButtonNo) b |= QMessageBox::No;
    if (buttons & ButtonCancel) b |= QMessageBox::Cancel;
    box.setStandardButtons(b);
    // Runs after setStandardButtons, since button() finds only buttons already in the box and
    // gives null for the rest. The texts are read as Latin-1, so a letter outside it, such as č,
    // would come out garbled.
    for (const auto& t : kButtonTexts)
        if (QAbstractButton* button = box.button(t.button)) button->setText(QString::fromLatin1(t.text));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    default:
        // Closing the box without a choice counts as Cancel (or No where there is no Cancel).
        return (buttons & ButtonCancel) ? PromptAnswer::Cancel
               : (buttons & ButtonNo)   ? PromptAnswer::No
                                        : PromptAnswer::Ok;
    }
}

std::optional<QString> DialogPrompt::showInput(const QString& caption, const QString& label,
                                               const QString& initial)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("U redu"));
    dialog.setCancelButtonText(QStringLiteral("Otkazi"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // An empty text that was accepted is still a value, unlike a cancelled dialog.
    return dialog.textValue();
}

std::optional<QString> DialogPrompt::showSaveFile(const QString& caption, const QString& suggested,
                                                  const QString& filter)
{
    const QString path = QFileDialog::getSaveFileName(m_parent, caption, suggested, filter);
    // Qt reports a cancelled dialog as an empty path.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> DialogPrompt::showFolder(const QString& caption, const QString& suggested)
{
    const QString path = QFileDialog::getExistingDirectory(m_parent, caption, suggested);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

} // namespace kel
