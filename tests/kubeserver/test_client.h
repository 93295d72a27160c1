#pragma once

// A small blocking HTTPS client for tests that talk to the server below any
// Kubernetes client: plain requests, the first lines of a watch stream and
// exec sessions over WebSocket.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "util/error.h"

namespace tarvex::kubeserver {

struct ClientCredentials {
  std::string ca_pem;
  std::string cert_pem;  // optional client certificate
  std::string key_pem;
  std::string token;  // optional bearer token
};

struct ClientResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

// One message of an exec session: the channel byte and the rest.
struct ExecFrame {
  int channel;
  std::string data;
};

class TestClient {
 public:
  TestClient(std::string host, uint16_t port, ClientCredentials credentials);

  util::Result<ClientResponse> Request(const std::string& method, const std::string& target,
                                       const std::string& body = "", const std::string& content_type = "",
                                       const std::map<std::string, std::string>& headers = {}) const;
  // The first max_lines lines of a streamed response (a watch), or fewer when
  // the server ends the stream first or stop returns true for a line.
  util::Result<std::vector<std::string>> StreamLines(
      const std::string& target, size_t max_lines,
      const std::function<bool(const std::string& line)>& stop = nullptr) const;
  // Opens an exec WebSocket offering protocols, sends stdin_data on channel 0
  // (then, for v5, the end-of-input signal) and returns every frame the
  // server sent until it closed, with the protocol it chose.
  util::Result<std::vector<ExecFrame>> Exec(const std::string& target, const std::string& protocols,
                                            const std::string& stdin_data,
                                            std::string* chosen = nullptr) const;

 private:
  std::string host_;
  uint16_t port_;
  ClientCredentials credentials_;
};

}  // namespace tarvex::kubeserver
