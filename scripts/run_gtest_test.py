#!/usr/bin/env python3
"""run-gtest.sh over stand-in test binaries: a failure is never read as a skip,
a skip is never read as a pass, and skipped-tests.sh names what was skipped."""

import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "run-gtest.sh")
SUMMARY = os.path.join(HERE, "skipped-tests.sh")

SKIPPED_RUN = """[ RUN      ] ToolTest.UsesKubectl
../../x_test.cc:12: Skipped
kubectl is not installed

[  SKIPPED ] ToolTest.UsesKubectl (0 ms)
[ RUN      ] ToolTest.Plain
[       OK ] ToolTest.Plain (0 ms)
[  PASSED  ] 1 test.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] ToolTest.UsesKubectl
"""


class RunGTestTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="run_gtest_")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def binary(self, output, status):
        path = os.path.join(self.dir, "fake_test")
        with open(path, "w") as f:
            f.write("#!/bin/sh\ncat <<'OUT'\n" + output + "OUT\nexit %d\n" % status)
        os.chmod(path, 0o755)
        return path

    def run_entry(self, output, status):
        skip_file = os.path.join(self.dir, "skipped-tests", "fake_test.txt")
        r = subprocess.run(["bash", RUN, skip_file, self.binary(output, status)], capture_output=True, text=True)
        self.assertIn(output.splitlines()[0], r.stdout)  # ctest still sees the whole output
        return r.returncode

    def test_passing_run_passes(self):
        self.assertEqual(self.run_entry("[  PASSED  ] 3 tests.\n", 0), 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "skipped-tests", "fake_test.txt")))

    def test_skips_in_a_passing_run_read_as_skipped_and_are_named_with_their_reason(self):
        self.assertEqual(self.run_entry(SKIPPED_RUN, 0), 77)
        r = subprocess.run(["bash", SUMMARY, self.dir], capture_output=True, text=True)
        self.assertEqual(r.stdout, "Skipped in %s: 1 test - kubectl is not installed: ToolTest.UsesKubectl\n" % self.dir)

    def test_a_failure_beside_a_skip_stays_a_failure(self):
        self.assertEqual(self.run_entry(SKIPPED_RUN + "[  FAILED  ] 1 test\n", 1), 1)

    def test_no_skips_print_nothing(self):
        r = subprocess.run(["bash", SUMMARY, self.dir], capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout), (0, ""))


if __name__ == "__main__":
    unittest.main()
