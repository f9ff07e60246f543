// The smallest Qt 6 MDI program we can write: the yardstick for the program's start-up time
// and memory. One main window, one MDI area, one empty child window.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    QMdiSubWindow* child = area->addSubWindow(new QWidget(area));
    child->setWindowTitle(QStringLiteral("Power Off"));
    child->showMaximized();
    window.setWindowTitle(QStringLiteral("Bare MDI - [Power Off]"));
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
