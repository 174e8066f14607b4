// The room presence over a real TCP connection on loopback.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "manager_test_env.h"
#include "protocol/big_room_net_mng.h"
#include "protocol/presence_socket.h"

namespace orv::protocol {
namespace {

// The room manager's presence socket connects to the local QTcpServer through TcpShakPort. The UDP
// presence record goes to room port 7003 on the recording client, which sends nothing.
class PresenceOverTcp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
    s_.cfg->TcpShakPort = server_.serverPort();
    s_.session->RoomInfo.roomPort = 7003;
    mng_ = std::make_unique<TBigRoomNetMng>(*s_.cfg, *s_.session, RoomNetParts{client_, nullptr, nullptr, [](int) {}});
  }

  testing::Session s_;
  QTcpServer server_;
  std::shared_ptr<orv::testing::FakePacketClient> client_ = std::make_shared<orv::testing::FakePacketClient>();
  std::unique_ptr<TBigRoomNetMng> mng_;
};

// The first Presence only opens the TCP connection. Each later call writes the single byte A on
// that same connection.
TEST_F(PresenceOverTcp, TheFirstPresenceConnectsAndTheNextSendsA) {
  ASSERT_TRUE(mng_->Presence());
  ASSERT_TRUE(orv::testing::RunUntil([&] { return server_.hasPendingConnections(); }));
  QTcpSocket* peer = server_.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  // The second call must find the socket connected for its byte to go out.
  ASSERT_TRUE(orv::testing::RunUntil([&] { return mng_->PresenceSocket().IsConnected(); }));

  ASSERT_TRUE(mng_->Presence());
  QByteArray got;
  ASSERT_TRUE(orv::testing::RunUntil([&] {
    got += peer->readAll();
    return !got.isEmpty();
  }));
  // Nothing came from the first presence: the only byte is the second one's.
  EXPECT_EQ(got, QByteArray("A"));

  ASSERT_TRUE(mng_->Presence());
  ASSERT_TRUE(orv::testing::RunUntil([&] {
    got += peer->readAll();
    return got.size() >= 2;
  }));
  EXPECT_EQ(got, QByteArray("AA"));
  EXPECT_FALSE(server_.hasPendingConnections());  // one connection, kept
  // Every Presence also sends one UDP record, three in all, whether or not the TCP side wrote
  // anything.
  EXPECT_EQ(client_->Sent().size(), 3u);          // and a UDP record each time
}

// The server sends data and then aborts the connection. The socket must notice it is disconnected
// and ignore the data. The next Presence reconnects with no error, and the one after sends A
// again.
TEST_F(PresenceOverTcp, ADroppedConnectionIsOpenedAgainSilently) {
  mng_->Presence();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return server_.hasPendingConnections(); }));
  QTcpSocket* peer = server_.nextPendingConnection();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return mng_->PresenceSocket().IsConnected(); }));
  peer->write("whatever the server says is thrown away");
  peer->abort();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return !mng_->PresenceSocket().IsConnected(); }));

  mng_->Presence();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return server_.hasPendingConnections(); }));
  QTcpSocket* again = server_.nextPendingConnection();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return mng_->PresenceSocket().IsConnected(); }));
  mng_->Presence();
  QByteArray got;
  ASSERT_TRUE(orv::testing::RunUntil([&] {
    got += again->readAll();
    return !got.isEmpty();
  }));
  EXPECT_EQ(got, QByteArray("A"));
}

TEST(PresenceSocket, ARefusedConnectionIsSilentAndReleasingMidConnectIsSafe) {
  orv::testing::EnsureApp();
  quint16 closedPort = 0;
  {
    // The server closes at the end of this scope, leaving a local port where connections are
    // refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  auto socket = CreateTcpPresenceSocket();
  socket->Connect(QStringLiteral("127.0.0.1"), closedPort);
  // SendSignal on an unconnected socket writes nothing and fails silently.
  socket->SendSignal();  // not connected: nothing to send, nothing fails
  EXPECT_FALSE(socket->IsConnected());
  // A host that does not answer: the call returns at once and the socket is
  // released while still connecting.
  auto unreachable = CreateTcpPresenceSocket();
  // An address in the documentation range, so the connect stays pending rather than being refused.
  unreachable->Connect(QStringLiteral("192.0.2.1"), 9);
  EXPECT_FALSE(unreachable->IsConnected());
  unreachable.reset();
  // Events queued for the released socket run here, and the test passes only if nothing reaches
  // the released object.
  QCoreApplication::processEvents();
  socket.reset();
}

}  // namespace
}  // namespace orv::protocol
