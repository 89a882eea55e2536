// A client of Chromium's DevTools protocol over its browser WebSocket (flat sessions: a page's commands and
// events carry its session id). Commands go out from any thread; answers and events arrive on the client's own
// thread, in the order Chromium sent them. The WebSocket and the JSON are Boost.Beast's and nlohmann/json's, kept
// inside devtools_client.cpp: this header costs its includers nothing of them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace standin {

class DevToolsClient {
 public:
  using Json = nlohmann::json;
  // A command's answer: its result, or null with the protocol's error message (or the connection's end).
  using Reply = std::function<void(const Json* result, const std::string& error)>;
  // An event: the session it belongs to (empty for the browser's own), its method and its parameters.
  using EventSink = std::function<void(const std::string& session, const std::string& method, const Json& params)>;
  // The connection ended (Chromium went, or Close()); called once, on the client's thread.
  using CloseSink = std::function<void(const std::string& why)>;

  DevToolsClient();
  ~DevToolsClient();  // Close()
  DevToolsClient(const DevToolsClient&) = delete;
  DevToolsClient& operator=(const DevToolsClient&) = delete;

  // Connects to ws://127.0.0.1:<port><path> (the browser endpoint that DevToolsActivePort names) and starts the
  // client's thread. False with the reason when it cannot.
  bool Connect(unsigned short port, const std::string& path, EventSink events, CloseSink closed, std::string* error);
  // Sends a command (any thread). `reply`, when given, runs on the client's thread with the answer, or with an
  // error when the connection ends first.
  void Send(const std::string& method, const Json& params, const std::string& session = {}, Reply reply = {});
  // Sends a command and waits for its answer (any thread but the client's own): true with the result, false with
  // the error (a protocol error, the connection's end, or no answer within `timeout_ms`).
  bool Call(const std::string& method, const Json& params, const std::string& session, Json* result,
            std::string* error, unsigned timeout_ms = 10000);
  // Ends the connection and joins the client's thread (not from that thread). Pending commands get an error.
  void Close();
  bool Connected() const;
  // True on the client's own thread.
  bool IsClientThread() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace standin
