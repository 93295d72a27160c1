#!/usr/bin/env python3
"""Runs check-deps.py over small trees that show each fault it must name."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-deps.py")

TABLE = """# Architecture

| Module | Owns | May use |
|---|---|---|
| `util` | helpers | fmt |
| `kube` | the client | util, Boost.JSON |
| `cncf/node`, `cncf/etcd` | probes | kube (through an interface), util |
| `cmd/health` | the group | the cncf modules, util |
| `cmd/root` | the root | every `cmd/*` group |

Text after the table.
"""


class CheckDepsTest(unittest.TestCase):
    def tree(self, files, table=TABLE, tests=None):
        root = tempfile.mkdtemp(prefix="check_deps_")
        self.addCleanup(subprocess.run, ["rm", "-rf", root])
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "docs", "architecture.md"), "w") as f:
            f.write(table)
        for module in ["util", "kube", "cncf/node", "cncf/etcd", "cmd/health", "cmd/root"]:
            os.makedirs(os.path.join(root, "src", module), exist_ok=True)
            open(os.path.join(root, "src", module, "CMakeLists.txt"), "w").close()
            open(os.path.join(root, "src", module, "a.h"), "w").close()
        for path, text in (tests or {}).items():
            full = os.path.join(root, "tests", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        for path, text in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        return root

    def check(self, root):
        r = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return r.returncode, r.stderr

    def test_allowed_edges_pass(self):
        root = self.tree({
            "kube/client.cc": '#include "kube/a.h"\n#include "util/a.h"\n#include <boost/json.hpp>\n',
            "cncf/node/probe.cc": '#include "kube/a.h"\n',
            "cmd/health/check.cc": '#include "cncf/etcd/a.h"\n#include "cncf/node/a.h"\n',
            "cmd/root/root.cc": '#include "cmd/health/a.h"\n',
            "main.cc": '#include "cmd/root/a.h"\n',
        })
        self.assertEqual(self.check(root), (0, ""))

    def test_an_edge_the_table_does_not_allow_names_the_include_and_the_row(self):
        root = self.tree({"util/strings.cc": '#include "util/a.h"\n\n#include "kube/a.h"\n'})
        status, err = self.check(root)
        self.assertEqual(status, 1)
        self.assertIn('src/util/strings.cc:3: #include "kube/a.h": module util may not use kube', err)
        self.assertIn('does not list kube under "May use" for util', err)
        self.assertIn("docs/architecture.md:5", err)

    def test_group_forms_cover_only_their_group(self):
        root = self.tree({"cmd/health/check.cc": '#include "kube/a.h"\n',
                          "cmd/root/root.cc": '#include "kube/a.h"\n'})
        status, err = self.check(root)
        self.assertEqual(status, 1)
        self.assertIn("module cmd/health may not use kube", err)
        self.assertIn("module cmd/root may not use kube", err)

    def test_a_module_without_a_row_is_named(self):
        root = self.tree({"backup/CMakeLists.txt": "", "backup/client.cc": '#include "kube/a.h"\n'})
        status, err = self.check(root)
        self.assertEqual(status, 1)
        self.assertIn("module backup has no row in the module table", err)

    def test_tests_may_reach_test_support(self):
        root = self.tree({"util/strings_test.cc": '#include "kube/a.h"\n'})
        self.assertEqual(self.check(root), (0, ""))


    def test_program_code_including_test_support_is_named(self):
        support = {"support/loopback_server.h": "", "kubeserver/cert_gen.h": ""}
        root = self.tree({"kube/client.cc": '#include "kube/a.h"\n#include "support/loopback_server.h"\n',
                          "kube/client_test.cc": '#include "kubeserver/cert_gen.h"\n',
                          "kube/test_fixture.h": '#include "kubeserver/cert_gen.h"\n'}, tests=support)
        status, err = self.check(root)
        self.assertEqual(status, 1)
        self.assertIn('src/kube/client.cc:2: #include "support/loopback_server.h": program code may not use '
                      'test support', err)
        self.assertNotIn("client_test.cc", err)
        self.assertNotIn("test_fixture.h", err)


if __name__ == "__main__":
    unittest.main()
