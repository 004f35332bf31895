// Loopback sockets for the tests' servers, on 127.0.0.1 only: binding a free
// port, finding one that is free, sending a whole buffer, and
// LoopbackListener, the accept loop that the scripted TCP servers share.
//
// LoopbackListener listens on 127.0.0.1 and a free TCP port and runs its
// handler on its own thread for each connection, one connection at a time,
// closing the connection when the handler returns. It runs from Start() to
// Stop() (also run by the destructor); Stop() wakes the thread and waits for
// the connection in hand. The free functions are stateless.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace qv::test {

// A socket of `type` (SOCK_STREAM or SOCK_DGRAM) bound to 127.0.0.1 and a
// port the system chose, which goes to `port`; -1 (errno set) on failure.
int BindLoopback(int type, int& port);

// A TCP port on 127.0.0.1 that nothing listens on (bound and released; 0 on
// failure), for "connection refused" cases and for servers started as
// separate programs.
int UnusedLoopbackTcpPort();

// A free UDP port on 127.0.0.1 (bound and released; 0 on failure).
int FreeUdpPort();

// Sends all of `data`, resuming after interruptions; stops quietly when the
// peer has gone.
void SendAll(int fd, std::string_view data);

class LoopbackListener {
 public:
  // Serves one accepted connection; the listener closes it afterwards.
  using Handler = std::function<void(int fd)>;

  LoopbackListener() = default;
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // False with a reason when no socket could listen.
  bool Start(Handler handler, std::string* error = nullptr);
  void Stop();
  int Port() const { return port_; }

 private:
  void Serve();

  Handler handler_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
};

}  // namespace qv::test
