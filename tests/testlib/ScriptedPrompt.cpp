/*
 * Answers dialogs without a user: a box is recorded in shown, handed to onShow, and then answered
 * from a queue or by a default. Message boxes draw on answers; text, file and folder boxes draw on
 * inputs.
 */
#include "ScriptedPrompt.h"

namespace kel::test
{

QStringList ScriptedPrompt::texts() const
{
    QStringList t;
    for (const ShownBox& b : shown)
        t << b.text;
    return t;
}

PromptAnswer ScriptedPrompt::showMessage(PromptIcon icon, const QString& text, int buttons)
{
    shown.append({icon, text, buttons});
    // The callback runs before the queue is looked at, so it can still queue the answer to this
    // very box.
    if (onShow) onShow(shown.last());
    // A plain OK box takes nothing from the queue, so queued answers stay lined up with the boxes
    // that offer a choice.
    if (buttons == ButtonOk) return PromptAnswer::Ok;
    if (!answers.isEmpty()) return answers.dequeue();
    return (buttons & ButtonCancel) ? PromptAnswer::Cancel : PromptAnswer::No;
}

std::optional<QString> ScriptedPrompt::showInput(const QString& caption, const QString& label, const QString&)
{
    shown.append({PromptIcon::Question, caption + QLatin1Char('|') + label, 0, true});
    if (onShow) onShow(shown.last());
    // An entry may itself be nullopt, which cancels this box while later ones still get their
    // text.
    if (!inputs.isEmpty()) return inputs.dequeue();
    return std::nullopt;
}

std::optional<QString> ScriptedPrompt::showSaveFile(const QString& caption, const QString& suggested,
                                                    const QString&)
{
    shown.append({PromptIcon::Question, caption + QLatin1Char('|') + suggested, 0, true});
    if (onShow) onShow(shown.last());
    if (!inputs.isEmpty()) return inputs.dequeue();
    return std::nullopt;
}

std::optional<QString> ScriptedPrompt::showFolder(const QString& caption, const QString& suggested)
{
    shown.append({PromptIcon::Question, caption + QLatin1Char('|') + suggested, 0, true});
    if (onShow) onShow(shown.last());
    if (!inputs.isEmpty()) return inputs.dequeue();
    return std::nullopt;
}

} // namespace kel::test
