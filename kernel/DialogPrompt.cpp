#include "kernel/DialogPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kel {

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
    QMessageBox::StandardButtons b;
    if (buttons & ButtonOk)
        b |= QMessageBox::Ok;
    if (buttons & ButtonYes)
        b |= QMessageBox::Yes;
    if (buttons & ButtonNo)
        b |= QMessageBox::No;
    if (buttons & ButtonCancel)
        b |= QMessageBox::Cancel;
    box.setStandardButtons(b);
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

std::optional<QString> DialogPrompt::showInput(const QString& caption, const QString& label, const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, caption, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> DialogPrompt::showSaveFile(const QString& caption, const QString& suggested,
                                                  const QString& filter)
{
    const QString path = QFileDialog::getSaveFileName(m_parent, caption, suggested, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

} // namespace kel
