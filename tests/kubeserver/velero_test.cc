/*
 * Runs the Velero controllers inside a real test API server and checks them from outside. Each
 * test creates objects with a POST, follows a watch until the expected number of events has come,
 * and checks the object in the last one. The restore log is fetched over a bare socket and
 * unpacked with zlib directly, so the bytes are checked as they went over the wire.
 */
#include "kubeserver/velero.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <boost/json/parse.hpp>
#include <memory>

#include "kubeserver/kube_server.h"
#include "kubeserver/test_client.h"

namespace tarvex::kubeserver {
namespace {

namespace json = boost::json;
using ::testing::HasSubstr;

// One plain HTTP GET of url (http://127.0.0.1:PORT/...): the whole response.
std::string Get(const std::string& url) {
  // Any other scheme or host gives "", which the caller's status check then reports. The URL needs
  // a path after the port.
  const std::string prefix = "http://127.0.0.1:";
  if (url.rfind(prefix, 0) != 0) return "";
  size_t slash = url.find('/', prefix.size());
  int port = std::stoi(url.substr(prefix.size(), slash - prefix.size()));
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string request =
        "GET " + url.substr(slash) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    (void)!write(fd, request.data(), request.size());
    // Read up to the end of the body the headers announce; the server keeps the connection open.
    char buf[4096];
    // Also ends when the peer closes (0) or the read fails (-1), returning what has arrived so
    // far.
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
      response.append(buf, static_cast<size_t>(n));
      size_t end = response.find("\r\n\r\n");
      size_t length = response.find("Content-Length: ");
      // 4 is the blank line's "\r\n\r\n" and 16 the length of "Content-Length: ". With the headers
      // ending at 100 and a length of 50, reading stops at 154 bytes.
      if (end != std::string::npos && length != std::string::npos &&
          response.size() >= end + 4 + std::stoul(response.substr(length + 16)))
        break;
    }
  }
  close(fd);
  return response;
}

std::string Gunzip(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of a zlib
  // one.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return "";
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[4096];
  int rc = Z_OK;
  // Each round yields up to 4096 bytes. Z_STREAM_END ends the loop, and so does an error on
  // damaged or truncated input; the output up to then is returned.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

// Each test gets its own API server, Velero and client, so names and settings do not carry over
// between tests.
class VeleroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start().ok());
    Velero::Options options;
    // Off by default; without it a finished restore has no log and its download would answer 404.
    options.write_restore_logs = true;
    velero_ = std::make_unique<Velero>(server_, options);
    ASSERT_TRUE(velero_->Start().ok());
    // Trusts the server's own CA and signs in with the admin client certificate; the empty last
    // field means no bearer token.
    client_ =
        std::make_unique<TestClient>("127.0.0.1", server_.Port(),
                                     ClientCredentials{server_.CA().cert_pem, server_.AdminCert().cert_pem,
                                                       server_.AdminCert().key_pem, ""});
  }

  // Creates obj and returns the object as the n-th watch event on it shows it.
  json::object CreateAndWatch(const std::string& plural, const std::string& body, size_t events) {
    // Taken before the POST, so the watch, though opened afterwards, still replays the ADDED event
    // and the count starts there.
    std::string rv = std::to_string(server_.Store().CurrentVersion());
    auto made =
        client_->Request("POST", "/apis/velero.io/v1/namespaces/velero/" + plural, body, "application/json");
    EXPECT_TRUE(made.ok() && made->status == 201) << (made.ok() ? made->body : made.error().Message());
    auto lines = client_->StreamLines(
        "/apis/velero.io/v1/namespaces/velero/" + plural + "?watch=1&resourceVersion=" + rv, events);
    // Fewer lines mean the stream ended first. The empty object returned then makes the caller's
    // own checks fail too.
    if (!lines.ok() || lines->size() != events) {
      ADD_FAILURE() << "the watch ended early";
      return {};
    }
    return json::parse(lines->back()).at("object").as_object();
  }

  // Declared first and so destroyed last, since velero_ holds a reference to it.
  KubeServer server_;
  std::unique_ptr<Velero> velero_;
  std::unique_ptr<TestClient> client_;
};

// Two events: ADDED, then the change to Enabled. The storage locations are just listed, which
// shows that the kind is registered although no object of it exists.
TEST_F(VeleroTest, SchedulesAreEnabledAndStorageLocationsServed) {
  auto schedule = CreateAndWatch(
      "schedules", R"({"apiVersion":"velero.io/v1","kind":"Schedule","metadata":{"name":"daily"},
                      "spec":{"schedule":"0 2 * * *","template":{"ttl":"720h0m0s"}}})",
      2);
  EXPECT_EQ(StringAt(schedule, "status", "phase"), "Enabled");
  auto locations = client_->Request("GET", "/apis/velero.io/v1/namespaces/velero/backupstoragelocations");
  ASSERT_TRUE(locations.ok());
  EXPECT_EQ(locations->status, 200) << locations->body;
}

TEST_F(VeleroTest, AFinishedRestoreHasALogThatADownloadRequestServes) {
  auto restore = CreateAndWatch("restores", R"({"apiVersion":"velero.io/v1","kind":"Restore",
      "metadata":{"name":"after-incident"},"spec":{"backupName":"before-upgrade"}})",
                                4);  // ADDED, then New, InProgress, Completed
  EXPECT_EQ(StringAt(restore, "status", "phase"), "Completed");
  // The second event is the controller's answer, which carries the download address.
  auto request = CreateAndWatch("downloadrequests", R"({"apiVersion":"velero.io/v1","kind":"DownloadRequest",
      "metadata":{"name":"after-incident-log"},"spec":{"target":{"kind":"RestoreLog","name":"after-incident"}}})",
                                2);
  std::string url = StringAt(request, "status", "downloadURL");
  EXPECT_THAT(url, HasSubstr(kVeleroDownloadSignature));
  std::string response = Get(url);
  ASSERT_THAT(response, ::testing::StartsWith("HTTP/1.1 200")) << response;
  // The body begins after the four bytes of the blank line.
  std::string log = Gunzip(response.substr(response.find("\r\n\r\n") + 4));
  EXPECT_THAT(
      log,
      HasSubstr("msg=\"Starting restore of backup velero/before-upgrade\" restore=velero/after-incident"));
  EXPECT_THAT(log, HasSubstr("msg=\"restore completed\" phase=Completed"));
}

}  // namespace
}  // namespace tarvex::kubeserver
