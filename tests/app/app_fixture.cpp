#include "app_fixture.h"

#include <QApplication>
#include <QTcpServer>

namespace korvalix::test {

int ClosedLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();  // closed again when the server goes
}

}  // namespace korvalix::test

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
