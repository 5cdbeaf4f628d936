#pragma once
// Every message box, question and input box of the program goes through this interface.
// The window uses the dialog implementation; tests use a scripted one.
#include <QString>
#include <optional>

namespace kel
{

enum class PromptIcon { Error, Warning, Information, Question };

enum PromptButton : int { ButtonOk = 1, ButtonYes = 2, ButtonNo = 4, ButtonCancel = 8 };

enum class PromptAnswer { Ok, Yes, No, Cancel };

class Prompt
{
public:
    virtual ~Prompt() = default;

    // A modal box with an icon, a text and the given buttons (PromptButton flags).
    PromptAnswer message(PromptIcon icon, const QString& text, int buttons = ButtonOk);
    // An input box; nullopt when the user cancels.
    std::optional<QString> input(const QString& caption, const QString& label, const QString& initial = {});
    // A box that asks where to save a file: `suggested` is the proposed path, `filter` the file types as a
    // file dialog takes them ("Slike (*.png)"). nullopt when the user cancels.
    std::optional<QString> saveFileName(const QString& caption, const QString& suggested,
                                        const QString& filter);
    // A box that asks for an existing folder, starting at `suggested`. nullopt when the user cancels.
    std::optional<QString> folder(const QString& caption, const QString& suggested);

    void error(const QString& text) { message(PromptIcon::Error, text); }
    void warning(const QString& text) { message(PromptIcon::Warning, text); }
    void information(const QString& text) { message(PromptIcon::Information, text); }
    // Question with Yes and No; true only for Yes.
    bool askYesNo(const QString& text)
    {
        return message(PromptIcon::Question, text, ButtonYes | ButtonNo) == PromptAnswer::Yes;
    }

    // True while a box of this prompt is open (the idle check waits for it to close).
    bool isOpen() const { return m_depth > 0; }

protected:
    virtual PromptAnswer showMessage(PromptIcon icon, const QString& text, int buttons) = 0;
    virtual std::optional<QString> showInput(const QString& caption, const QString& label,
                                             const QString& initial) = 0;
    virtual std::optional<QString> showSaveFile(const QString& caption, const QString& suggested,
                                                const QString& filter)
    {
        return std::nullopt;
    }
    virtual std::optional<QString> showFolder(const QString& caption, const QString& suggested)
    {
        return std::nullopt;
    }

private:
    int m_depth = 0;
};

} // namespace kel
