// The yardstick of korvalix-cli's start: a program that creates a
// QCoreApplication and ends, built with the same compiler, flags and Qt.

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return 0;
}
