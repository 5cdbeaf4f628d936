#pragma once
// Turns the signals that end a desktop program from outside (SIGTERM at shutdown or session end, SIGHUP
// when the terminal goes, SIGINT) into a call on the GUI thread: the open modal boxes are dismissed and
// `terminate` is emitted, so that the window closes the way a normal close does instead of staying up
// on a dead session. Works in any event loop, a modal box's own included.
#include <QObject>

class QSocketNotifier;

namespace kel
{

class TerminationWatch : public QObject
{
    Q_OBJECT
public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

    // A signal arrived (also before anybody was connected to `terminate`).
    bool requested() const { return m_requested; }

    // Dismisses every visible modal dialog (message boxes, the input box), innermost first.
    static void dismissModalBoxes();

signals:
    void terminate();

protected:
    // Once termination is requested, a modal box that opens later (a question asked on the way out, an
    // error of a connection being made) is dismissed as soon as it shows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSignal();
    static void handler(int sig);

    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};

} // namespace kel
