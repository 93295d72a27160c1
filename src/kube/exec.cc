#include "kube/exec.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "kube/api_error.h"
#include "kube/objects.h"
#include "kube/path_segment.h"
#include "kube/query.h"
#include "kube/rest_transport.h"
#include "kube/typed_client.h"

namespace tarvex::kube {
namespace json = boost::json;

namespace {

constexpr char kStdin = 0;
constexpr char kStdout = 1;
constexpr char kStderr = 2;
constexpr char kError = 3;
constexpr unsigned char kClose = 255;

std::string ExecPath(const ExecRequest& r) {
  Query q;
  for (const auto& c : r.Command) q.Add("command", c);
  if (!r.Container.empty()) q.Add("container", r.Container);
  if (r.Stdin) q.Add("stdin", "true");
  q.Add("stdout", "true");
  q.Add("stderr", "true");
  if (r.TTY) q.Add("tty", "true");
  return "/api/v1/namespaces/" + QueryEscape(r.Namespace) + "/pods/" + QueryEscape(r.Pod) + "/exec" +
         q.Encode();
}

// The status channel carries a metav1.Status: Success, or a failure whose
// ExitCode cause is the command's exit code.
void ApplyStatus(const std::string& text, ExecResult& out) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) {
    out.Status = util::Errorf("error stream protocol error: {}", text);
    return;
  }
  const json::object& st = v.get_object();
  if (StringField(st, {"status"}) == "Success") {
    out.ExitCode = 0;
    out.Status = util::Ok();
    return;
  }
  if (StringField(st, {"reason"}) == "NonZeroExitCode") {
    const json::value* causes = Field(st, {"details", "causes"});
    if (causes != nullptr && causes->is_array()) {
      for (const auto& c : causes->get_array()) {
        if (!c.is_object() || StringField(c.get_object(), {"reason"}) != "ExitCode") continue;
        std::string msg = StringField(c.get_object(), {"message"});
        try {
          out.ExitCode = std::stoi(msg);
        } catch (const std::exception&) {
          out.Status = util::Errorf("error stream protocol error: invalid exit code value {:?}", msg);
          return;
        }
        out.Status = util::Errorf("command terminated with exit code {}", out.ExitCode);
        return;
      }
    }
    out.Status = util::Errorf("error stream protocol error: no exit code in {}", text);
    return;
  }
  std::string message = StringField(st, {"message"});
  out.Status = util::Error::New(message.empty() ? "error executing remote command: " + text : message);
}

}  // namespace

std::string TypedClient::ExecURL(const ExecRequest& request) const {
  return transport_->URL(ExecPath(request));
}

ExecResult TypedClient::Exec(const ExecRequest& request) const {
  ExecResult out;
  if (request.Command.empty()) {
    out.Status = util::Error::New("you must specify at least one command for the container");
    return out;
  }
  if (auto path = ValidatePathSegments(request.Namespace, request.Pod); !path.ok()) {
    out.Status = path.error();
    return out;
  }
  auto ws = transport_->DialWebSocket(ExecPath(request), {"v5.channel.k8s.io", "v4.channel.k8s.io"});
  if (!ws.ok()) {
    out.Status = ws.error();
    return out;
  }
  transport::WebSocket& sock = **ws;
  bool v5 = sock.Protocol() == "v5.channel.k8s.io";
  if (request.Stdin) {
    if (!request.Stdin->empty()) {
      auto st = sock.Write(std::string(1, kStdin) + *request.Stdin);
      if (!st.ok()) {
        out.Status = st.error();
        return out;
      }
    }
    if (v5) {
      auto st = sock.Write(std::string{static_cast<char>(kClose), kStdin});
      if (!st.ok()) {
        out.Status = st.error();
        return out;
      }
    }
  }
  bool have_status = false;
  std::string status_text;
  size_t received = 0;
  for (;;) {
    std::string msg;
    auto more = sock.Read(&msg);
    if (!more.ok()) {
      // The server may drop the connection right after the status.
      if (have_status) break;
      out.Status = more.error();
      return out;
    }
    if (!*more) break;
    if (msg.empty()) continue;
    if (msg[0] == kStdout || msg[0] == kStderr) received += msg.size() - 1;
    if (request.MaxOutputBytes > 0 && received > request.MaxOutputBytes) {
      sock.Close();
      out.Status =
          util::Errorf("error executing remote command: output larger than {} bytes", request.MaxOutputBytes);
      return out;
    }
    char channel = msg[0];
    std::string_view data(msg.data() + 1, msg.size() - 1);
    if (channel == kStdout) {
      out.Stdout.append(data);
    } else if (channel == kStderr) {
      out.Stderr.append(data);
    } else if (channel == kError) {
      status_text.append(data);
      have_status = !status_text.empty();
    }
  }
  sock.Close();
  if (!have_status) {
    // Old servers close without a status when the command succeeded.
    out.ExitCode = 0;
    out.Status = util::Ok();
    return out;
  }
  ApplyStatus(status_text, out);
  return out;
}

}  // namespace tarvex::kube
