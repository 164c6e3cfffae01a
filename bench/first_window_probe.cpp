// Linked into the programs the start-up benchmark times to their first
// window: once the application has drawn the first window it exposes, one
// byte goes to the descriptor that QUORBIT_PROBE_FD names ('M' when that
// window is a main window, 'O' for any other), and the process ends at
// once. Without the variable the program runs as it is.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <time.h>

namespace {

class FirstWindowProbe : public QObject {
public:
    explicit FirstWindowProbe(int fd) : fd_(fd) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || seen_)
            return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (window == nullptr || !window->isExposed())
            return false;
        seen_ = true;
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        fprintf(stderr, "expose %.3f\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6);
        // Reported after the expose is handled, when the window is drawn.
        QMetaObject::invokeMethod(
            this,
            [this, window] {
                QWidget* widget = QWidget::find(window->winId());
                const char kind = qobject_cast<QMainWindow*>(widget) != nullptr ? 'M' : 'O';
                (void)!::write(fd_, &kind, 1);
                timespec t;
                clock_gettime(CLOCK_MONOTONIC, &t);
                fprintf(stderr, "drawn %.3f\n", t.tv_sec * 1e3 + t.tv_nsec / 1e6);
                ::_exit(0);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    int fd_;
    bool seen_ = false;
};

void InstallProbe() {
    const char* fd = std::getenv("QUORBIT_PROBE_FD");
    if (fd != nullptr && QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(new FirstWindowProbe(std::atoi(fd)));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
