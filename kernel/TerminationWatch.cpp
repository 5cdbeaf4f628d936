/*
 * Turns SIGTERM, SIGHUP and SIGINT into a terminate signal on the GUI thread. The handler writes a
 * byte to one end of a socket pair, the notifier on the other end wakes the event loop, and
 * onSignal dismisses open modal dialogs before emitting terminate.
 */
#include "kernel/TerminationWatch.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kel
{

namespace
{
int g_fds[2] = {-1, -1}; // [0] written by the handler, [1] read on the GUI thread
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
} // namespace

void TerminationWatch::handler(int)
{
    // Only what is safe in a signal handler: one byte into the pipe.
    const char b = 1;
    if (g_fds[0] >= 0) {
        const ssize_t n = ::write(g_fds[0], &b, 1);
        (void)n;
    }
}

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent)
{
    // A pair made by an earlier object is used again. When none can be made, no handler is
    // installed and the signals keep their current effect.
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) != 0) return;
    // Non-blocking on both ends: a full buffer must not stall the handler, and the draining read
    // in onSignal has to end.
    for (int fd : g_fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onSignal(); });
    struct sigaction sa = {};
    sa.sa_handler = &TerminationWatch::handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

TerminationWatch::~TerminationWatch()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

void TerminationWatch::onSignal()
{
    // Several waiting bytes are drained together and lead to one terminate.
    char buf[16];
    while (::read(g_fds[1], buf, sizeof buf) > 0) {
    }
    if (!m_requested) qApp->installEventFilter(this);
    m_requested = true;
    dismissModalBoxes();
    emit terminate();
}

bool TerminationWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Show arrives before exec() runs its loop, so the rejection is queued to run inside it.
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isModal())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

// The cap on rounds stops dialogs that open new ones when rejected from looping forever.
void TerminationWatch::dismissModalBoxes()
{
    // Each dismissed box returns from its own exec(); the loop takes the next one out.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal) return; // refused to go
    }
}

} // namespace kel
