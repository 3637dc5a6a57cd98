// The floor for this toolkit: one empty window of the splash window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(324, 152);
    window.show();
    return QApplication::exec();
}
