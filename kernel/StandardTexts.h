#pragma once
// Qt's standard dialogs in the workshop's language. Qt ships no Serbian catalogue, so the few texts of
// its own that the program's dialogs show (the standard buttons of message, input, file and print
// boxes, the file dialog's labels, the print preview's actions) are translated here.
#include <QTranslator>

namespace kel
{

class StandardTexts final : public QTranslator
{
    Q_OBJECT
public:
    explicit StandardTexts(QObject* parent = nullptr) : QTranslator(parent) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Installs the texts once for the whole application (does nothing before the application exists or
// when they are installed already).
void installStandardTexts();

} // namespace kel
