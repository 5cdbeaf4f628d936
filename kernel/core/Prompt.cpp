/*
 * Each public box call raises the depth count and then hands over to its virtual show method, so
 * isOpen() works for every implementation. A count copes with nesting: a second box makes it 2,
 * and closing that one leaves 1, still open.
 */
#include "kernel/core/Prompt.h"

namespace kel
{

namespace
{
// The destructor lowers the count on an exception too, so isOpen() cannot stick at true.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};
} // namespace

PromptAnswer Prompt::message(PromptIcon icon, const QString& text, int buttons)
{
    DepthGuard guard(m_depth);
    return showMessage(icon, text, buttons);
}

std::optional<QString> Prompt::input(const QString& caption, const QString& label, const QString& initial)
{
    DepthGuard guard(m_depth);
    return showInput(caption, label, initial);
}

std::optional<QString> Prompt::saveFileName(const QString& caption, const QString& suggested,
                                            const QString& filter)
{
    DepthGuard guard(m_depth);
    return showSaveFile(caption, suggested, filter);
}

std::optional<QString> Prompt::folder(const QString& caption, const QString& suggested)
{
    DepthGuard guard(m_depth);
    return showFolder(caption, suggested);
}

} // namespace kel
