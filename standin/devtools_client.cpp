// The DevTools protocol client: one Beast WebSocket to Chromium's browser endpoint, read and written by one Asio
// thread. The only translation unit of the stand-in that includes Boost (about 16 s to compile).
#include "standin/devtools_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace standin {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using Json = DevToolsClient::Json;

// Shared ownership lets every pending Asio handler keep this state alive through its captured
// `self`, so the state outlives the client object for as long as the Asio thread still runs
// handlers.
struct DevToolsClient::Impl : std::enable_shared_from_this<Impl> {
  asio::io_context io;
  // Keeps io.run() from returning while no read or write is queued; End resets it, so run()
  // returns once queued handlers finish and Close's join can complete.
  asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(io)};
  websocket::stream<asio::ip::tcp::socket> ws{io};
  boost::beast::flat_buffer buffer;
  std::thread thread;
  // Set by the Asio thread as it starts; IsClientThread compares the caller's id against it.
  std::atomic<std::thread::id> thread_id{};
  std::atomic<bool> open{false};
  // Makes sure the CloseSink runs only once, though End can run twice: once for a failed read and
  // once from Close.
  bool closed_told = false;  // the client's thread only

  // Written on the client's thread only.
  std::deque<std::string> outbox;
  // True while an async_write is in flight; Write starts WriteNext only when it is false, so at
  // most one write runs at a time.
  bool writing = false;

  std::mutex mu;  // guards the pending answers and the id
  // Answers waiting for their command id: Send adds them, Dispatch takes each out as its answer
  // arrives, and End takes out all that are left.
  std::map<long long, Reply> pending;
  long long next_id = 1;

  EventSink events;
  CloseSink closed;

  void Read() {
    auto self = shared_from_this();
    ws.async_read(buffer, [self](boost::system::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(boost::system::error_code ec) {
    if (ec) {
      End(ec.message());
      return;
    }
    const auto data = buffer.cdata();
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // it is skipped instead of ending the read loop.
    Json message = Json::parse(static_cast<const char*>(data.data()), static_cast<const char*>(data.data()) + data.size(),
                               nullptr, /*allow_exceptions=*/false);
    // Emptied before the next read, so each message is parsed from an empty buffer.
    buffer.consume(buffer.size());
    if (message.is_object()) Dispatch(message);
    Read();
  }

  void Dispatch(const Json& message) {
    // A message with an integer id is an answer; one with a string method is an event; anything
    // else is dropped. An id with no registered reply (a Send without one) is ignored.
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
      Reply reply;
      {
        std::lock_guard<std::mutex> l(mu);
        auto it = pending.find(id->get<long long>());
        if (it == pending.end()) return;
        reply = std::move(it->second);
        pending.erase(it);
      }
      if (!reply) return;
      if (auto error = message.find("error"); error != message.end()) {
        reply(nullptr, error->value("message", std::string("protocol error")));
      } else {
        // A success without a result still hands the reply a non-null pointer, because null is
        // what signals an error.
        static const Json kEmpty = Json::object();
        auto result = message.find("result");
        reply(result != message.end() ? &*result : &kEmpty, std::string());
      }
      return;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string() || !events) return;
    static const Json kNoParams = Json::object();
    auto params = message.find("params");
    events(message.value("sessionId", std::string()), method->get<std::string>(),
           params != message.end() ? *params : kNoParams);
  }

  void Write(std::string text) {
    outbox.push_back(std::move(text));
    if (!writing) WriteNext();
  }

  void WriteNext() {
    // Once End has cleared `open`, messages still in the outbox are never sent.
    if (outbox.empty() || !open) {
      writing = false;
      return;
    }
    writing = true;
    auto self = shared_from_this();
    ws.text(true);
    ws.async_write(asio::buffer(outbox.front()), [self](boost::system::error_code ec, std::size_t) {
      // The front string is popped only after the write completes, because the buffer passed to
      // async_write points into it.
      self->outbox.pop_front();
      if (ec) {
        self->End(ec.message());
        return;
      }
      self->WriteNext();
    });
  }

  // The connection is over: every pending command hears of it, and so does the owner, once.
  void End(const std::string& why) {
    open = false;
    // The replies are swapped out under the lock but called after it is released, so a reply that
    // calls Send does not block on `mu`.
    std::map<long long, Reply> failed;
    {
      std::lock_guard<std::mutex> l(mu);
      failed.swap(pending);
    }
    for (auto& [id, reply] : failed)
      if (reply) reply(nullptr, "the DevTools connection ended: " + why);
    if (!closed_told) {
      closed_told = true;
      if (closed) closed(why);
    }
    boost::system::error_code ignored;
    // Closing the socket cancels the outstanding read, whose handler calls End again;
    // `closed_told` keeps the owner from hearing twice.
    ws.next_layer().close(ignored);
    work.reset();
  }
};

DevToolsClient::DevToolsClient() : impl_(std::make_shared<Impl>()) {}

DevToolsClient::~DevToolsClient() { Close(); }

bool DevToolsClient::Connect(unsigned short port, const std::string& path, EventSink events, CloseSink closed,
                             std::string* error) {
  Impl& s = *impl_;
  // A joinable thread means Connect already succeeded and Close has not joined it yet.
  if (s.thread.joinable()) {
    if (error) *error = "already connected";
    return false;
  }
  try {
    asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    // Connecting and the handshake run synchronously on the caller's thread, before the Asio
    // thread exists.
    s.ws.next_layer().connect(at);
    s.ws.read_message_max(64u << 20);  // page captures come as large text messages
    s.ws.handshake("127.0.0.1:" + std::to_string(port), path);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    boost::system::error_code ignored;
    s.ws.next_layer().close(ignored);
    return false;
  }
  s.events = std::move(events);
  s.closed = std::move(closed);
  s.open = true;
  // This only queues the first read; it starts once io.run() runs on the new thread.
  s.Read();
  auto impl = impl_;
  s.thread = std::thread([impl] {
    impl->thread_id = std::this_thread::get_id();
    impl->io.run();
  });
  return true;
}

void DevToolsClient::Send(const std::string& method, const Json& params, const std::string& session, Reply reply) {
  Impl& s = *impl_;
  long long id = 0;
  {
    std::lock_guard<std::mutex> l(s.mu);
    id = s.next_id++;
    // The reply is registered before the message is posted, so even a very fast answer finds it.
    if (reply) s.pending[id] = std::move(reply);
  }
  // For example, Send("Browser.getVersion", nullptr) with id 1 sends
  // {"id":1,"method":"Browser.getVersion","params":{}}.
  Json message = {{"id", id}, {"method", method}, {"params", params.is_null() ? Json::object() : params}};
  if (!session.empty()) message["sessionId"] = session;
  std::string text = message.dump();
  // When not connected, the registered reply is taken back and runs at once on the calling thread
  // with "not connected".
  if (!s.open) {
    Reply failed;
    {
      std::lock_guard<std::mutex> l(s.mu);
      auto it = s.pending.find(id);
      if (it != s.pending.end()) {
        failed = std::move(it->second);
        s.pending.erase(it);
      }
    }
    if (failed) failed(nullptr, "not connected");
    return;
  }
  auto impl = impl_;
  // The outbox and `writing` are touched only on the Asio thread, so the write is handed over by
  // posting.
  asio::post(s.io, [impl, text = std::move(text)]() mutable { impl->Write(std::move(text)); });
}

bool DevToolsClient::Call(const std::string& method, const Json& params, const std::string& session, Json* result,
                          std::string* error, unsigned timeout_ms) {
  struct Wait {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
    Json result;
    std::string error;
  };
  // Shared ownership lets the reply run safely after Call has already returned on a timeout; that
  // reply stays pending until an answer arrives or End runs.
  auto wait = std::make_shared<Wait>();
  Send(method, params, session, [wait](const Json* r, const std::string& e) {
    std::lock_guard<std::mutex> l(wait->mu);
    wait->done = true;
    wait->ok = r != nullptr;
    if (r) wait->result = *r;
    wait->error = e;
    wait->cv.notify_all();
  });
  std::unique_lock<std::mutex> l(wait->mu);
  if (!wait->cv.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return wait->done; })) {
    if (error) *error = method + ": no answer within " + std::to_string(timeout_ms) + " ms";
    return false;
  }
  if (result) *result = std::move(wait->result);
  if (error) *error = wait->error;
  return wait->ok;
}

void DevToolsClient::Close() {
  Impl& s = *impl_;
  if (!s.thread.joinable()) return;
  auto impl = impl_;
  // End runs on the Asio thread, where the socket lives; join then waits for run() to return after
  // the work guard is reset.
  asio::post(s.io, [impl] { impl->End("closed by the stand-in"); });
  s.thread.join();
}

bool DevToolsClient::Connected() const { return impl_->open; }

bool DevToolsClient::IsClientThread() const { return std::this_thread::get_id() == impl_->thread_id.load(); }

}  // namespace standin
