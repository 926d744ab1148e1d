// The peer of the start-up benchmark: a Qt window that says when it is shown, then waits.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("minimal"));
  window.resize(412, 600);
  window.show();
  QTimer::singleShot(0, [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("shown cpu_ms=%.1f\n", cpu_ms);
    std::fflush(stdout);
  });
  return app.exec();
}
