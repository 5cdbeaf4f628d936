#pragma once
#include "kernel/core/Prompt.h"

class QWidget;

namespace kel
{

// The prompt the program shows: message boxes and input boxes over the main window.
class DialogPrompt final : public Prompt
{
public:
    // Installs the standard dialogs' texts in the workshop's language (StandardTexts) when the
    // application exists.
    explicit DialogPrompt(QWidget* parent = nullptr);
    void setParent(QWidget* parent) { m_parent = parent; }

protected:
    PromptAnswer showMessage(PromptIcon icon, const QString& text, int buttons) override;
    std::optional<QString> showInput(const QString& caption, const QString& label,
                                     const QString& initial) override;
    std::optional<QString> showSaveFile(const QString& caption, const QString& suggested,
                                        const QString& filter) override;
    std::optional<QString> showFolder(const QString& caption, const QString& suggested) override;

private:
    QWidget* m_parent;
};

} // namespace kel
