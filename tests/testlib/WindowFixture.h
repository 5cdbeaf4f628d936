#pragma once
// The whole window on a fresh database, with a scripted prompt, a hand-moved clock and settings in a
// file of the test run.
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "app/TfrmKelmora.h"
#include "kernel/core/Clock.h"
#include "kernel/core/SettingsStore.h"

#include <memory>

namespace kel
{
class GridView;
}

namespace kel::test
{

// Types the name and password into the login page of `window` and presses Enter in the password box.
void loginThrough(TfrmKelmora& window, const QString& user, const QString& password);

// Keys into the widget that has the keyboard focus: a text a character at a time, as a user types it, and
// one key with its modifiers.
void typeIntoFocus(const QString& text);
void pressInFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

class WindowFixture
{
public:
    // Creates the database (schema only) and the settings file; the window is built by open().
    explicit WindowFixture(Schema schema = Schema::Current);
    ~WindowFixture();

    ScriptedPrompt prompt;
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))}; // a Monday
    std::unique_ptr<SettingsStore> settings;
    QString dbPath;
    Database seed; // a connection of the test's own, for seeding and checking
    std::unique_ptr<TfrmKelmora> window;

    // Employees and catalogue rows, written straight to the database.
    void addEmployee(int zapid, const QString& name, const QString& user, const QString& password, int p1 = 0,
                     int p2 = 0, int p3 = 0);
    void addOperation(int opid, const QString& name, const QString& norm);
    Value scalar(const QString& sql) { return seed.queryScalar(sql); }
    void exec(const QString& sql) { seed.executeCommitted(sql); }

    // Builds and shows the window connected to the test database.
    TfrmKelmora& open();
    // Types the name and password and presses Enter in the password box.
    void login(const QString& user, const QString& password);
    // Shows the window's page `page` and puts the keyboard focus into its grid `grid`.
    GridView* enterGrid(const char* page, const char* grid);

    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
};

} // namespace kel::test
