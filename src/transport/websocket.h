#pragma once

// A client WebSocket (RFC 6455) over the same TLS, proxy and credential
// settings as HttpClient, for the streaming sub-resources of an API server.

#include <memory>
#include <string>
#include <vector>

#include "transport/http_client.h"
#include "util/error.h"

namespace tarvex::transport {

class WebSocket {
 public:
  virtual ~WebSocket() = default;
  // The sub-protocol the server chose ("" when none).
  virtual const std::string& Protocol() const = 0;
  // Sends one binary message.
  virtual util::Status Write(const std::string& message) = 0;
  // Reads the next message into *message; false (with no error) once the
  // peer closed the connection normally.
  virtual util::Result<bool> Read(std::string* message) = 0;
  // Sends a close frame and shuts the connection.
  virtual void Close() = 0;
};

struct WebSocketRequest {
  std::string URL;  // https:// or http:// (upgraded to wss:// or ws://)
  std::vector<Header> Headers;
  std::vector<std::string> Protocols;  // offered sub-protocols, preferred first
};

// Connects and upgrades. A refused upgrade gives an error carrying the HTTP
// response (see UpgradeFailure), so callers can read the server's status.
util::Result<std::unique_ptr<WebSocket>> DialWebSocket(const ClientOptions& options,
                                                       const WebSocketRequest& request);

// The detail of a refused upgrade: the server answered with a plain response.
class UpgradeFailure : public util::ErrorDetail {
 public:
  UpgradeFailure(std::string text, Response response)
      : text_(std::move(text)), response_(std::move(response)) {}
  std::string Text() const override { return text_; }
  const Response& HTTPResponse() const { return response_; }

 private:
  std::string text_;
  Response response_;
};

}  // namespace tarvex::transport
