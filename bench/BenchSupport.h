#pragma once
// What several benchmarks and tools share: the database account they connect with, a prompt that reports
// every box instead of waiting for an answer, and the overview's columns.
#include "data/core/Firebird.h"
#include "kernel/core/Prompt.h"

#include <QString>

#include <cstdio>
#include <optional>

namespace kel::bench
{

// The account from ISC_USER (SYSDBA when unset) and ISC_PASSWORD, on database `cs`.
inline ConnectParams ownerParams(const QString& cs)
{
    ConnectParams p;
    p.connectionString = cs;
    p.user = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    return p;
}

// No box may wait for a person during a run: each is printed, counted and answered with Ok where that is
// the only button, else with No; an input box is refused.
class ReportingPrompt final : public Prompt
{
public:
    explicit ReportingPrompt(const char* program) : m_program(program) {}
    int shown = 0;

protected:
    PromptAnswer showMessage(PromptIcon, const QString& text, int buttons) override
    {
        ++shown;
        std::fprintf(stderr, "%s: box: %s\n", m_program, qPrintable(text));
        return buttons == ButtonOk ? PromptAnswer::Ok : PromptAnswer::No;
    }
    std::optional<QString> showInput(const QString&, const QString& label, const QString&) override
    {
        std::fprintf(stderr, "%s: input box: %s\n", m_program, qPrintable(label));
        return std::nullopt;
    }

private:
    const char* m_program;
};

// The overview's 26 shown columns in the window's order, and the ones summed in groups and the footer.
inline const char* const kOverviewColumns[] = {
    "NAZIV",          "VREME",        "RADIO_SATI", "RADIO_MINUTA", "REDOVNI_SATI", "PREKOVREMENI_SATI",
    "ZARADJENO_SATI", "DODATNI_SATI", "SATI_GOD",   "SATI_BOL",     "SATI_ODS",     "SATI_PR",
    "UKUP_SATI",      "OPID",         "OPERACIJA",  "KOLICINA",     "NORMA",        "VRED_ZARADE",
    "VRED_OT",        "VRED_BOL",     "VRED_GOD",   "VRED_ODS",     "VRED_PR",      "VREDNOST_SATA",
    "FIKSNI_DEO",     "UkupnaZarada"};
inline const char* const kOverviewSummed[] = {
    "REDOVNI_SATI", "PREKOVREMENI_SATI", "ZARADJENO_SATI", "DODATNI_SATI", "SATI_GOD",    "SATI_BOL",
    "SATI_ODS",     "SATI_PR",           "UKUP_SATI",      "KOLICINA",     "VRED_ZARADE", "VRED_OT",
    "VRED_BOL",     "VRED_GOD",          "VRED_ODS",       "VRED_PR",      "FIKSNI_DEO",  "UkupnaZarada"};

} // namespace kel::bench
