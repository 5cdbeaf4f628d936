#pragma once
// A prompt for tests: records every box and answers from a queue.
#include "kernel/core/Prompt.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

namespace kel::test
{

struct ShownBox {
    PromptIcon icon;
    QString text;
    int buttons;
    bool isInput = false;
};

class ScriptedPrompt final : public Prompt
{
public:
    QList<ShownBox> shown;
    QQueue<PromptAnswer> answers;                // for boxes with more than an OK button; default No / Cancel
    QQueue<std::optional<QString>> inputs;       // for input, save-file and folder boxes; default cancelled
    std::function<void(const ShownBox&)> onShow; // runs while the box is "open"

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }

protected:
    PromptAnswer showMessage(PromptIcon icon, const QString& text, int buttons) override;
    std::optional<QString> showInput(const QString& caption, const QString& label,
                                     const QString& initial) override;
    std::optional<QString> showSaveFile(const QString& caption, const QString& suggested,
                                        const QString& filter) override;
    std::optional<QString> showFolder(const QString& caption, const QString& suggested) override;
};

} // namespace kel::test
